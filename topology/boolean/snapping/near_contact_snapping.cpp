#include "topology/boolean/snapping/near_contact_snapping.h"

#include <cmath>
#include <optional>

#include "geometry/primitives/finite.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_placement.h"
#include "topology/brep/body_faces.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

namespace {

using geometry::Vector3;

struct SnapConstraint {
    Vector3 normal;
    double offset;
};

// The constraints of one direction, their offsets projected on its normal.
struct SnapGroup {
    Vector3 normal;
    double low;
    double high;
};

double crossLength(const Vector3& a, const Vector3& b) { return geometry::cross(a, b).length(); }

// Near-contacts of operand F with one earlier operand E: a plane of F near a
// parallel plane of E, an axis of F lying near a plane of E, a plane of F
// near an axis of E. Exact coincidences ask for nothing.
void collectSnapConstraints(const SnapFeatures& f, const SnapFeatures& e, double linear, double parallel,
                            std::vector<SnapConstraint>& constraints) {
    auto admit = [&](const Vector3& normal, double t, double sign) {
        if (t != 0.0 && std::abs(t) <= linear) constraints.push_back({normal, sign * t});
    };
    for (const SnapPlane& p : f.planes) {
        for (const SnapPlane& q : e.planes) {
            if (crossLength(q.normal, p.normal) > parallel) continue;
            admit(q.normal, geometry::checkedValue(geometry::dot(q.normal, p.origin - q.origin)), -1.0);
        }
    }
    for (const SnapAxis& a : f.axes) {
        for (const SnapPlane& q : e.planes) {
            if (std::abs(geometry::dot(q.normal, a.direction)) > parallel) continue;
            admit(q.normal, geometry::checkedValue(geometry::dot(q.normal, a.origin - q.origin)), -1.0);
        }
    }
    for (const SnapPlane& p : f.planes) {
        for (const SnapAxis& b : e.axes) {
            if (std::abs(geometry::dot(p.normal, b.direction)) > parallel) continue;
            admit(p.normal, geometry::checkedValue(geometry::dot(p.normal, b.origin - p.origin)), 1.0);
        }
    }
}

std::vector<SnapGroup> groupSnapConstraints(const std::vector<SnapConstraint>& constraints, double parallel) {
    std::vector<SnapGroup> groups;
    for (const SnapConstraint& c : constraints) {
        bool joined = false;
        for (SnapGroup& g : groups) {
            if (crossLength(c.normal, g.normal) > parallel) continue;
            const double projected = geometry::dot(c.normal, g.normal) * c.offset;
            g.low = std::min(g.low, projected);
            g.high = std::max(g.high, projected);
            joined = true;
            break;
        }
        if (!joined) groups.push_back({c.normal, c.offset, c.offset});
    }
    return groups;
}

// The translation meeting every consistent group, solved direction by
// direction against an orthonormal basis of the directions already met;
// nothing when a dependent direction asks for a different offset.
std::optional<Vector3> solveSnapGroups(const std::vector<SnapGroup>& groups, double linear) {
    const double spread = 0.001 * linear;
    Vector3 x(0, 0, 0);
    std::vector<Vector3> basis;
    for (const SnapGroup& g : groups) {
        if (g.high - g.low > spread) continue;
        const double target = (g.low + g.high) * 0.5 - geometry::dot(g.normal, x);
        Vector3 r = g.normal;
        for (const Vector3& b : basis) r = r - b * geometry::dot(r, b);
        const double length = r.length();
        if (length <= 1e-6) {
            if (std::abs(target) > spread) return std::nullopt;
            continue;
        }
        x = x + r * (target / geometry::dot(g.normal, r));
        basis.push_back(r / length);
    }
    return x;
}

}  // namespace

SnapFeatures collectSnapFeatures(const SolidUnionOperand& operand, const Vector3& shift) {
    SnapFeatures features;
    const Brep* brep = operand.brep.get();
    const Body* body = brep != nullptr ? brep->findBody(operand.body) : nullptr;
    if (body == nullptr) return features;
    for (const Face* face : bodyFaces(*brep, *body)) {
        const geometry::AnalyticSurface* surface = brep->findSurface(face->surface);
        if (surface == nullptr) continue;
        const geometry::AxisPlacement3* frame = geometry::surfacePlacement(*surface);
        if (frame == nullptr) continue;
        const geometry::Point3 origin = operand.placement.applyToPoint(frame->origin()) + shift;
        const Vector3 axis = operand.placement.applyToVector(frame->axis());
        if (surface->kind() == geometry::SurfaceKind::planar) {
            features.planes.push_back({origin, axis});
        } else {
            features.axes.push_back({origin, axis});
        }
    }
    return features;
}

std::vector<PlanarContactSnap> snapNearPlanarContacts(std::span<const SolidUnionOperand> operands,
                                                      const BrepValidationPolicy& policy) {
    const double linear = policy.tolerance.linear;
    const double parallel = std::sin(policy.tolerance.angular);
    const double snapBound = 1.7320508075688772 * linear;
    std::vector<PlanarContactSnap> snaps;
    std::vector<SnapFeatures> placed;
    placed.reserve(operands.size());
    for (std::size_t i = 0; i < operands.size(); ++i) {
        SnapFeatures features = collectSnapFeatures(operands[i], Vector3(0, 0, 0));
        std::vector<SnapConstraint> constraints;
        for (const SnapFeatures& earlier : placed)
            collectSnapConstraints(features, earlier, linear, parallel, constraints);
        std::optional<Vector3> x;
        if (!constraints.empty()) x = solveSnapGroups(groupSnapConstraints(constraints, parallel), linear);
        const double length = x ? x->length() : 0.0;
        if (x && length > 0.0 && length <= snapBound) {
            snaps.push_back({i, *x, constraints.size()});
            features = collectSnapFeatures(operands[i], *x);
        }
        placed.push_back(std::move(features));
    }
    return snaps;
}

}  // namespace morvi::topology
