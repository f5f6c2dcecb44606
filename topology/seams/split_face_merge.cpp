#include "topology/seams/split_face_merge.h"

#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>

#include "topology/boolean/finishing/collinear_edge_consolidation.h"
#include "topology/brep/brep.h"
#include "topology/seams/seam_placement.h"

namespace morvi::topology {

namespace {

FaceId& parentOf(std::map<FaceId, FaceId>& parents, const FaceId& face) {
    auto found = parents.find(face);
    if (found == parents.end()) throw std::out_of_range("Split-seam face grouping has no entry for this face");
    return found->second;
}

// Follows parents to the root, halving the path on the way.
FaceId rootOf(std::map<FaceId, FaceId>& parents, FaceId face) {
    while (parentOf(parents, face) != face) {
        FaceId& parent = parentOf(parents, face);
        parent = parentOf(parents, parent);
        face = parent;
    }
    return face;
}

SolidUnionResult carryMergeOver(const SolidUnionResult& given, SeamRemoval removal) {
    SolidUnionResult result = given;
    std::map<FaceId, FaceId> mergedInto;
    std::vector<TopologyReplacement> replacements;
    for (const FaceMerge& merge : removal.merges) {
        TopologyReplacement replacement{IdentityWords::of(merge.face), topologyFaceKind, {}};
        for (const FaceId& replaced : merge.replacedFaces) {
            mergedInto[replaced] = merge.face;
            replacement.sources.push_back({IdentityWords::of(replaced), topologyFaceKind});
        }
        replacements.push_back(std::move(replacement));
        EntityMerge record{merge.face, {}};
        for (const FaceId& replaced : merge.replacedFaces) record.replaced.emplace_back(replaced);
        std::sort(record.replaced.begin(), record.replaced.end());
        record.replaced.erase(std::unique(record.replaced.begin(), record.replaced.end()), record.replaced.end());
        result.faceMerges.push_back(std::move(record));
    }
    for (ResultFaceSource& origin : result.faceSources) {
        auto found = mergedInto.find(origin.resultFace);
        if (found != mergedInto.end()) origin.resultFace = found->second;
    }
    result.replaceTopologySources(*removal.brep, replacements);
    result.brep = std::move(removal.brep);
    return result;
}

}  // namespace

std::vector<SeamRemovalGroup> seamRemovalGroups(const Brep& brep, const SeamAnalysis& analysis) {
    std::map<EdgeId, std::vector<FaceId>> facesOf;
    for (const Face& face : brep.storage.faces) {
        for (const FaceBoundId& boundId : face.bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
            if (loop == nullptr) continue;
            for (const EdgeUseId& useId : loop->edgeUses) {
                if (const EdgeUse* use = brep.findEdgeUse(useId)) facesOf[use->edge].push_back(face.id);
            }
        }
    }
    std::map<FaceId, FaceId> parents;
    for (const EdgeId& edge : analysis.splitSeamEdges) {
        for (const FaceId& face : facesOf[edge]) parents.try_emplace(face, face);
    }
    for (const EdgeId& edge : analysis.splitSeamEdges) {
        const std::vector<FaceId>& faces = facesOf[edge];
        if (faces.size() < 2) continue;
        const FaceId ra = rootOf(parents, faces[0]);
        const FaceId rb = rootOf(parents, faces[1]);
        if (ra == rb) continue;
        parentOf(parents, std::max(ra, rb)) = std::min(ra, rb);
    }
    std::map<FaceId, SeamRemovalGroup> groups;
    for (const auto& [face, parent] : parents) groups[rootOf(parents, face)].faces.push_back(face);
    for (const EdgeId& edge : analysis.splitSeamEdges) {
        const std::vector<FaceId>& faces = facesOf[edge];
        if (faces.empty()) continue;
        groups[rootOf(parents, faces.front())].seamEdges.insert(edge);
    }
    std::vector<SeamRemovalGroup> ordered;
    for (auto& [root, group] : groups) {
        std::sort(group.faces.begin(), group.faces.end());
        ordered.push_back(std::move(group));
    }
    return ordered;
}

SolidUnionResult mergeSplitUnionFaces(SolidUnionResult result, BrepValidationPolicy policy, SolidUnionLimits limits,
                                      std::function<bool()> cancel) {
    if (!solidUnionCanGoOn(result)) return result;
    try {
        const Brep& brep = *result.brep;
        const SeamAnalysis analysis = analyseFacePeriodicity(brep);
        const std::vector<SeamRemovalGroup> groups = seamRemovalGroups(brep, analysis);
        if (groups.empty()) return result;
        std::optional<SeamRemoval> removal = removeSplitSeams(brep, groups, policy);
        if (!removal) {
            if (groups.size() < 2) return result;
            std::vector<SeamRemovalGroup> accepted;
            for (const SeamRemovalGroup& group : groups) {
                if (cancel && cancel()) return cancelledSolidUnion();
                accepted.push_back(group);
                std::optional<SeamRemoval> attempt = removeSplitSeams(brep, accepted, policy);
                if (attempt)
                    removal = std::move(attempt);
                else
                    accepted.pop_back();
            }
            if (!removal) return result;
        }
        const std::set<VertexId> joinVertices = removal->joinVertices;
        SolidUnionResult merged = carryMergeOver(result, std::move(*removal));
        if (cancel && cancel()) return cancelledSolidUnion();
        SolidUnionResult joined = consolidateCollinearEdgesInScope(merged, &joinVertices, policy, limits, cancel);
        if (joined.code == unionCancelledCode) return joined;
        return joined.brep ? joined : merged;
    } catch (const std::exception&) {
        return result;
    }
}

}  // namespace morvi::topology
