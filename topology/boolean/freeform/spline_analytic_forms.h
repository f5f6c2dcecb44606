#pragma once

// Recognition of spline geometry that is exactly analytic: planar spline
// surfaces, rational ruled surfaces between two coaxial arcs (cylinders and
// cones), rational surfaces swept by an arc about an axis (spheres and tori),
// and rational quadratic curves made of arcs of one circle. Also the p-curves
// of edges on the recognised surfaces.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"
#include "geometry/surfaces/planar_surface.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
}  // namespace morvi::geometry

namespace morvi::topology::freeform_detail {

// The frame of a cylinder or cone: radius `radius` at `origin`, widening
// along `axis` at `semiAngle` (0 for a cylinder). Angles are measured from
// xDirection; the first angle of a face is the first one not below uLower.
struct AxialFrame {
    geometry::Point3 origin;
    geometry::Direction3 axis;
    geometry::Direction3 xDirection;
    geometry::Direction3 yDirection;
    double radius = 0.0;
    double semiAngle = 0.0;
    bool conical = false;
    double uLower = -1e-6;

    // The slant coordinate along the generating line.
    [[nodiscard]] double axialCoordinate(const geometry::Point3& p) const;
    [[nodiscard]] double angleOf(const geometry::Point3& p) const;
    // The outward normal of the cylinder or cone at p.
    [[nodiscard]] geometry::Vector3 normalAt(const geometry::Point3& p) const;
};

// One circle arc of a rational quadratic spline: centre, normal (the arc
// turns counter-clockwise about it), xDirection towards the start, radius
// and total swept angle.
struct ArcCircle {
    geometry::Point3 centre;
    geometry::Direction3 normal;
    geometry::Direction3 xDirection;
    double radius = 0.0;
    double angle = 0.0;
};

// Two coaxial arcs of equal angle bounding a rational ruled surface.
struct RuledArcs {
    geometry::Point3 centre;
    geometry::Direction3 normal;
    geometry::Direction3 xDirection;
    double firstRadius = 0.0;
    double angle = 0.0;
    double secondRadius = 0.0;
    // (second centre - first centre) . normal.
    double axialOffset = 0.0;
};

// A sphere (majorRadius 0) or torus swept by an arc about `axis`; angles
// about the axis are measured from xDirection (the sweep starts there), and
// tube angles are taken from vLower upward.
struct RevolvedArcFrame {
    geometry::Point3 centre;
    geometry::Direction3 axis;
    geometry::Direction3 xDirection;
    geometry::Direction3 yDirection;
    double majorRadius = 0.0;
    double minorRadius = 0.0;
    bool spherical = true;
    double uLower = -1e-6;
    double vLower = -1e-6;

    [[nodiscard]] double angleOf(const geometry::Point3& p) const;
    // The latitude (sphere) or tube angle (torus) of p.
    [[nodiscard]] double tubeAngleOf(const geometry::Point3& p) const;
    [[nodiscard]] geometry::Vector3 normalAt(const geometry::Point3& p) const;
};

[[nodiscard]] std::optional<geometry::PlanarSurface> planeOfSplineSurface(const geometry::AnalyticSurface& surface,
                                                                          double tolerance);
[[nodiscard]] std::optional<RuledArcs> ruledArcSurface(const geometry::AnalyticSurface& surface);
[[nodiscard]] std::optional<AxialFrame> axialFrameOf(const RuledArcs& arcs);
// A rational surface whose rows in one direction are coaxial arcs of equal
// angle and whose first row in the other direction is an arc in a plane
// through the axis.
[[nodiscard]] std::optional<RevolvedArcFrame> revolvedArcSurface(const geometry::AnalyticSurface& surface);

// Degree 2, an odd number of control points, clamped double interior knots,
// and every segment an arc of one circle; a full circle is not recognised.
[[nodiscard]] std::optional<ArcCircle> circularArcOfSpline(std::span<const geometry::Point3> points,
                                                           std::span<const double> weights,
                                                           std::span<const double> knots, std::uint32_t degree);
// circularArcOfSpline of a rational B-spline curve; none for other kinds.
[[nodiscard]] std::optional<ArcCircle> circleOfEdgeCurve(const geometry::AnalyticCurve& curve);

[[nodiscard]] geometry::ParameterPoint2 planeCoordinates(const geometry::PlanarSurface& plane,
                                                         const geometry::Point3& point);
// The points in plane coordinates when each lies within tolerance / 128 of it.
[[nodiscard]] std::optional<std::vector<geometry::ParameterPoint2>> projectControlPoints(
    const geometry::PlanarSurface& plane, double tolerance, std::span<const geometry::Point3> points);

// The curve in the plane's (u, v) over its own parameter; none when it does
// not lie in the plane or is not a line, circle or spline.
[[nodiscard]] std::optional<geometry::ParametricCurve> planePCurve(const geometry::AnalyticCurve& curve,
                                                                   const geometry::PlanarSurface& plane,
                                                                   double tolerance);
// A ruling line or a coaxial circle as a (u, v) line of the frame's surface.
[[nodiscard]] std::optional<geometry::ParametricCurve> axialPCurve(const geometry::AnalyticCurve& curve,
                                                                   const AxialFrame& frame, double tolerance);
// A coaxial circle or a meridian circle as a (u, v) line of the sphere or
// torus.
[[nodiscard]] std::optional<geometry::ParametricCurve> revolvedPCurve(const geometry::AnalyticCurve& curve,
                                                                      const RevolvedArcFrame& frame, double tolerance);

}  // namespace morvi::topology::freeform_detail
