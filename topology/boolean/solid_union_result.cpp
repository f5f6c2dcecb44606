#include "topology/boolean/solid_union_result.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "topology/brep/brep.h"

namespace morvi::topology {

namespace {

using EntityKey = std::pair<std::uint8_t, IdentityWords>;

[[noreturn]] void refuse(const char* message) { throw std::invalid_argument(message); }

void appendUnique(std::vector<OperandEntitySource>& into, const std::vector<OperandEntitySource>& sources) {
    for (const OperandEntitySource& source : sources)
        if (std::find(into.begin(), into.end(), source) == into.end()) into.push_back(source);
}

}  // namespace

void SolidUnionResult::replaceTopologySources(const Brep& newBrep, std::span<const TopologyReplacement> replacements) {
    if (constructionSources.empty()) return;
    std::map<EntityKey, NativeEntityCopy> records;
    for (const NativeEntityCopy& record : constructionSources)
        records[{static_cast<std::uint8_t>(record.kind), record.id}] = record;

    for (const TopologyReplacement& replacement : replacements) {
        const EntityKey key{replacement.kind, replacement.newId};
        if (records.count(key) != 0) refuse("Invalid Boolean topology replacement");
        NativeEntityCopy made{replacement.newId, static_cast<OperandEntityKind>(replacement.kind), {}, true};
        std::vector<EntityKey> seen;
        for (const TopologySourceRef& source : replacement.sources) {
            const EntityKey sourceKey{source.kind, source.id};
            if (std::find(seen.begin(), seen.end(), sourceKey) != seen.end()) refuse("Duplicate Boolean topology source");
            seen.push_back(sourceKey);
            auto found = records.find(sourceKey);
            if (found == records.end()) refuse("Boolean topology replacement has no source");
            appendUnique(made.sources, found->second.sources);
        }
        if (made.sources.empty()) refuse("Invalid Boolean topology replacement");
        records.emplace(key, std::move(made));
    }

    std::vector<NativeEntityCopy> rebuilt;
    auto take = [&](std::uint8_t kind, const IdentityWords& id) {
        auto found = records.find({kind, id});
        if (found == records.end()) refuse("Boolean output has no construction source");
        rebuilt.push_back(found->second);
    };
    for (const Vertex& vertex : newBrep.storage.vertices) take(topologyVertexKind, IdentityWords::of(vertex.id));
    for (const Edge& edge : newBrep.storage.edges) take(topologyEdgeKind, IdentityWords::of(edge.id));
    for (const Face& face : newBrep.storage.faces) take(topologyFaceKind, IdentityWords::of(face.id));
    constructionSources = std::move(rebuilt);
}

SolidUnionResult cancelledSolidUnion() {
    SolidUnionResult result;
    result.code = unionCancelledCode;
    result.message = "Solid Boolean cancelled";
    return result;
}

bool solidUnionCanGoOn(const SolidUnionResult& result) noexcept { return result.brep != nullptr && !result.definitive; }

}  // namespace morvi::topology
