#include "topology/boolean/planar_contact/plane_edge_contact.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "topology/boolean/planar_contact/contact_service_charge.h"
#include "topology/boolean/planar_contact/contact_support_bounds.h"
#include "topology/brep/brep.h"
#include "topology/trims/face_trim_resolution.h"

namespace morvi::topology {

namespace {

using namespace planar_contact_detail;

// Thrown inside the test for every "nothing" answer.
struct NoPlaneEdgeContact {};

// Where the curved face meets the plane in its trims' u (lying cylinder) or
// v (standing cylinder or cone) coordinate.
struct ContactLine {
    bool useU = false;
    bool lowEndOnPlane = false;
    double value = 0.0;
    double slack = 0.0;
    int side = 0;
};

class PlaneEdgeContactTest {
public:
    PlaneEdgeContactTest(const Brep& a, const FaceId& planeFace, const Brep& b, const FaceId& face,
                         BrepValidationPolicy policy, SolidUnionLimits limits, std::function<bool()> cancel)
        : a_(a),
          planeFace_(planeFace),
          b_(b),
          face_(face),
          policy_(std::move(policy)),
          bounds_(limits, std::move(cancel)),
          charge_(bounds_) {}

    std::optional<PlaneEdgeContact> run() {
        try {
            return test();
        } catch (const NoPlaneEdgeContact&) {
        } catch (const std::exception&) {}
        return std::nullopt;
    }

private:
    [[nodiscard]] double tolerance() const { return policy_.tolerance.linear; }
    [[nodiscard]] double touch() const { return tolerance() / 128; }
    [[nodiscard]] double height(const geometry::Point3& p) const { return geometry::dot(normal_, p - origin_); }

    std::optional<PlaneEdgeContact> test() {
        chargeWork(bounds_, 1);
        policy_.tolerance.validate();
        const Face* p = a_.findFace(planeFace_);
        const Face* q = b_.findFace(face_);
        if (p == nullptr || q == nullptr) return std::nullopt;
        const geometry::AnalyticSurface* planeSurface = a_.findSurface(p->surface);
        const auto* plane =
            planeSurface != nullptr ? std::get_if<geometry::PlanarSurface>(&planeSurface->value()) : nullptr;
        if (plane == nullptr) return std::nullopt;
        normal_ = plane->placement().axis();
        origin_ = plane->placement().origin();
        const geometry::AnalyticSurface* surface = b_.findSurface(q->surface);
        if (surface == nullptr) return std::nullopt;
        if (const auto* other = std::get_if<geometry::PlanarSurface>(&surface->value())) return planarFace(*q, *other);
        return curvedFace(*surface);
    }

    std::optional<PlaneEdgeContact> planarFace(const Face& q, const geometry::PlanarSurface& other) {
        if (geometry::cross(normal_, other.placement().axis()).length() <= policy_.tolerance.angular)
            return std::nullopt;
        PlaneEdgeContact contact;
        for (const FaceBoundId& boundId : q.bounds) {
            for (const EdgeUseId& useId : loopOf(b_, faceBoundOf(b_, boundId).loop).edgeUses) {
                chargeWork(bounds_, 1);
                const Edge& edge = edgeOf(b_, edgeUseOf(b_, useId).edge);
                const SupportBound along = curveSupportBound(bounds_, curveOf(b_, edge.curve), origin_, normal_);
                if (std::max(std::abs(along.lower), std::abs(along.upper)) > touch()) continue;
                if ((positionOf(b_, edge.end) - positionOf(b_, edge.start)).length() <= tolerance()) continue;
                if (std::find(contact.contactEdges.begin(), contact.contactEdges.end(), edge.id) ==
                    contact.contactEdges.end())
                    contact.contactEdges.push_back(edge.id);
            }
        }
        const SupportBound faceHeights = faceSupportBound(bounds_, b_, q, origin_, normal_);
        if (faceHeights.lower >= -touch() && faceHeights.upper > tolerance()) {
            contact.side = 1;
        } else if (faceHeights.upper <= touch() && faceHeights.lower < -tolerance()) {
            contact.side = -1;
        } else {
            return std::nullopt;
        }
        if (contact.contactEdges.empty()) return std::nullopt;
        return contact;
    }

