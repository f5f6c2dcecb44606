#include "topology/features/delete_faces.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/copy/native_body_copy.h"

namespace morvi::topology {
namespace {

constexpr std::size_t deleteFaceCopyBudget = 200'000'000;

SurfaceOperationResult deleteFacesRefusal(std::string code, std::string message) {
    SurfaceOperationResult refused;
    refused.code = std::move(code);
    refused.message = std::move(message);
    return refused;
}

std::vector<EdgeId> deletedFaceEdges(const Brep& brep, const Face& face) {
    std::vector<EdgeId> edges;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) continue;
        const Loop* loop = brep.findLoop(bound->loop);
        if (loop == nullptr) continue;
        for (const EdgeUseId& useId : loop->edgeUses) {
            if (const EdgeUse* use = brep.findEdgeUse(useId)) edges.push_back(use->edge);
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

// Path halving: every entry visited is pointed at its grandparent.
std::size_t deletedFaceGroupRoot(std::vector<std::size_t>& parent, std::size_t index) {
    while (parent[index] != index) {
        parent[index] = parent[parent[index]];
        index = parent[index];
    }
    return index;
}

}  // namespace

SurfaceOperationResult deleteFaces(const SolidUnionOperand& target, std::span<const FaceId> chosen,
                                   std::uint64_t idNamespace, BrepValidationPolicy policy,
                                   std::function<bool()> cancel) {
    const Body* body = target.brep ? target.brep->findBody(target.body) : nullptr;
    if (body == nullptr) return deleteFacesRefusal("face_body_missing", "The body is missing");
    const Brep& brep = *target.brep;

    const std::set<FaceId> chosenSet(chosen.begin(), chosen.end());
    std::set<FaceId> bodyFaces;
    std::vector<FaceId> kept;
    for (const ShellId& shellId : body->shells) {
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) continue;
        for (const FaceId& face : shell->faces) {
            bodyFaces.insert(face);
            if (!chosenSet.contains(face)) kept.push_back(face);
        }
    }
    for (const FaceId& face : chosen) {
        if (!bodyFaces.contains(face)) return deleteFacesRefusal("face_missing", "A chosen face is not on the body");
    }
    if (kept.empty()) {
        return deleteFacesRefusal("face_delete_all", "Deleting every face leaves nothing; keep at least one face");
    }

    std::map<EdgeId, std::vector<std::size_t>> edgeFaces;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Face* face = brep.findFace(kept[i]);
        if (face == nullptr) continue;
        for (const EdgeId& edge : deletedFaceEdges(brep, *face)) edgeFaces[edge].push_back(i);
    }
    std::vector<std::size_t> parent(kept.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    for (const auto& [edge, faces] : edgeFaces) {
        for (std::size_t j = 1; j < faces.size(); ++j) {
            const std::size_t first = deletedFaceGroupRoot(parent, faces[0]);
            const std::size_t other = deletedFaceGroupRoot(parent, faces[j]);
            parent[other] = first;
        }
    }
    std::map<std::size_t, std::set<FaceId>> groups;
    for (std::size_t i = 0; i < kept.size(); ++i) groups[deletedFaceGroupRoot(parent, i)].insert(kept[i]);

    BrepBuilder builder(idNamespace, std::move(policy), wholeBodyBrepLimits());
    SurfaceOperationResult result;
    for (const auto& [representative, faces] : groups) {
        NativeBodyCopy copy;
        try {
            copy = appendNativeBodyFaces(builder, target, faces, deleteFaceCopyBudget, cancel);
        } catch (const NativeBodyCopyError& error) {
            return deleteFacesRefusal(error.code, error.what());
        }
        builder.addBody(copy.shells, false);
        for (const NativeFaceCopy& face : copy.faces) {
            result.faceOrigins.push_back(ResultFaceSource{face.face, face.operand, face.source});
        }
    }

    BrepBuildResult built = builder.build();
    if (!built.brep) {
        return deleteFacesRefusal("face_delete_invalid", built.report.diagnostics.empty()
                                                             ? std::string("The remaining faces are not valid")
                                                             : built.report.diagnostics.front().detail);
    }
    result.brep = std::move(built.brep);
    result.code = "face_delete_ready";
    result.message = "Delete Face";
    return result;
}

}  // namespace morvi::topology
