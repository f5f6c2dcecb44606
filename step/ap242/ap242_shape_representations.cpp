#include <string_view>

#include "step/ap242/ap242_semantic_resolver.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

bool isShapeRepresentationRecord(std::string_view name) {
    return name == "SHAPE_REPRESENTATION" || name == "FACETED_BREP_SHAPE_REPRESENTATION" ||
           name == "ADVANCED_BREP_SHAPE_REPRESENTATION" || name == "MANIFOLD_SURFACE_SHAPE_REPRESENTATION";
}

}  // namespace

void Ap242SemanticResolver::collectShapeRepresentations() {
    for (const step::Part21DataSection& section : graph_.dataSections) {
        for (const step::Part21Instance& instance : section.instances) {
            pollCancellation();
            const step::Part21EntityRecord* record = nullptr;
            for (const step::Part21EntityRecord& candidate : instance.records) {
                if (isShapeRepresentationRecord(candidate.name)) {
                    record = &candidate;
                    break;
                }
            }
            if (record == nullptr) continue;
            const auto& parameters = record->parameters;
            if (parameters.size() != 3 || !parameters[1].isAggregate() || !parameters[2].isReference()) {
                addDiagnostic(Ap242DiagnosticCode::malformedRepresentation,
                              "shape representation requires name, item aggregate, and context", record->range,
                              &instance);
                continue;
            }
            Ap242ShapeRepresentation representation{
                instance.id, record->name, {}, parameters[2].asReference(), instance.range};
            bool itemsAreReferences = true;
            for (const step::Part21Value& item : parameters[1].asAggregate().elements) {
                if (!item.isReference()) {
                    addDiagnostic(Ap242DiagnosticCode::malformedRepresentation,
                                  "representation item must be an entity reference", item.range(), &instance);
                    itemsAreReferences = false;
                    break;
                }
                representation.items.push_back(item.asReference());
            }
            if (itemsAreReferences) shapeRepresentations_.emplace(instance.id, std::move(representation));
        }
    }
}

}  // namespace morvi::application
