#include "document/sketch/sketch_constraint.h"

namespace morvi::document {

SketchConstraintId sketchConstraintId(const SketchConstraintEntry& entry) {
    return std::visit([](const auto& alternative) { return alternative.id; }, entry);
}

}  // namespace morvi::document
