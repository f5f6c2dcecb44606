#pragma once

// Faces that touch on a common plane are compared in parameter space: these
// bring a p-curve of one plane into another plane's parameters, and a spline
// edge of a near-planar face into a plane's parameters. Both map control
// data, so a curve keeps its kind and parameterisation (a parameter t on the
// result is t on the input); for parallel planes the map is exact.

namespace morvi::geometry {
class AnalyticCurve;
class ParametricCurve;
class PlanarSurface;
struct ParameterPoint2;
}  // namespace morvi::geometry

namespace morvi::topology {

// (u, v) of `from`, through space, in the parameters of `to`.
[[nodiscard]] geometry::ParameterPoint2 planeToPlanePoint(const geometry::PlanarSurface& from,
                                                          const geometry::PlanarSurface& to,
                                                          const geometry::ParameterPoint2& point);

// Charges no work. A transfer between planes that are not parallel can fail
// with the rebuilt curve's std::invalid_argument.
[[nodiscard]] geometry::ParametricCurve transferPlanarPCurve(const geometry::ParametricCurve& curve,
                                                             const geometry::PlanarSurface& from,
                                                             const geometry::PlanarSurface& to);

namespace planar_contact_detail {

class Bounds;

// The same, charging one unit before each control point of a spline kind.
[[nodiscard]] geometry::ParametricCurve transferPlanarPCurve(Bounds& bounds, const geometry::ParametricCurve& curve,
                                                             const geometry::PlanarSurface& from,
                                                             const geometry::PlanarSurface& to);

// The orthogonal projection of a B-spline or rational B-spline edge curve
// into the plane's parameters, one unit per control point; other kinds throw
// ("planar_contact_curve_unsupported", "Near-planar contact edge needs a
// native spline projection").
[[nodiscard]] geometry::ParametricCurve projectSplineEdgeToPlane(Bounds& bounds, const geometry::AnalyticCurve& curve,
                                                                 const geometry::PlanarSurface& plane);

}  // namespace planar_contact_detail

}  // namespace morvi::topology
