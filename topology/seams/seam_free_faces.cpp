#include "topology/seams/seam_free_faces.h"

#include <set>
#include <vector>

#include "topology/brep/brep.h"
#include "topology/seams/seam_analysis.h"
#include "topology/seams/seam_placement.h"

namespace morvi::topology {

namespace {

std::set<EdgeId> faceSeamEdges(const Brep& brep, const Face& face, const std::set<EdgeId>& seamEdges) {
    std::set<EdgeId> found;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
        if (loop == nullptr) continue;
        for (const EdgeUseId& useId : loop->edgeUses) {
            const EdgeUse* use = brep.findEdgeUse(useId);
            if (use != nullptr && seamEdges.count(use->edge) != 0) found.insert(use->edge);
        }
    }
    return found;
}

}  // namespace

std::shared_ptr<const Brep> unseamPeriodicFaces(const Brep& brep) {
    const SeamAnalysis analysis = analyseFacePeriodicity(brep);
    if (analysis.seamEdges.empty()) return nullptr;
    const PCurveIndex index = indexPCurves(brep);
    BrepStorage work = brep.storage;
    SeamIdentityCounters counters(brep, seamPlacementExhaustedMessage);
    bool changed = false;

    for (const Face& face : brep.storage.faces) {
        const std::set<EdgeId> seams = faceSeamEdges(brep, face, analysis.seamEdges);
        if (seams.empty()) continue;
        const std::optional<FaceBandCycles> band = faceBandCycles(brep, face, seams, index);
        if (!band) continue;
        const std::uint64_t n = face.id.namespaceWord();
        std::vector<std::size_t> order{band->firstWrap};
        for (std::size_t c = 0; c < band->cycles.size(); ++c)
            if (c != band->firstWrap) order.push_back(c);

        std::vector<FaceBoundId> bounds;
        for (std::size_t c : order) {
            std::vector<EdgeUseId> uses;
            for (const SeamCycleRecord& record : band->cycles[c]) {
                const EdgeUseId use = counters.next<geometry::EdgeUseIdTag>(n);
                work.edgeUses.push_back(EdgeUse{use, record.edge, record.orientation, std::nullopt});
                uses.push_back(use);
            }
            const LoopId loop = counters.next<geometry::LoopIdTag>(n);
            work.loops.push_back(Loop{loop, std::move(uses), std::nullopt});
            const FaceBoundId bound = counters.next<geometry::FaceBoundIdTag>(n);
            const FaceBoundRole role = c == band->firstWrap ? FaceBoundRole::outer : FaceBoundRole::inner;
            work.faceBounds.push_back(FaceBound{bound, loop, role, true, std::nullopt});
            bounds.push_back(bound);
        }
        for (Face& target : work.faces)
            if (target.id == face.id) target.bounds = std::move(bounds);
        changed = true;
    }
    if (!changed) return nullptr;
    pruneUnreachableEntities(work);
    return makeBrep(std::move(work));
}

}  // namespace morvi::topology
