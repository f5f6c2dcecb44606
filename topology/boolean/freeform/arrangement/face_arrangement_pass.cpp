// The face arrangement of the freeform engine: every face gets its complete
// list of fragments, the faces are arranged on the parallel item scheme, and
// the per-face answers are replayed on the calling thread in face order. Only
// the replay draws identities and writes storage, so the regions, their
// numbers and every identity come out the same for any number of threads.

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "topology/arrangement/arranged_loops.h"
#include "topology/arrangement/face_arrangement.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/parallel_items.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::freeform_detail {

namespace {

// Each face's arrangement is capped at this much work whatever the Boolean's
// budget; the cap is part of the replay's acceptance rule.
constexpr std::uint64_t faceArrangementWorkCap = 200000;
constexpr const char* faceArrangementReadyCode = "face_arrangement_ready";

// The per-face step, run by the workers and again in the replay when a
// worker's answer cannot be taken. Draws no identities.
NativeFaceArrangement arrangeSingleFace(Engine& engine, const FaceData& face) {
    const std::uint64_t work = std::min(faceArrangementWorkCap, engine.remainingWork());
    const FaceArrangementLimits limits{engine.itemLimit, engine.itemLimit, work,
                                       geometry::TrimLimits{work, 4096, 20000, 80}};
    return reconstructNativeFaceArrangement(face.fragments, face.trims.loops, face.parameterTolerance, limits,
                                            engine.stopCallback());
}

// Writes the regions of the arranged faces, in replay order, as faces of the
// working copy of the engine's storage.
class RegionWriter {
public:
    RegionWriter(Engine& engine, BrepStorage working) : engine_(engine), working_(std::move(working)) {
        for (std::size_t k = 0; k < working_.pCurves.size(); ++k) {
            engine_.throwIfStopped();
            pcurveIndex_.emplace(working_.pCurves[k].id, k);
        }
    }

    void writeFace(std::size_t faceIndex, const NativeFaceArrangement& arranged, Engine::Arrangement& out) {
        for (const FaceArrangementRegion& region : arranged.regions) writeRegion(faceIndex, region, out);
    }

    BrepStorage release() { return std::move(working_); }

private:
    void writeRegion(std::size_t faceIndex, const FaceArrangementRegion& region, Engine::Arrangement& out) {
        if (out.regions.size() >= engine_.itemLimit) throw Failure("union_budget", "Split face region budget exceeded");
        const FaceData& face = engine_.faces.at(faceIndex);
        const geometry::AnalyticSurface* native = engine_.brep->findSurface(face.surface);
        if (native == nullptr) throw std::out_of_range("Missing native face surface");
        SurfaceId surface = face.surface;
        const bool ownGeometry = geometry::geometryRevisionInForce();
        if (ownGeometry) {
            surface = engine_.identities.next<geometry::SurfaceIdTag>();
            geometry::AnalyticSurface copy = native->withId(surface);
            working_.surfaces.push_back(copy);
            engine_.storage.surfaces.push_back(std::move(copy));
        }

        std::vector<FaceArrangementLoop> boundaries = region.loops;
        std::vector<FaceBoundId> bounds;
        for (FaceArrangementLoop& boundary : boundaries) {
            engine_.collapsePoleTrims(boundary);
            std::vector<EdgeUseId> uses;
            // How often the loop already used each edge: the occurrence order
            // of the trim's p-curve.
            std::map<EdgeId, std::uint64_t> earlierUses;
            for (FaceArrangementLoopEdge& trim : boundary.edges) {
                const auto found = pcurveIndex_.find(arrangedPCurve(trim));
                if (found == pcurveIndex_.end()) throw Failure("union_missing_pcurve", "Arranged trim has no p-curve");
                const EdgeId edge = arrangedEdge(trim);
                const std::uint64_t order = earlierUses[edge]++;
                if (ownGeometry) {
                    const PCurve& original = working_.pCurves[found->second];
                    const PCurveId id = engine_.identities.next<geometry::PCurveIdTag>();
                    PCurve own{id, original.edge, surface, order, original.curve, original.stepInstance};
                    working_.pCurves.push_back(own);
                    engine_.storage.pCurves.push_back(std::move(own));
                    trim.identity = arrangedIdentity(edge, id);
                } else {
                    numberSharedPCurve(arrangedPCurve(trim), order);
                }
                const EdgeUseId use = engine_.identities.next<geometry::EdgeUseIdTag>();
                working_.edgeUses.push_back(EdgeUse{use, edge, trim.direction, std::nullopt});
                uses.push_back(use);
            }
            const LoopId loop = engine_.identities.next<geometry::LoopIdTag>();
            working_.loops.push_back(Loop{loop, std::move(uses), std::nullopt});
            const FaceBoundId bound = engine_.identities.next<geometry::FaceBoundIdTag>();
            working_.faceBounds.push_back(
                FaceBound{bound, loop, static_cast<FaceBoundRole>(boundary.role), true, std::nullopt});
            bounds.push_back(bound);
        }
        const FaceId faceId = engine_.identities.next<geometry::FaceIdTag>();
        working_.faces.push_back(Face{faceId, surface, std::move(bounds), true, std::nullopt});

        const std::uint64_t number = out.regions.size() + 1;
        out.regions.push_back(Engine::ArrangedRegion{faceIndex, number, surface, face.sameSense, std::move(boundaries),
                                                     faceId, region.witness});
        if (const std::optional<bool> kept = engine_.contactPatchRetained(faceIndex, region.witness))
            out.contactDecisions.emplace(number, *kept);
    }

