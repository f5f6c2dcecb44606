#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/planar_contact/footprint_containment.h"
#include "topology/boolean/planar_contact/hole_matching.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/boolean/planar_contact/pocket_clearance.h"
#include "topology/boolean/planar_contact/rim_chain_splicing.h"
#include "topology/boolean/planar_contact/rim_contact_engines.h"
#include "topology/boolean/planar_contact/rim_pocket_walls.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::planar_contact_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr const char* rimPocketRefusal = "No certified rim pocket";

// The first pair of a target face and a tool cap that certifies as a rim
// pocket tool, with its walls collected.
std::optional<RimPocketCandidate> findRimPocketCandidate(Bounds& bounds, const Brep& placed, const Shell& targetShell,
                                                         std::size_t toolBody, std::set<FaceBoundId>& matched) {
    const Shell& toolShell = firstShellOf(placed, toolBody);
    for (const FaceId& targetId : targetShell.faces) {
        const Face& w = faceOf(placed, targetId);
        for (const FaceId& toolId : toolShell.faces) {
            chargeWork(bounds, 1);
            const Face& x = faceOf(placed, toolId);
            const geometry::PlanarSurface* planeW = planeOf(placed, w);
            const geometry::PlanarSurface* planeX = planeOf(placed, x);
            if (planeW == nullptr || planeX == nullptr) continue;
            const Vector3 nW = outwardNormal(*planeW, w, targetShell);
            const Vector3 nX = outwardNormal(*planeX, x, toolShell);
            if ((nW - nX).length() > 1e-12) continue;
            const geometry::AxisPlacement3& frame = planeW->placement();
            if (std::abs(dot(nW, planeX->placement().origin() - frame.origin())) > bounds.coplanarTolerance) continue;
            std::set<FaceBoundId> pairMatched;
            std::optional<std::vector<HoleMatch>> holes = pairInnerBounds(bounds, placed, x, w, matched, pairMatched);
            if (!holes) continue;
            if (placed.storage.bodies.size() == 2 && holes->empty()) continue;
            if (!footprintContained(bounds, placed, w, x, nW, false, &pairMatched)) continue;
            RimPocketCandidate candidate;
            candidate.toolBody = toolBody;
            candidate.targetFace = w.id;
            candidate.toolFace = x.id;
            candidate.holeMatches = std::move(*holes);
            if (!collectRimWalls(bounds, placed, targetShell, toolShell, w, x, nW, frame.origin(), candidate)) continue;
            std::set<FaceId> skipped = candidate.targetWallFaces;
            if (candidate.targetFloorFace) skipped.insert(*candidate.targetFloorFace);
            if (!pocketContactClear(bounds, placed, targetShell, toolShell, w, x, frame.origin(), nW,
                                    frame.xDirection(), frame.yDirection(), &skipped))
                continue;
            matched.insert(pairMatched.begin(), pairMatched.end());
            return candidate;
        }
    }
    return std::nullopt;
}

// A shortened target wall edge runs from the tool wall's foot to its old far
// end, on the curve of the tool's vertical edge (which leaves with the tool
// walls).
void rebindWallEdge(BrepStorage& storage, const Brep& placed, const WallEdgeRebinding& rebinding) {
    Edge& edge = storageEdgeOf(storage, rebinding.edge);
    const Point3& p = positionOf(placed, rebinding.newVertex);
    const Point3& q = positionOf(placed, edge.start == rebinding.oldVertex ? edge.end : edge.start);
    const Vector3 d = q - p;
    const double length = d.length();
    const geometry::Direction3 direction(d);
    const CurveId curve = edgeOf(placed, rebinding.referenceEdge).curve;
    for (geometry::AnalyticCurve& record : storage.curves) {
        if (record.id() == curve) record = geometry::StraightLineCurve(curve, p, direction, {0.0, length});
    }
    if (edge.start == rebinding.oldVertex)
        edge.start = rebinding.newVertex;
    else
        edge.end = rebinding.newVertex;
    edge.curve = curve;
    edge.sameSense = edge.start == rebinding.newVertex;
    std::erase_if(storage.pCurves, [&](const PCurve& pcurve) { return pcurve.edge == rebinding.edge; });
}

void removeFaces(BrepStorage& storage, const std::set<FaceId>& faces) {
    std::erase_if(storage.faces, [&](const Face& face) { return faces.count(face.id) != 0; });
}

