// Helpers of the builder context tests (see ap242_builder_context.h), no
// tests themselves.

#include "tests/step/support/ap242_builder_context.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "tests/step/support/part21_text.h"

namespace morvi::step::test {

topology::BrepLimits ap242ImportLimits() {
    // The import passes the whole-body limits: 4 million knots, 8 million
    // control points.
    return topology::wholeBodyBrepLimits();
}

application::Ap242SemanticModel unitsModel(double millimetresPerUnit, double radiansPerUnit,
                                           std::optional<geometry::Transform3> placement) {
    application::Ap242SemanticModel model;
    application::Ap242RepresentationContext context;
    context.lengthUnit.millimetresPerUnit = millimetresPerUnit;
    context.angleUnit.radiansPerUnit = radiansPerUnit;
    model.contexts.push_back(context);
    model.placement = placement;
    return model;
}

BuilderContext builderContext(std::string_view data, double millimetresPerUnit, double radiansPerUnit,
                              std::optional<geometry::Transform3> placement, std::function<bool()> cancel) {
    BuilderContext result;
    result.graph = std::make_unique<Part21Graph>(parsedGraph(minimalPart21File(data)));
    result.context = std::make_unique<application::Ap242BrepBuilder>(
        *result.graph, unitsModel(millimetresPerUnit, radiansPerUnit, placement), 7, topology::BrepValidationPolicy{},
        ap242ImportLimits(), std::move(cancel));
    return result;
}

const Part21Instance& BuilderContext::instance(std::uint64_t id) const {
    const Part21Instance* found = graph->find(id);
    if (found == nullptr) throw std::logic_error("the fixture has no instance #" + std::to_string(id));
    return *found;
}

}  // namespace morvi::step::test