    // Without a geometry revision the regions share their face's p-curves:
    // each p-curve keeps one occurrence order over all of them.
    void numberSharedPCurve(const PCurveId& id, std::uint64_t order) {
        const auto [entry, inserted] = sharedOccurrences_.emplace(id, order);
        if (!inserted && entry->second != order)
            throw Failure("union_ambiguous_branch", "Arranged p-curve has conflicting occurrence orders");
        for (PCurve& pcurve : working_.pCurves)
            if (pcurve.id == id) pcurve.occurrence = order;
    }

    Engine& engine_;
    BrepStorage working_;
    std::map<PCurveId, std::size_t> pcurveIndex_;
    std::map<PCurveId, std::uint64_t> sharedOccurrences_;
};

}  // namespace

Engine::Arrangement Engine::arrange() {
    reconcileCutEndpoints();
    splitNativeEdges();
    addCutFragments();
    addPoleFragments();
    addPlanarContactFragments();
    addRoundContactFragments();
    addSplineContactFragments();
    addEmbeddedEdgeFragments();

    RegionWriter writer(*this, storage);

    std::vector<std::size_t> arranged;
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (entryContactDroppedFaces.count(i) == 0) arranged.push_back(i);
    enterProgressStage(3, arranged.size());

    const std::uint64_t launchWork = remainingWork();
    std::vector<NativeFaceArrangement> slots(arranged.size());
    const std::vector<ItemOutcome> outcomes = parallelFor(
        arranged.size(), launchWork, cancel,
        [&](std::size_t k) { slots[k] = arrangeSingleFace(*this, faces[arranged[k]]); }, progress);

    Arrangement result;
    std::size_t k = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        throwIfStopped();
        if (entryContactDroppedFaces.count(i) != 0) continue;
        const ItemOutcome& outcome = outcomes[k];
        NativeFaceArrangement& slot = slots[k];
        ++k;
        // A worker's answer stands when a sequential run would have had the
        // same cap and enough work left for it.
        const std::uint64_t left = remainingWork();
        const bool accepted = !outcome.failure && !outcome.cancelled && !outcome.budgetExceeded &&
                              std::min(left, faceArrangementWorkCap) == std::min(launchWork, faceArrangementWorkCap) &&
                              outcome.workUsed <= left;
        if (accepted) {
            workUsed.fetch_add(outcome.workUsed);
        } else {
            slot = arrangeSingleFace(*this, faces[i]);
        }
        if (slot.code != faceArrangementReadyCode) throw Failure(slot.code, slot.message);
        writer.writeFace(i, slot, result);
        slot = NativeFaceArrangement{};
    }
    result.brep = makeBrep(writer.release());
    return result;
}

}  // namespace morvi::topology::freeform_detail
