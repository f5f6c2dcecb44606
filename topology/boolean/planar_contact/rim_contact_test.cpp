#include "topology/boolean/planar_contact/rim_contact_test.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/planar_contact/hole_matching.h"
#include "topology/boolean/planar_contact/planar_contact_engines.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/brep/brep.h"

namespace morvi::topology::planar_contact_detail {

namespace {

using geometry::Vector3;

// Each operand has a holed planar face coplanar with one of the candidate's,
// facing it (union) or facing the same way (subtraction).
bool planesMeetEveryOther(const std::vector<std::vector<PlacedPlane>>& planes, std::size_t r, bool subtract,
                          double linearTolerance) {
    const double s = subtract ? -1.0 : 1.0;
    for (std::size_t j = 0; j < planes.size(); ++j) {
        if (j == r) continue;
        bool meets = false;
        for (const PlacedPlane& p : planes[r]) {
            for (const PlacedPlane& q : planes[j]) {
                meets = (p.normal + q.normal * s).length() <= 1e-9 &&
                        std::abs(dot(q.origin - p.origin, p.normal)) <= linearTolerance;
                if (meets) break;
            }
            if (meets) break;
        }
        if (!meets) return false;
    }
    return true;
}

// A face pair of the two shells, coplanar and turned as the operation asks,
// whose tool face's holes all coincide with holes of the target face.
bool rimPairFound(Bounds& bounds, const Brep& placed, const Shell& v, const Shell& w, bool subtract,
                  std::set<FaceBoundId>& matched) {
    for (const FaceId& jId : v.faces) {
        const Face& j = faceOf(placed, jId);
        for (const FaceId& kId : w.faces) {
            chargeWork(bounds, 1);
            if (w.role != ShellRole::outer) return false;
            const Face& k = faceOf(placed, kId);
            const geometry::PlanarSurface* pj = planeOf(placed, j);
            const geometry::PlanarSurface* pk = planeOf(placed, k);
            if (pj == nullptr || pk == nullptr) continue;
            const Vector3 nj = outwardNormal(*pj, j, v);
            const Vector3 nk = outwardNormal(*pk, k, w);
            if ((subtract ? nj - nk : nj + nk).length() > 1e-12) continue;
            if (std::abs(dot(pk->placement().origin() - pj->placement().origin(), nj)) > bounds.coplanarTolerance)
                continue;
            std::set<FaceBoundId> pairMatched;
            const std::optional<std::vector<HoleMatch>> holes =
                pairInnerBounds(bounds, placed, k, j, matched, pairMatched);
            if (!holes || holes->empty()) continue;
            matched.insert(pairMatched.begin(), pairMatched.end());
            return true;
        }
    }
    return false;
}

bool testCoplanarRimContact(std::span<const SolidUnionOperand> operands, bool subtract, std::uint64_t idNamespace,
                            const BrepValidationPolicy& policy, const SolidUnionLimits& limits) {
    if (operands.size() < 2 || operands.size() > limits.maxOperands) return false;
    std::vector<std::vector<PlacedPlane>> planes;
    for (const SolidUnionOperand& operand : operands) {
        const Body* body = operand.brep != nullptr ? operand.brep->findBody(operand.body) : nullptr;
        if (body == nullptr || body->shells.size() != 1) return false;
        planes.push_back(holedPlanarFacePlanes(operand));
        if (planes.back().empty()) return false;
    }
    std::set<IdentityWords> candidates;
    for (std::size_t r = 0; r < (subtract ? 1 : operands.size()); ++r)
        if (planesMeetEveryOther(planes, r, subtract, policy.tolerance.linear)) candidates.insert(operands[r].identity);
    if (candidates.empty()) return false;

    Bounds bounds(limits, {});
    bounds.curvedSupport = true;
    bounds.refinedCylinderHeights = true;
    chargeWork(bounds, 1);
    const std::optional<PlacedOperands> placed = placeOperands(bounds, operands, idNamespace, policy, limits);
    if (!placed) return false;
    const Brep& brep = *placed->brep;
    for (std::size_t k = 0; k < brep.storage.bodies.size(); ++k) {
        if (candidates.count(placed->operands[k].identity) == 0) continue;
        const Shell& v = firstShellOf(brep, k);
        if (v.role != ShellRole::outer) continue;
        std::set<FaceBoundId> matched;
        bool everyOther = true;
        for (std::size_t i = 0; i < brep.storage.bodies.size() && everyOther; ++i)
            everyOther = i == k || rimPairFound(bounds, brep, v, firstShellOf(brep, i), subtract, matched);
        if (everyOther) return true;
    }
    return false;
}

}  // namespace

std::vector<PlacedPlane> holedPlanarFacePlanes(const SolidUnionOperand& operand) {
    std::vector<PlacedPlane> planes;
    const Brep& brep = *operand.brep;
    const Shell& shell = *brep.findShell(brep.findBody(operand.body)->shells.front());
    for (const FaceId& faceId : shell.faces) {
        const Face& face = faceOf(brep, faceId);
        const geometry::PlanarSurface* plane = planeOf(brep, face);
        if (plane == nullptr) continue;
        const bool holed = std::any_of(face.bounds.begin(), face.bounds.end(), [&](const FaceBoundId& id) {
            return faceBoundOf(brep, id).role == FaceBoundRole::inner;
        });
        if (!holed) continue;
        const Vector3 n = operand.placement.applyToVector(plane->placement().axis());
        const Vector3 unit = n / n.length();
        planes.push_back({operand.placement.applyToPoint(plane->placement().origin()),
                          face.sameSense == shell.outward ? unit : -unit});
    }
    return planes;
}

bool hasCoplanarRimContact(std::span<const SolidUnionOperand> operands, bool subtract, std::uint64_t idNamespace,
                           const BrepValidationPolicy& policy, const SolidUnionLimits& limits) {
    try {
        return testCoplanarRimContact(operands, subtract, idNamespace, policy, limits);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace morvi::topology::planar_contact_detail

namespace morvi::topology {

bool planarContactRimApplies(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                             std::uint64_t idNamespace, BrepValidationPolicy policy, SolidUnionLimits limits) {
    if (operation == SolidBooleanOperation::intersect) return false;
    return planar_contact_detail::hasCoplanarRimContact(operands, operation == SolidBooleanOperation::subtract,
                                                        idNamespace, policy, limits);
}

}  // namespace morvi::topology
