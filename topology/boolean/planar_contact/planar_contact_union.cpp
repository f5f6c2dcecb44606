#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/planar_contact/contact_clearance.h"
#include "topology/boolean/planar_contact/footprint_containment.h"
#include "topology/boolean/planar_contact/planar_contact_engines.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/boolean/planar_contact/rim_contact_engines.h"
#include "topology/brep/brep.h"
#include "topology/copy/native_body_copy.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

using geometry::Vector3;
using planar_contact_detail::Bounds;
using planar_contact_detail::Failure;

// The container face of one body and the footprint face of the other that
// rests on it.
struct UnionContact {
    std::size_t containerBody = 0;
    const Face* container = nullptr;
    const Face* footprint = nullptr;
};

std::optional<UnionContact> findUnionContact(Bounds& bounds, const Brep& placed) {
    using namespace planar_contact_detail;
    for (std::size_t i = 0; i < 2; ++i) {
        const Shell& s1 = firstShellOf(placed, i);
        const Shell& s2 = firstShellOf(placed, 1 - i);
        if (s1.role != ShellRole::outer || s2.role != ShellRole::outer) continue;
        for (const FaceId& containerId : s1.faces) {
            const Face& f1 = faceOf(placed, containerId);
            for (const FaceId& footprintId : s2.faces) {
                chargeWork(bounds, 1);
                const Face& f2 = faceOf(placed, footprintId);
                const geometry::PlanarSurface* p1 = planeOf(placed, f1);
                const geometry::PlanarSurface* p2 = planeOf(placed, f2);
                if (p1 == nullptr || p2 == nullptr) continue;
                const Vector3 nc = outwardNormal(*p1, f1, s1);
                const Vector3 nf = outwardNormal(*p2, f2, s2);
                if ((nc + nf).length() > 1e-12) continue;
                const geometry::AxisPlacement3& frame = p1->placement();
                if (std::abs(dot(p2->placement().origin() - frame.origin(), nc)) > bounds.coplanarTolerance) continue;
                bounds.reason = "Contact footprint is not certified contained";
                if (!footprintContained(bounds, placed, f1, f2, nc, false, nullptr)) continue;
                bounds.reason = "Tool contact separation is unresolved";
                if (!unionContactClear(bounds, placed, s1, s2, f2, frame.origin(), nc, frame.xDirection(),
                                       frame.yDirection()))
                    continue;
                return UnionContact{i, &f1, &f2};
            }
        }
    }
    return std::nullopt;
}

// The footprint's outline becomes a hole of the container face, the
// footprint face goes, and the two shells become one.
SolidUnionResult joinAtContact(Bounds& bounds, const planar_contact_detail::PlacedOperands& placed,
                               const BrepValidationPolicy& policy, const UnionContact& contact) {
    using namespace planar_contact_detail;
    const Brep& brep = *placed.brep;
    const Shell& s1 = firstShellOf(brep, contact.containerBody);
    const Shell& s2 = firstShellOf(brep, 1 - contact.containerBody);
    const Face& footprint = *contact.footprint;
    FaceBound hole = faceBoundOf(brep, footprint.bounds.front());
    hole.role = FaceBoundRole::inner;
    BrepStorage storage = editableTablesOf(brep);
    if (s1.outward != s2.outward) {
        invertShellFaces(storage, s2);
        hole.orientation = !hole.orientation;
    }
    storageFaceBoundOf(storage, hole.id) = hole;
    storageFaceOf(storage, contact.container->id).bounds.push_back(hole.id);
    std::erase_if(storage.faces, [&](const Face& face) { return face.id == footprint.id; });
    std::shared_ptr<const Brep> result = closeSingleShellBrep(bounds, std::move(storage), brep, contact.containerBody);
    const BrepValidationReport report = validateBrep(*result, policy);
    if (!report.valid)
        throw Failure("union_contact_validation", withDiagnostics("Planar contact shell validation failed", report));
    std::vector<ResultFaceSource> sources = placed.faceSources;
    std::erase_if(sources, [&](const ResultFaceSource& s) { return s.resultFace == footprint.id; });
    return readyResult(std::move(result), std::move(sources), "union_ready", "Native planar contact union ready");
}

SolidUnionResult twoSolidUnion(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                               const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                               const std::function<bool()>& cancel, bool curvedContact) {
    using namespace planar_contact_detail;
    Bounds bounds(limits, cancel);
    bounds.curvedSupport = curvedContact;
    chargeWork(bounds, 1);
    Placement placement = placeSortedOperands(bounds, operands, idNamespace, policy, "Contact face budget exceeded");
    if (placement.refusal == PlacementRefusal::notSingleShell)
        return failedSolidUnion("union_contact_unresolved", "Contact requires single-shell solids");
    if (!placement.placed) return failedSolidUnion("union_contact_unresolved", "Contact input validation failed");
    if (const std::optional<UnionContact> contact = findUnionContact(bounds, *placement.placed->brep))
        return joinAtContact(bounds, *placement.placed, policy, *contact);
    if (curvedContact) {
        SolidUnionResult rim = rimContactUnion(operands, idNamespace, policy, limits, cancel);
        if (contactResultIsFinal(rim)) return rim;
    }
    return failedSolidUnion("union_contact_unresolved", bounds.reason);
}

}  // namespace

SolidUnionResult planarContactUnion(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                    BrepValidationPolicy policy, SolidUnionLimits limits, std::function<bool()> cancel,
                                    bool curvedContact) {
    if (planar_contact_detail::hasRepeatedOperandIdentity(operands))
        return failedSolidUnion("union_operand", "Repeated union operand identity");
    if (operands.size() > 2 && curvedContact) {
        SolidUnionResult rim = planar_contact_detail::rimContactUnion(operands, idNamespace, policy, limits, cancel);
        if (planar_contact_detail::contactResultIsFinal(rim)) return rim;
    }
    if (operands.size() != 2)
        return failedSolidUnion("union_contact_unresolved", "Planar contact requires two operands");
    try {
        return twoSolidUnion(operands, idNamespace, policy, limits, cancel, curvedContact);
    } catch (const Failure& failure) {
        return failedSolidUnion(failure.code, failure.what());
    } catch (const NativeBodyCopyError& failure) {
        return failedSolidUnion(failure.code, failure.what());
    } catch (const std::exception& error) {
        return failedSolidUnion("union_contact_unresolved", error.what());
    }
}

}  // namespace morvi::topology