void cutRimPocketTool(Bounds& bounds, BrepStorage& storage, const Brep& placed, const Shell& targetShell,
                      const RimPocketCandidate& candidate) {
    chargeWork(bounds, 1);
    const Shell& toolShell = firstShellOf(placed, candidate.toolBody);
    const Face& x = faceOf(placed, candidate.toolFace);
    const Face& w = faceOf(placed, candidate.targetFace);
    const geometry::PlanarSurface* planeW = planeOf(placed, w);
    if (planeW == nullptr) throw Failure("union_contact_unresolved", rimPocketRefusal);
    const Vector3 nW = outwardNormal(*planeW, w, targetShell);
    const FaceBound* capOutline = outerBound(bounds, placed, x);
    if (capOutline == nullptr) throw Failure("union_contact_unresolved", rimPocketRefusal);
    FaceBound hole = *capOutline;
    hole.role = FaceBoundRole::inner;
    if (toolShell.outward == targetShell.outward) {
        invertShellFaces(storage, toolShell);
        hole.orientation = !hole.orientation;
    }
    storageFaceBoundOf(storage, hole.id) = hole;
    Face& target = storageFaceOf(storage, w.id);
    target.bounds.push_back(hole.id);
    for (const HoleMatch& match : candidate.holeMatches) std::erase(target.bounds, match.targetBound);

    std::set<FaceId> removed = candidate.toolWallFaces;
    removed.insert(x.id);
    if (candidate.targetFloorFace) {
        Face& floor = storageFaceOf(storage, *candidate.targetFloorFace);
        std::erase_if(floor.bounds,
                      [&](const FaceBoundId& id) { return faceBoundOf(placed, id).role == FaceBoundRole::outer; });
        for (const FaceBoundId& id : faceOf(placed, *candidate.toolFloorFace).bounds) {
            if (faceBoundOf(placed, id).role == FaceBoundRole::outer) floor.bounds.insert(floor.bounds.begin(), id);
        }
        removed.insert(*candidate.toolFloorFace);
        removed.insert(candidate.targetWallFaces.begin(), candidate.targetWallFaces.end());
    } else {
        const Vector3 down = nW * -candidate.depth;
        for (const RimWallChain& chain : candidate.wallChains)
            spliceRimChain(storage, placed, chain.wallUses, chain.floorUses, bounds.contactTolerance, down);
        for (const WallEdgeRebinding& rebinding : candidate.rebindings) rebindWallEdge(storage, placed, rebinding);
    }
    removeFaces(storage, removed);
}

SolidUnionResult runRimContactPocket(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                     const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                                     std::function<bool()> cancel) {
    const SolidUnionResult refused = failedSolidUnion("union_contact_unresolved", rimPocketRefusal);
    Bounds bounds(limits, std::move(cancel));
    bounds.curvedSupport = true;
    bounds.refinedCylinderHeights = true;
    chargeWork(bounds, 1);
    const std::optional<PlacedOperands> placed = placeOperands(bounds, operands, idNamespace, policy, limits);
    if (!placed) return refused;
    const Brep& brep = *placed->brep;
    const auto target = std::find_if(placed->operands.begin(), placed->operands.end(), [&](const SolidUnionOperand& o) {
        return o.identity == operands.front().identity;
    });
    const std::size_t targetIndex = static_cast<std::size_t>(target - placed->operands.begin());
    const Shell& targetShell = firstShellOf(brep, targetIndex);
    if (targetShell.role != ShellRole::outer) return refused;

    std::set<FaceBoundId> matched;
    std::vector<std::uint64_t> tools;
    std::vector<RimPocketCandidate> candidates;
    for (std::size_t body = 0; body < brep.storage.bodies.size(); ++body) {
        if (body == targetIndex) continue;
        if (firstShellOf(brep, body).role != ShellRole::outer) return refused;
        std::optional<RimPocketCandidate> candidate = findRimPocketCandidate(bounds, brep, targetShell, body, matched);
        if (!candidate) return refused;
        tools.push_back(body);
        candidates.push_back(std::move(*candidate));
    }
    if (!toolBoxesSeparated(bounds, brep, tools)) return refused;

    BrepStorage storage = editableTablesOf(brep);
    for (const RimPocketCandidate& candidate : candidates)
        cutRimPocketTool(bounds, storage, brep, targetShell, candidate);
    std::shared_ptr<const Brep> result = assembleSingleShellBrep(bounds, std::move(storage), brep, targetIndex, policy);
    if (result == nullptr) return refused;
    std::vector<ResultFaceSource> sources;
    for (const ResultFaceSource& source : placed->faceSources)
        if (result->findFace(source.resultFace) != nullptr) sources.push_back(source);
    return readyResult(std::move(result), std::move(sources), "subtraction_ready",
                       "Native planar rim contact pocket ready");
}

}  // namespace

SolidUnionResult rimContactPocket(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                  BrepValidationPolicy policy, SolidUnionLimits limits, std::function<bool()> cancel) {
    return guardedRimRun(rimPocketRefusal,
                         [&] { return runRimContactPocket(operands, idNamespace, policy, limits, std::move(cancel)); });
}

}  // namespace morvi::topology::planar_contact_detail
