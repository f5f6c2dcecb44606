#pragma once

// Closed-form answers about faces and lines: the surface parameters of a
// point, angles moved next to a reference or into a domain, surface
// derivatives at any angle, and where lines meet lines and planes.

#include <optional>

namespace morvi::geometry {
class AnalyticSurface;
class Point3;
class Vector3;
struct ParameterDomain;
struct ParameterPoint2;
struct SurfaceEvaluation;
}  // namespace morvi::geometry

namespace morvi::topology::edge_blend_detail {

// Angles of axially symmetric kinds in [0, 2 pi); spline kinds by
// projection. A plane or a null surface is refused.
[[nodiscard]] geometry::ParameterPoint2 closedFormParameters(const geometry::AnalyticSurface* surface,
                                                             const geometry::Point3& p);
// The same with the angles moved into the surface's domain where a whole
// number of turns does it.
[[nodiscard]] geometry::ParameterPoint2 closedFormParametersInDomain(const geometry::AnalyticSurface* surface,
                                                                     const geometry::Point3& p);

// x moved by whole turns towards the domain's middle when that brings it
// inside (1e-9 slack); otherwise x.
[[nodiscard]] double periodIntoDomain(double x, const geometry::ParameterDomain& domain);

// The turn of a within half a turn of reference (a difference of exactly pi
// stays).
[[nodiscard]] double unwrapAngleNear(double a, double reference);

// Periodic kinds at any angle; spline kinds at the parameters clamped into
// their domain. A plane or a null surface is refused.
[[nodiscard]] geometry::SurfaceEvaluation surfaceDerivativesAt(const geometry::AnalyticSurface* surface, double u,
                                                               double v);

// The midpoint of the closest points of two lines when they lie within the
// tolerance; none for parallel lines.
[[nodiscard]] std::optional<geometry::Point3> lineMeetingPoint(const geometry::Point3& p1, const geometry::Vector3& d1,
                                                               const geometry::Point3& p2, const geometry::Vector3& d2,
                                                               double tolerance);

// s where p0 + s d crosses the plane through q with unit normal n; none when
// the line runs parallel to it.
[[nodiscard]] std::optional<double> linePlaneParameter(const geometry::Point3& p0, const geometry::Vector3& d,
                                                       const geometry::Point3& q, const geometry::Vector3& n);

[[nodiscard]] bool isTorus(const geometry::AnalyticSurface* surface);

}  // namespace morvi::topology::edge_blend_detail