    NativeFaceTrims faceTrims() {
        const std::uint64_t limit = bounds_.limits.maxWork;
        const std::uint64_t used = bounds_.workUsed();
        NativeFaceTrims trims = resolveNativeFaceTrims(b_, face_, bounds_.limits.maxCells, charge_.callback(),
                                                       used < limit ? limit - used : 0, touch(), 0.0, 0.0);
        charge_.rethrowStop();
        if (!trims.ready()) throw NoPlaneEdgeContact{};
        return trims;
    }

    // The smallest lower and largest upper coordinate over every trim curve.
    static std::pair<double, double> trimRange(const NativeFaceTrims& trims, bool useU) {
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        for (const geometry::NativeTrimLoop& loop : trims.loops) {
            for (const geometry::NativeTrimOccurrence& o : loop.occurrences) {
                const geometry::SurfaceParameterDomain box = geometry::parameterBounds(o.curve, {o.lower, o.upper});
                const geometry::ParameterDomain& w = useU ? box.u : box.v;
                low = std::min(low, w.lower);
                high = std::max(high, w.upper);
            }
        }
        return {low, high};
    }

    // Which end of the coordinate range lies on the plane, and the side the
    // other end leaves it to.
    ContactLine contactLineFrom(double d0, double d1, double low, double high, bool useU, double slack) const {
        const bool e0 = std::abs(d0) <= touch();
        const bool e1 = std::abs(d1) <= touch();
        if (e0 == e1) throw NoPlaneEdgeContact{};
        const double other = e0 ? d1 : d0;
        if (tolerance() >= std::abs(other)) throw NoPlaneEdgeContact{};
        return {useU, e0, e0 ? low : high, slack, other > 0 ? 1 : -1};
    }

    std::optional<PlaneEdgeContact> curvedFace(const geometry::AnalyticSurface& surface) {
        const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value());
        const auto* cone = std::get_if<geometry::ConicalSurface>(&surface.value());
        if (cylinder == nullptr && cone == nullptr) return std::nullopt;
        const geometry::AxisPlacement3& frame = cylinder != nullptr ? cylinder->placement() : cone->placement();
        const double k0 = cylinder != nullptr ? 1.0 : std::cos(cone->semiAngle());
        const double s = geometry::dot(frame.axis(), normal_);
        const double d = height(frame.origin());
        const bool axisOnPlane = std::abs(d) <= touch();
        const bool lying = cylinder != nullptr && geometry::geometryRevisionAtLeast(18) &&
                           std::abs(s) <= policy_.tolerance.angular &&
                           (axisOnPlane || geometry::geometryRevisionAtLeast(21));
        ContactLine line;
        if (lying) {
            const NativeFaceTrims trims = faceTrims();
            const auto [umin, umax] = trimRange(trims, true);
            if (!(umax > umin) || umax - umin >= 3.141592652589793) return std::nullopt;
            if (!axisOnPlane) requirePlaneMissesFace(*cylinder, d, umin, umax);
            const double d0 = height(cylinder->evaluatePeriodic(umin, 0).point);
            const double d1 = height(cylinder->evaluatePeriodic(umax, 0).point);
            const double y = std::abs(d0) <= touch() ? umin : umax;
            line = contactLineFrom(d0, d1, umin, umax, true, std::max(std::abs(y), 1.0) * 1e-12);
            return contactFromTrims(trims, line);
        }
        if (std::abs(std::abs(s) - 1) > policy_.tolerance.angular) return std::nullopt;
        const NativeFaceTrims trims = faceTrims();
        const auto [vmin, vmax] = trimRange(trims, false);
        if (!(vmax > vmin)) return std::nullopt;
        const double k = k0 * s;
        line = contactLineFrom(k * vmin + d, k * vmax + d, vmin, vmax, false, std::max(vmax - vmin, 1.0) * 1e-12);
        return contactFromTrims(trims, line);
    }

