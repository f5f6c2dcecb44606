#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/planar_contact/contact_support_bounds.h"
#include "topology/boolean/planar_contact/footprint_containment.h"
#include "topology/boolean/planar_contact/planar_contact_engines.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/boolean/planar_contact/pocket_clearance.h"
#include "topology/boolean/planar_contact/rim_contact_engines.h"
#include "topology/brep/brep.h"
#include "topology/copy/native_body_copy.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

using geometry::Vector3;
using planar_contact_detail::Bounds;
using planar_contact_detail::Failure;

// The pocket's base face and the tool cap flush with it.
struct PocketCap {
    const Face* baseFace = nullptr;
    const Face* toolCap = nullptr;
    Vector3 normal{0, 0, 1};
};

std::optional<PocketCap> findPocketCap(Bounds& bounds, const Brep& placed, const Shell& baseShell,
                                       const Shell& toolShell) {
    using namespace planar_contact_detail;
    for (const FaceId& baseId : baseShell.faces) {
        const Face& base = faceOf(placed, baseId);
        for (const FaceId& toolId : toolShell.faces) {
            chargeWork(bounds, 1);
            const Face& tool = faceOf(placed, toolId);
            const geometry::PlanarSurface* basePlane = planeOf(placed, base);
            const geometry::PlanarSurface* toolPlane = planeOf(placed, tool);
            if (basePlane == nullptr || toolPlane == nullptr) continue;
            const Vector3 nb = outwardNormal(*basePlane, base, baseShell);
            const Vector3 nt = outwardNormal(*toolPlane, tool, toolShell);
            if ((nb - nt).length() > 1e-12) continue;
            const geometry::AxisPlacement3& frame = basePlane->placement();
            if (std::abs(dot(toolPlane->placement().origin() - frame.origin(), nb)) > bounds.coplanarTolerance)
                continue;
            bounds.reason = "Pocket footprint is not certified contained";
            if (!footprintContained(bounds, placed, base, tool, nb, true, nullptr)) continue;
            if (!pocketContactClear(bounds, placed, baseShell, toolShell, base, tool, frame.origin(), nb,
                                    frame.xDirection(), frame.yDirection(), nullptr))
                continue;
            return PocketCap{&base, &tool, nb};
        }
    }
    return std::nullopt;
}

// The cap's outline becomes a hole of the base face, the tool's other faces
// turn inside out to line the pocket, and an annular cap leaves the base
// material inside its hole as an island face carrying the base holes there.
SolidUnionResult cutPocket(Bounds& bounds, const planar_contact_detail::PlacedOperands& placed,
                           const BrepValidationPolicy& policy, std::size_t baseIndex, const PocketCap& cap) {
    using namespace planar_contact_detail;
    const Brep& brep = *placed.brep;
    const Shell& baseShell = firstShellOf(brep, baseIndex);
    const Shell& toolShell = firstShellOf(brep, 1 - baseIndex);
    const Face& baseFace = *cap.baseFace;
    const Face& toolCap = *cap.toolCap;
    FaceBound capBound = *outerBound(bounds, brep, toolCap);
    capBound.role = FaceBoundRole::inner;
    std::optional<FaceBound> islandBound;
    for (const FaceBoundId& id : toolCap.bounds) {
        const FaceBound& bound = faceBoundOf(brep, id);
        if (bound.role != FaceBoundRole::inner) continue;
        islandBound = bound;
        islandBound->role = FaceBoundRole::outer;
        break;
    }
    BrepStorage storage = editableTablesOf(brep);
    if (baseShell.outward == toolShell.outward) {
        invertShellFaces(storage, toolShell);
        capBound.orientation = !capBound.orientation;
        if (islandBound) islandBound->orientation = !islandBound->orientation;
    }
    storageFaceBoundOf(storage, capBound.id) = capBound;
    if (islandBound) storageFaceBoundOf(storage, islandBound->id) = *islandBound;

    std::vector<FaceBoundId> movedHoles;
    if (islandBound) {
        if (const std::optional<geometry::CircularCurve> circle = circularHole(bounds, brep, toolCap, cap.normal)) {
            const geometry::AxisPlacement3& frame = planeOf(brep, baseFace)->placement();
            const geometry::Point3& centre = circle->placement().origin();
            for (const FaceBoundId& id : baseFace.bounds) {
                const FaceBound& hole = faceBoundOf(brep, id);
                if (hole.role != FaceBoundRole::inner) continue;
                const SupportBound x = loopSupportBound(bounds, brep, hole, centre, frame.xDirection());
                const SupportBound y = loopSupportBound(bounds, brep, hole, centre, frame.yDirection());
                const double reach = std::hypot(std::max(std::abs(x.lower), std::abs(x.upper)),
                                                std::max(std::abs(y.lower), std::abs(y.upper)));
                if (circle->radius() > reach + bounds.contactTolerance) movedHoles.push_back(id);
            }
        }
    }
    Face& base = storageFaceOf(storage, baseFace.id);
    base.bounds.push_back(capBound.id);
    std::erase_if(base.bounds, [&](const FaceBoundId& id) {
        return std::find(movedHoles.begin(), movedHoles.end(), id) != movedHoles.end();
    });
    if (islandBound) {
        Face& island = storageFaceOf(storage, toolCap.id);
        island.surface = baseFace.surface;
        island.sameSense = baseFace.sameSense;
        island.bounds = {islandBound->id};
        island.bounds.insert(island.bounds.end(), movedHoles.begin(), movedHoles.end());
    } else {
        std::erase_if(storage.faces, [&](const Face& face) { return face.id == toolCap.id; });
    }

    std::shared_ptr<const Brep> result = closeSingleShellBrep(bounds, std::move(storage), brep, baseIndex);
    const BrepValidationReport report = validateBrep(*result, policy);
    if (!report.valid)
        throw Failure("union_contact_validation", withDiagnostics("Planar pocket shell validation failed", report));
    std::vector<ResultFaceSource> sources = placed.faceSources;
    std::erase_if(sources, [&](const ResultFaceSource& s) { return s.resultFace == toolCap.id; });
    if (islandBound) {
        const std::size_t count = sources.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (sources[i].resultFace != baseFace.id) continue;
            ResultFaceSource inherited = sources[i];
            inherited.resultFace = toolCap.id;
            sources.push_back(inherited);
        }
    }
    return planar_contact_detail::readyResult(std::move(result), std::move(sources), "subtraction_ready",
                                              "Native planar contact pocket ready");
}

