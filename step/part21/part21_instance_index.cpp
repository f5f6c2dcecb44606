#include <algorithm>
#include <string>
#include <vector>

#include "step/part21/part21_graph.h"
#include "step/part21/part21_limits.h"
#include "step/part21/step_diagnostic.h"

namespace morvi::step {
namespace {

struct ReferenceResolution {
    const Part21Graph& graph;
    const Part21Limits& limits;
    std::uint64_t references = 0;
    std::uint64_t holder = 0;
    std::vector<StepDiagnostic> failure;

    void fail(StepDiagnosticCode code, std::string message, const Part21Range& range) {
        failure.push_back(StepDiagnostic{code, 1, std::move(message), range,
                                         static_cast<std::uint32_t>(Part21Section::data), holder});
    }

    // Parsed values nest at most maxNestingDepth deep; programmatic graphs
    // are the exporter's own and nest a few levels.
    bool resolve(const Part21Value& value) {
        switch (value.kind()) {
            case Part21ValueKind::reference: {
                if (++references > limits.maxReferences) {
                    fail(StepDiagnosticCode::referenceLimitExceeded, "Part 21 reference count exceeds configured limit",
                         value.range());
                    return false;
                }
                if (graph.find(value.asReference()) == nullptr) {
                    fail(StepDiagnosticCode::unresolvedReference,
                         "Unresolved STEP reference #" + std::to_string(value.asReference()), value.range());
                    return false;
                }
                return true;
            }
            case Part21ValueKind::typed:
                return resolve(value.asTyped().value);
            case Part21ValueKind::aggregate:
                for (const Part21Value& element : value.asAggregate().elements)
                    if (!resolve(element)) return false;
                return true;
            default:
                return true;
        }
    }
};

}  // namespace

std::vector<StepDiagnostic> Part21Graph::indexInstances(const Part21Limits& limits) {
    instanceIndex.clear();
    std::size_t count = 0;
    for (const Part21DataSection& section : dataSections) count += section.instances.size();
    instanceIndex.reserve(count);
    for (std::size_t s = 0; s < dataSections.size(); ++s)
        for (std::size_t p = 0; p < dataSections[s].instances.size(); ++p)
            instanceIndex.push_back({dataSections[s].instances[p].id, s, p});
    // Stable, so a duplicate is reported at its first occurrence in file order.
    std::stable_sort(instanceIndex.begin(), instanceIndex.end(),
                     [](const Part21InstanceIndexEntry& a, const Part21InstanceIndexEntry& b) { return a.id < b.id; });

    const auto duplicate = std::adjacent_find(
        instanceIndex.begin(), instanceIndex.end(),
        [](const Part21InstanceIndexEntry& a, const Part21InstanceIndexEntry& b) { return a.id == b.id; });
    if (duplicate != instanceIndex.end()) {
        const Part21Instance& instance = dataSections[duplicate->section].instances[duplicate->position];
        return {StepDiagnostic{StepDiagnosticCode::duplicateInstanceId, 1,
                               "Duplicate STEP instance identifier #" + std::to_string(duplicate->id), instance.range,
                               static_cast<std::uint32_t>(Part21Section::data), duplicate->id}};
    }

    ReferenceResolution resolution{*this, limits, 0, 0, {}};
    for (const Part21DataSection& section : dataSections) {
        for (const Part21Instance& instance : section.instances) {
            resolution.holder = instance.id;
            for (const Part21EntityRecord& record : instance.records)
                for (const Part21Value& parameter : record.parameters)
                    if (!resolution.resolve(parameter)) return std::move(resolution.failure);
        }
    }
    return {};
}

}  // namespace morvi::step