    // A cylinder lying off the plane meets it along two rulings; the face must
    // not reach across either.
    void requirePlaneMissesFace(const geometry::CylindricalSurface& cylinder, double d, double umin,
                                double umax) const {
        const double r = cylinder.radius();
        const double hx = r * geometry::dot(cylinder.placement().xDirection(), normal_);
        const double hy = r * geometry::dot(cylinder.placement().yDirection(), normal_);
        const double h = std::hypot(hx, hy);
        if (!(h > tolerance()) || std::abs(d) >= h) throw NoPlaneEdgeContact{};
        const double phi = std::atan2(hy, hx);
        const double alpha = std::acos(-d / h);
        const double margin = touch() / r;
        for (const double theta : {phi + alpha, phi - alpha}) {
            for (int i = -2; i <= 2; ++i) {
                const double angle = theta + 2 * std::numbers::pi * i;
                if (umin + margin < angle && angle < umax - margin) throw NoPlaneEdgeContact{};
            }
        }
    }

    std::optional<PlaneEdgeContact> contactFromTrims(const NativeFaceTrims& trims, const ContactLine& line) {
        PlaneEdgeContact contact{line.side, {}};
        std::set<VertexId> contactVertices;
        std::vector<EdgeId> touching;
        const double y = line.value;
        const double z = line.slack;
        for (const geometry::NativeTrimLoop& loop : trims.loops) {
            for (const geometry::NativeTrimOccurrence& o : loop.occurrences) {
                chargeWork(bounds_, 1);
                const NativeTrimOccurrenceSource* source = nullptr;
                for (const NativeTrimOccurrenceSource& candidate : trims.sources) {
                    if (candidate.index == o.index) {
                        source = &candidate;
                        break;
                    }
                }
                if (source == nullptr) return std::nullopt;
                if (!source->edge.isValid()) {
                    if (source->vertex) continue;
                    return std::nullopt;
                }
                const geometry::SurfaceParameterDomain box = geometry::parameterBounds(o.curve, {o.lower, o.upper});
                const geometry::ParameterDomain& w = line.useU ? box.u : box.v;
                const bool whole = line.lowEndOnPlane ? w.upper <= y + z : w.lower >= y - z;
                if (whole) {
                    if (std::find(contact.contactEdges.begin(), contact.contactEdges.end(), source->edge) ==
                        contact.contactEdges.end())
                        contact.contactEdges.push_back(source->edge);
                    const Edge& edge = edgeOf(b_, source->edge);
                    contactVertices.insert(edge.start);
                    contactVertices.insert(edge.end);
                    continue;
                }
                const bool reaches = line.lowEndOnPlane ? w.lower <= y + z : w.upper >= y - z;
                if (!reaches) continue;
                if (!std::holds_alternative<geometry::ParameterLine>(o.curve.value())) return std::nullopt;
                const geometry::ParameterPoint2 p0 = o.curve.evaluate(o.lower).point;
                const geometry::ParameterPoint2 p1 = o.curve.evaluate(o.upper).point;
                const double w0 = std::abs((line.useU ? p0.u : p0.v) - y);
                const double w1 = std::abs((line.useU ? p1.u : p1.v) - y);
                if (!((w0 <= z && w1 > z) || (w1 <= z && w0 > z))) return std::nullopt;
                touching.push_back(source->edge);
            }
        }
        for (const EdgeId& edgeId : touching) {
            const Edge& edge = edgeOf(b_, edgeId);
            for (const VertexId& vertex : {edge.start, edge.end}) {
                if (std::abs(height(positionOf(b_, vertex))) <= touch() && !contactVertices.contains(vertex))
                    return std::nullopt;
            }
        }
        if (contact.contactEdges.empty()) return std::nullopt;
        return contact;
    }

    const Brep& a_;
    FaceId planeFace_;
    const Brep& b_;
    FaceId face_;
    BrepValidationPolicy policy_;
    Bounds bounds_;
    TrimServiceCharge charge_;
    geometry::Vector3 normal_{0, 0, 1};
    geometry::Point3 origin_{0, 0, 0};
};

}  // namespace

std::optional<PlaneEdgeContact> planeEdgeContact(const Brep& a, const FaceId& planeFace, const Brep& b,
                                                 const FaceId& face, BrepValidationPolicy policy,
                                                 SolidUnionLimits limits, std::function<bool()> cancel) {
    PlaneEdgeContactTest test(a, planeFace, b, face, std::move(policy), limits, std::move(cancel));
    return test.run();
}

}  // namespace morvi::topology
