#include "step/ap242/ap242_brep_builder.h"

#include <stdexcept>
#include <utility>

#include "geometry/primitives/finite.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {

Ap242BrepBuilder::Ap242BrepBuilder(const step::Part21Graph& graph_, Ap242SemanticModel semantic_,
                                   std::uint64_t idNamespace, const topology::BrepValidationPolicy& policy_,
                                   const topology::BrepLimits& limits, std::function<bool()> cancel_)
    : graph(graph_),
      semantic(std::move(semantic_)),
      builder(idNamespace, policy_, limits),
      policy(policy_),
      cancel(std::move(cancel_)) {
    if (semantic.placement) placement = *semantic.placement;
    if (!semantic.contexts.empty()) {
        lengthFactor = semantic.contexts.front().lengthUnit.millimetresPerUnit;
        angleFactor = semantic.contexts.front().angleUnit.radiansPerUnit;
    }
    indexPointsAndDirections();
    indexPlacements();
}

void Ap242BrepBuilder::pollSweepCancellation() {
    if (!cancel) return;
    const std::uint64_t before = instanceCounter++;
    if (before % 64 == 63 && cancel()) throw std::runtime_error("AP242 topology construction was cancelled");
}

void Ap242BrepBuilder::indexPointsAndDirections() {
    const auto& m = placement;
    for (const step::Part21DataSection& section : graph.dataSections) {
        for (const step::Part21Instance& instance : section.instances) {
            pollSweepCancellation();
            if (const step::Part21EntityRecord* record = findRecord(instance, "CARTESIAN_POINT")) {
                if (const auto coordinates = cartesianCoordinates(*record)) {
                    const double x = geometry::checkedValue((*coordinates)[0] * lengthFactor);
                    const double y = geometry::checkedValue((*coordinates)[1] * lengthFactor);
                    const double z = geometry::checkedValue((*coordinates)[2] * lengthFactor);
                    const geometry::Point3 placed(
                        geometry::checkedValue(m.at(0, 0) * x + m.at(0, 1) * y + m.at(0, 2) * z + m.at(0, 3)),
                        geometry::checkedValue(m.at(1, 0) * x + m.at(1, 1) * y + m.at(1, 2) * z + m.at(1, 3)),
                        geometry::checkedValue(m.at(2, 0) * x + m.at(2, 1) * y + m.at(2, 2) * z + m.at(2, 3)));
                    pointIndex.try_emplace(instance.id, placed);
                }
            }
            if (const step::Part21EntityRecord* record = findRecord(instance, "DIRECTION")) {
                if (const auto ratios = cartesianCoordinates(*record)) {
                    const geometry::Direction3 unit((*ratios)[0], (*ratios)[1], (*ratios)[2]);
                    const geometry::Direction3 turned(
                        geometry::checkedValue(m.at(0, 0) * unit.x() + m.at(0, 1) * unit.y() + m.at(0, 2) * unit.z()),
                        geometry::checkedValue(m.at(1, 0) * unit.x() + m.at(1, 1) * unit.y() + m.at(1, 2) * unit.z()),
                        geometry::checkedValue(m.at(2, 0) * unit.x() + m.at(2, 1) * unit.y() + m.at(2, 2) * unit.z()));
                    directionIndex.try_emplace(instance.id, turned);
                }
            }
        }
    }
}

void Ap242BrepBuilder::indexPlacements() {
    for (const step::Part21DataSection& section : graph.dataSections) {
        for (const step::Part21Instance& instance : section.instances) {
            pollSweepCancellation();
            const step::Part21EntityRecord* record = findRecord(instance, "AXIS2_PLACEMENT_3D");
            if (record == nullptr || record->parameters.size() != 4) continue;
            const auto& parameters = record->parameters;
            if (!parameters[1].isReference() || !parameters[2].isReference() || !parameters[3].isReference()) continue;
            const auto origin = pointIndex.find(parameters[1].asReference());
            const auto axis = directionIndex.find(parameters[2].asReference());
            const auto reference = directionIndex.find(parameters[3].asReference());
            if (origin == pointIndex.end() || axis == directionIndex.end() || reference == directionIndex.end())
                continue;
            placementIndex.try_emplace(instance.id,
                                       geometry::AxisPlacement3(origin->second, axis->second, reference->second));
        }
    }
}

void Ap242BrepBuilder::addDiagnostic(Ap242DiagnosticCode code, std::string message,
                                     const step::Part21Instance* instance) {
    Ap242Diagnostic diagnostic{code, 1, std::move(message), step::noPart21Position, 2, std::nullopt};
    if (instance != nullptr) {
        diagnostic.range = instance->range;
        diagnostic.instance = instance->id;
    }
    diagnostics.push_back(std::move(diagnostic));
}

Ap242ImportResult Ap242BrepBuilder::fail(Ap242DiagnosticCode code, std::string message,
                                         const step::Part21Instance* instance) {
    addDiagnostic(code, std::move(message), instance);
    return takeFailure();
}

Ap242ImportResult Ap242BrepBuilder::takeFailure() {
    Ap242ImportResult result;
    result.diagnostics = std::move(diagnostics);
    diagnostics.clear();
    return result;
}

std::optional<std::vector<const step::Part21Instance*>> Ap242BrepBuilder::referenceList(
    const step::Part21EntityRecord& record) const {
    for (auto parameter = record.parameters.rbegin(); parameter != record.parameters.rend(); ++parameter) {
        if (!parameter->isAggregate()) continue;
        std::vector<const step::Part21Instance*> instances;
        instances.reserve(parameter->asAggregate().elements.size());
        for (const step::Part21Value& element : parameter->asAggregate().elements) {
            const step::Part21Instance* instance = referencedInstance(graph, element);
            if (instance == nullptr) return std::nullopt;
            instances.push_back(instance);
        }
        return instances;
    }
    return std::nullopt;
}

const step::Part21Instance* Ap242BrepBuilder::lastReference(const step::Part21EntityRecord& record) const {
    for (auto parameter = record.parameters.rbegin(); parameter != record.parameters.rend(); ++parameter)
        if (parameter->isReference()) return graph.find(parameter->asReference());
    return nullptr;
}

std::optional<geometry::Point3> Ap242BrepBuilder::findVertexPoint(const topology::VertexId& vertex) const {
    const auto found = vertexPoints.find(vertex);
    if (found == vertexPoints.end()) return std::nullopt;
    return found->second;
}

}  // namespace morvi::application