SolidUnionResult twoSolidPocket(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                                const std::function<bool()>& cancel) {
    using namespace planar_contact_detail;
    Bounds bounds(limits, cancel);
    bounds.curvedSupport = true;
    chargeWork(bounds, 1);
    Placement placement = placeSortedOperands(bounds, operands, idNamespace, policy, "Pocket face budget exceeded");
    if (placement.refusal == PlacementRefusal::notSingleShell)
        return failedSolidUnion("union_contact_unresolved", "A pocket requires single-shell solids");
    if (!placement.placed) return failedSolidUnion("union_contact_unresolved", "Pocket input validation failed");
    const PlacedOperands& placed = *placement.placed;
    const std::size_t baseIndex = placed.operands.front().identity == operands.front().identity ? 0 : 1;
    bounds.reason = "No coplanar pocket cap";
    const Brep& brep = *placed.brep;
    const Shell& baseShell = firstShellOf(brep, baseIndex);
    const Shell& toolShell = firstShellOf(brep, 1 - baseIndex);
    if (baseShell.role != ShellRole::outer || toolShell.role != ShellRole::outer)
        return failedSolidUnion("union_contact_unresolved", bounds.reason);
    if (const std::optional<PocketCap> cap = findPocketCap(bounds, brep, baseShell, toolShell))
        return cutPocket(bounds, placed, policy, baseIndex, *cap);
    SolidUnionResult rim = rimContactPocket(operands, idNamespace, policy, limits, cancel);
    if (contactResultIsFinal(rim)) return rim;
    return failedSolidUnion("union_contact_unresolved", bounds.reason);
}

}  // namespace

SolidUnionResult planarContactPocket(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                     BrepValidationPolicy policy, SolidUnionLimits limits,
                                     std::function<bool()> cancel) {
    if (planar_contact_detail::hasRepeatedOperandIdentity(operands))
        return failedSolidUnion("union_operand", "Repeated union operand identity");
    if (operands.size() > 2) {
        SolidUnionResult rim = planar_contact_detail::rimContactPocket(operands, idNamespace, policy, limits, cancel);
        if (planar_contact_detail::contactResultIsFinal(rim)) return rim;
    }
    if (operands.size() != 2)
        return failedSolidUnion("union_contact_unresolved", "A pocket requires a base and one tool");
    try {
        return twoSolidPocket(operands, idNamespace, policy, limits, cancel);
    } catch (const Failure& failure) {
        return failedSolidUnion(failure.code, failure.what());
    } catch (const NativeBodyCopyError& failure) {
        return failedSolidUnion(failure.code, failure.what());
    } catch (const std::exception& error) {
        return failedSolidUnion("union_contact_unresolved", error.what());
    }
}

}  // namespace morvi::topology
