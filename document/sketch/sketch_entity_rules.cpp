#include "document/sketch/sketch_entity_rules.h"

namespace morvi::document {

bool isConstruction(const SketchEntity& entity) {
    return std::visit([](const auto& alternative) { return alternative.construction; }, entity);
}

void setConstruction(SketchEntity& entity, bool construction) {
    std::visit([construction](auto& alternative) { alternative.construction = construction; }, entity);
}

std::vector<double> clampedUniformKnots(std::size_t controlCount, std::size_t degree) {
    std::vector<double> knots(controlCount + degree + 1, 1.0);
    for (std::size_t i = 0; i <= degree && i < knots.size(); ++i) knots[i] = 0.0;
    for (std::size_t i = degree + 1; i < controlCount; ++i)
        knots[i] = static_cast<double>(i - degree) / static_cast<double>(controlCount - degree);
    return knots;
}

}  // namespace morvi::document
