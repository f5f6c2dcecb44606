#include "topology/boolean/solid_union_result.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "topology/brep/brep.h"
#include "topology/copy/native_body_copy.h"
#include "topology/seams/seam_placement.h"

namespace morvi::topology {

namespace {

using EntityKey = std::pair<std::uint8_t, IdentityWords>;

[[noreturn]] void refuse(const char* message) { throw std::invalid_argument(message); }

EntityKey keyOf(const ResultEntity& entity) { return {static_cast<std::uint8_t>(entity.index()), identityOf(entity)}; }

ResultEntity entityOf(std::uint8_t kind, const IdentityWords& id) {
    switch (kind) {
        case topologyFaceKind:
            return FaceId(id.namespaceWord, id.value);
        case topologyEdgeKind:
            return EdgeId(id.namespaceWord, id.value);
        case topologyVertexKind:
            return VertexId(id.namespaceWord, id.value);
        default:
            refuse("Invalid Boolean topology replacement");
    }
}

void appendUnique(std::vector<EntitySource>& into, const std::vector<EntitySource>& sources) {
    for (const EntitySource& source : sources)
        if (std::find(into.begin(), into.end(), source) == into.end()) into.push_back(source);
}

}  // namespace

IdentityWords identityOf(const ResultEntity& entity) noexcept {
    return std::visit([](const auto& id) { return IdentityWords::of(id); }, entity);
}

ResultEntity resultEntityOf(OperandEntityKind kind, const IdentityWords& id) noexcept {
    switch (kind) {
        case OperandEntityKind::face:
            return FaceId(id.namespaceWord, id.value);
        case OperandEntityKind::edge:
            return EdgeId(id.namespaceWord, id.value);
        case OperandEntityKind::vertex:
            break;
    }
    return VertexId(id.namespaceWord, id.value);
}

SolidUnionResult::SolidUnionResult() = default;
SolidUnionResult::SolidUnionResult(const SolidUnionResult& other) = default;
SolidUnionResult& SolidUnionResult::operator=(const SolidUnionResult& other) = default;
SolidUnionResult::~SolidUnionResult() = default;

SolidUnionResult::SolidUnionResult(SolidUnionResult&& other) noexcept { *this = std::move(other); }

SolidUnionResult& SolidUnionResult::operator=(SolidUnionResult&& other) noexcept {
    if (this == &other) return *this;
    // Every field is taken and the source emptied explicitly: moved-from
    // strings, vectors and callbacks are otherwise only "valid".
    brep = std::exchange(other.brep, nullptr);
    faceSources = std::exchange(other.faceSources, {});
    code = std::exchange(other.code, {});
    message = std::exchange(other.message, {});
    definitive = other.definitive;
    faceMerges = std::exchange(other.faceMerges, {});
    edgeMerges = std::exchange(other.edgeMerges, {});
    entityProvenance = std::exchange(other.entityProvenance, {});
    provenanceResolved = other.provenanceResolved;
    operandSources = std::exchange(other.operandSources, {});
    failureFaces = std::exchange(other.failureFaces, {});
    skippedFinishing = std::exchange(other.skippedFinishing, {});
    detail = std::exchange(other.detail, nullptr);
    return *this;
}

void SolidUnionResult::replaceTopologySources(const Brep& newBrep, std::span<const TopologyReplacement> replacements) {
    if (entityProvenance.empty()) return;
    std::map<EntityKey, EntityProvenance> records;
    for (const EntityProvenance& record : entityProvenance)
        if (!records.emplace(keyOf(record.entity), record).second) refuse("Duplicate Boolean topology source");

    for (const TopologyReplacement& replacement : replacements) {
        const EntityKey key{replacement.kind, replacement.newId};
        if (records.count(key) != 0) refuse("Invalid Boolean topology replacement");
        EntityProvenance made{entityOf(replacement.kind, replacement.newId), {}, true};
        std::vector<EntityKey> seen;
        for (const TopologySourceRef& source : replacement.sources) {
            const EntityKey sourceKey{source.kind, source.id};
            if (std::find(seen.begin(), seen.end(), sourceKey) != seen.end())
                refuse("Duplicate Boolean topology source");
            seen.push_back(sourceKey);
            auto found = records.find(sourceKey);
            if (found == records.end()) refuse("Boolean topology replacement has no source");
            appendUnique(made.sources, found->second.sources);
            made.exact = made.exact && found->second.exact;
        }
        if (made.sources.empty()) refuse("Invalid Boolean topology replacement");
        records.emplace(key, std::move(made));
    }

    // Faces, then edges, then vertices, each ascending: the order the
    // reconstruction gives, so that every record list keeps one order.
    std::set<ResultEntity> outputs;
    for (const Face& face : newBrep.storage.faces) outputs.insert(face.id);
    for (const Edge& edge : newBrep.storage.edges) outputs.insert(edge.id);
    for (const Vertex& vertex : newBrep.storage.vertices) outputs.insert(vertex.id);
    std::vector<EntityProvenance> rebuilt;
    for (const ResultEntity& entity : outputs) {
        auto found = records.find(keyOf(entity));
        if (found == records.end()) refuse("Boolean output has no construction source");
        rebuilt.push_back(found->second);
    }
    entityProvenance = std::move(rebuilt);
}

SolidUnionResult failedSolidUnion(std::string code, std::string message) {
    SolidUnionResult result;
    result.code = std::move(code);
    result.message = std::move(message);
    return result;
}

SolidUnionResult cancelledSolidUnion() { return failedSolidUnion(unionCancelledCode, "Solid Boolean cancelled"); }

bool solidUnionCanGoOn(const SolidUnionResult& result) noexcept { return result.brep != nullptr && !result.definitive; }

}  // namespace morvi::topology
