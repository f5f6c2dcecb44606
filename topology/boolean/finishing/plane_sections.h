#pragma once

// The exact section of a plane by a second plane or by a surface with an
// axis of symmetry near a given edge, and the small measures the edge refit
// of Boolean results checks its new curves with.

#include <cstdint>
#include <optional>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class PlanarSurface;
}  // namespace morvi::geometry

namespace morvi::topology {

// A straight line (kind 0: a point of it and its unit direction) or a circle
// (kind 1: its centre, unit normal and radius).
struct PlaneSection {
    std::uint8_t kind = 0;
    geometry::Point3 point{0, 0, 0};
    geometry::Vector3 direction{0, 0, 1};
    double radius = 0.0;
};

inline constexpr std::uint8_t planeSectionLine = 0;
inline constexpr std::uint8_t planeSectionCircle = 1;

// The plane cut by a cylinder, cone, sphere, torus or surface of revolution
// near the edge from `start` to `end`; empty for any other surface and where
// the section is not a line or circle the edge can lie on.
[[nodiscard]] std::optional<PlaneSection> planeAxialSection(const geometry::PlanarSurface& plane,
                                                            const geometry::AnalyticSurface& other,
                                                            const geometry::Point3& start, const geometry::Point3& end,
                                                            double tolerance);

// The line two planes meet in, through the point of both nearest `start`;
// empty when they are parallel within a quarter of the tolerance.
[[nodiscard]] std::optional<PlaneSection> planePlaneSection(const geometry::PlanarSurface& first,
                                                            const geometry::PlanarSurface& second,
                                                            const geometry::Point3& start, const geometry::Point3& end,
                                                            double tolerance);

// The p-curve in the plane of a straight line or circle lying in it, with the
// curve's own parameter.
[[nodiscard]] geometry::ParametricCurve planarPCurve(const geometry::PlanarSurface& plane,
                                                     const geometry::AnalyticCurve& curve);

// |distance| of p from the surface for the analytic kinds; 1e300 for none
// and for the spline kinds.
[[nodiscard]] double analyticSurfaceDistance(const geometry::AnalyticSurface* surface, const geometry::Point3& p);

// Distance of p from the line through `origin` with unit `direction`.
[[nodiscard]] double lineDistance(const geometry::Point3& origin, const geometry::Vector3& direction,
                                  const geometry::Point3& p);

// ((p - origin) . x, (p - origin) . y) of the plane's frame, p not projected.
[[nodiscard]] geometry::ParameterPoint2 planeParameters(const geometry::PlanarSurface& plane,
                                                        const geometry::Point3& p);

// p moved along the unit normal n onto the plane through the plane's origin.
[[nodiscard]] geometry::Point3 projectOntoPlane(const geometry::Vector3& n, const geometry::PlanarSurface& plane,
                                                const geometry::Point3& p);

}  // namespace morvi::topology
