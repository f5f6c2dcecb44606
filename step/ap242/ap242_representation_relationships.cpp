#include <cstdint>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "geometry/primitives/transform3.h"
#include "step/ap242/ap242_semantic_resolver.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {

bool Ap242SemanticResolver::resolveRepresentationRelationships() {
    for (const step::Part21DataSection& section : graph_.dataSections) {
        for (const step::Part21Instance& instance : section.instances) {
            pollCancellation();
            const step::Part21EntityRecord* plain = findRecord(instance, "REPRESENTATION_RELATIONSHIP");
            const step::Part21EntityRecord* transformed =
                findRecord(instance, "REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION");
            // A simple instance of the transformed kind carries all five
            // parameters itself; a complex one splits them over two records.
            const bool standsAlone = plain == nullptr && transformed != nullptr && transformed->parameters.size() == 5;
            if (plain == nullptr && !standsAlone) continue;
            const step::Part21EntityRecord& relationship = standsAlone ? *transformed : *plain;
            const auto& parameters = relationship.parameters;
            if (parameters.size() < 4 || !parameters[2].isReference() || !parameters[3].isReference()) {
                addDiagnostic(Ap242DiagnosticCode::malformedRelationship,
                              "representation relationship requires two representation references", relationship.range,
                              &instance);
                continue;
            }
            const std::uint64_t representation1 = parameters[2].asReference();
            const std::uint64_t representation2 = parameters[3].asReference();
            if (!shapeRepresentations_.contains(representation1) || !shapeRepresentations_.contains(representation2)) {
                addDiagnostic(Ap242DiagnosticCode::wrongEntityType,
                              "representation relationship endpoint is not a supported shape representation",
                              relationship.range, &instance);
                continue;
            }
            Ap242RepresentationRelationship entry{instance.id, representation1, representation2, 0, false};
            if (transformed != nullptr) {
                const step::Part21Value* operatorValue = nullptr;
                if (standsAlone)
                    operatorValue = &transformed->parameters[4];
                else if (transformed->parameters.size() == 1)
                    operatorValue = &transformed->parameters[0];
                if (operatorValue == nullptr || !operatorValue->isReference()) {
                    addDiagnostic(Ap242DiagnosticCode::malformedRelationship,
                                  "transformed relationship requires a transformation reference", transformed->range,
                                  &instance);
                    continue;
                }
                entry.transformation = operatorValue->asReference();
                entry.transformed = true;
                if (!resolveItemDefinedTransformation(entry.transformation, representation1, representation2)) continue;
            }
            relationships_.push_back(entry);
        }
    }
    return diagnostics_.empty();
}

std::optional<geometry::Transform3> Ap242SemanticResolver::resolvePlacementChain(std::uint64_t representationId) {
    std::uint64_t current = representationId;
    geometry::Transform3 accumulated = geometry::Transform3::identity();
    bool moved = false;
    std::unordered_set<std::uint64_t> visited;
    for (;;) {
        if (!visited.insert(current).second) {
            addDiagnostic(Ap242DiagnosticCode::inconsistentPlacementChain,
                          "representation placement chain contains a cycle", step::noPart21Position, nullptr);
            return std::nullopt;
        }
        const Ap242RepresentationRelationship* parent = nullptr;
        for (const Ap242RepresentationRelationship& relationship : relationships_) {
            if (!relationship.transformed || relationship.representation1 != current) continue;
            if (parent != nullptr) {
                const step::Part21Instance* first = graph_.find(parent->instanceId);
                addDiagnostic(Ap242DiagnosticCode::ambiguousRelationship,
                              "representation has multiple transformed parent relationships",
                              first != nullptr ? first->range : step::noPart21Position, first);
                return std::nullopt;
            }
            parent = &relationship;
        }
        if (parent == nullptr) break;
        const auto transformation = transformationIndex_.find(parent->transformation);
        if (transformation == transformationIndex_.end()) {
            addDiagnostic(Ap242DiagnosticCode::inconsistentPlacementChain,
                          "placement chain references an unresolved transformation", step::noPart21Position, nullptr);
            return std::nullopt;
        }
        // Each parent's transform applies after those of the levels below it.
        accumulated = transformations_[transformation->second].transform * accumulated;
        moved = true;
        current = parent->representation2;
    }
    if (!moved) return std::nullopt;
    try {
        (void)accumulated.inverse();
    } catch (const std::invalid_argument&) {
        addDiagnostic(Ap242DiagnosticCode::nonReversibleTransformation, "composed placement chain is not reversible",
                      step::noPart21Position, nullptr);
        return std::nullopt;
    }
    return accumulated;
}

}  // namespace morvi::application
