#include "topology/boolean/planar_contact/plane_curve_transfer.h"

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/planar_surface.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;

// The plane's coordinates of a point of space.
ParameterPoint2 planeCoordinatesOf(const geometry::PlanarSurface& plane, const geometry::Point3& point) {
    const geometry::Vector3 d = point - plane.placement().origin();
    return ParameterPoint2(geometry::dot(d, plane.placement().xDirection()),
                           geometry::dot(d, plane.placement().yDirection()));
}

ParameterVector2 mappedAxis(const std::function<ParameterPoint2(const ParameterPoint2&)>& map,
                            const ParameterPoint2& base, const ParameterPoint2& mappedBase,
                            const ParameterVector2& axis) {
    return geometry::difference2d(map(base + axis), mappedBase);
}

std::vector<ParameterPoint2> mappedPoints(const std::vector<ParameterPoint2>& points,
                                          const std::function<ParameterPoint2(const ParameterPoint2&)>& map,
                                          const std::function<void()>& charge) {
    std::vector<ParameterPoint2> out;
    out.reserve(points.size());
    for (const ParameterPoint2& p : points) {
        charge();
        out.push_back(map(p));
    }
    return out;
}

// Rebuilds the curve through `map`, calling `charge` before each spline
// control point is mapped.
geometry::ParametricCurve mappedParametricCurve(const geometry::ParametricCurve& curve,
                                                const std::function<ParameterPoint2(const ParameterPoint2&)>& map,
                                                const std::function<void()>& charge) {
    return std::visit(
        [&](const auto& kind) -> geometry::ParametricCurve {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::ParameterLine>) {
                const ParameterPoint2 origin = map(kind.origin());
                return geometry::ParameterLine(origin, mappedAxis(map, kind.origin(), origin, kind.direction()),
                                               kind.domain());
            } else if constexpr (std::is_same_v<Kind, geometry::ParameterBSplineCurve>) {
                return geometry::ParameterBSplineCurve(kind.degree(), mappedPoints(kind.controlPoints(), map, charge),
                                                       kind.knotValues(), kind.multiplicities(), kind.closed(),
                                                       kind.periodic());
            } else if constexpr (std::is_same_v<Kind, geometry::ParameterRationalBSplineCurve>) {
                const geometry::ParameterBSplineCurve& base = kind.numerator();
                return geometry::ParameterRationalBSplineCurve(
                    base.degree(), mappedPoints(kind.controlPoints(), map, charge), base.knotValues(),
                    base.multiplicities(), kind.weights(), base.closed(), base.periodic());
            } else {
                const ParameterPoint2 centre = map(kind.centre());
                return Kind(centre, mappedAxis(map, kind.centre(), centre, kind.xAxis()),
                            mappedAxis(map, kind.centre(), centre, kind.yAxis()), kind.domain());
            }
        },
        curve.value());
}

std::function<ParameterPoint2(const ParameterPoint2&)> planeToPlaneMap(const geometry::PlanarSurface& from,
                                                                       const geometry::PlanarSurface& to) {
    return [&from, &to](const ParameterPoint2& p) { return planeToPlanePoint(from, to, p); };
}

}  // namespace

ParameterPoint2 planeToPlanePoint(const geometry::PlanarSurface& from, const geometry::PlanarSurface& to,
                                  const ParameterPoint2& point) {
    return planeCoordinatesOf(to, from.point(point.u, point.v));
}

geometry::ParametricCurve transferPlanarPCurve(const geometry::ParametricCurve& curve,
                                               const geometry::PlanarSurface& from, const geometry::PlanarSurface& to) {
    return mappedParametricCurve(curve, planeToPlaneMap(from, to), [] {});
}

namespace planar_contact_detail {

geometry::ParametricCurve transferPlanarPCurve(Bounds& bounds, const geometry::ParametricCurve& curve,
                                               const geometry::PlanarSurface& from, const geometry::PlanarSurface& to) {
    return mappedParametricCurve(curve, planeToPlaneMap(from, to), [&bounds] { chargeWork(bounds, 1); });
}

geometry::ParametricCurve projectSplineEdgeToPlane(Bounds& bounds, const geometry::AnalyticCurve& curve,
                                                   const geometry::PlanarSurface& plane) {
    auto project = [&](const std::vector<geometry::Point3>& points) {
        std::vector<ParameterPoint2> out;
        out.reserve(points.size());
        for (const geometry::Point3& p : points) {
            chargeWork(bounds, 1);
            out.push_back(planeCoordinatesOf(plane, p));
        }
        return out;
    };
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value())) {
        return geometry::ParameterBSplineCurve(spline->degree(), project(spline->controlPoints()), spline->knotValues(),
                                               spline->multiplicities(), spline->closed(), spline->periodic());
    }
    if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&curve.value())) {
        const geometry::BSplineCurve& base = rational->base();
        return geometry::ParameterRationalBSplineCurve(base.degree(), project(base.controlPoints()), base.knotValues(),
                                                       base.multiplicities(), rational->weights(), base.closed(),
                                                       base.periodic());
    }
    throw Failure("planar_contact_curve_unsupported", "Near-planar contact edge needs a native spline projection");
}

}  // namespace planar_contact_detail

}  // namespace morvi::topology
