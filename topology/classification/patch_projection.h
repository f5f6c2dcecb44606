#pragma once

// Conservative enclosure of the projection of a placed surface patch onto a
// direction, in outward-rounded interval arithmetic.

#include <vector>

#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {
class AnalyticSurface;
class ParametricCurve;
class Direction3;
class Point3;
class Transform3;
}  // namespace morvi::geometry

namespace morvi::topology {

// The projected value of a point p of the unplaced body is (T p - o) . d.
struct ProjectionFrame {
    const geometry::Transform3& placement;
    const geometry::Point3& origin;
    const geometry::Direction3& direction;
};

struct PatchProjection {
    const geometry::AnalyticSurface* surface = nullptr;  // not owned
    geometry::ParameterDomain uRange;
    geometry::ParameterDomain vRange;
    double lo = 0.0;
    double hi = 0.0;
};

// Encloses every projected value of the surface over the closed rectangle
// (zero-width ranges enclose a single point). Throws std::runtime_error
// "Non-finite patch arithmetic" or "Patch product overflow", and the texts of
// the surface bounds.
[[nodiscard]] PatchProjection enclosePatchProjection(const ProjectionFrame& frame,
                                                     const geometry::AnalyticSurface& surface,
                                                     const geometry::ParameterDomain& uRange,
                                                     const geometry::ParameterDomain& vRange);

// The knots of a spline profile, where patch cells of a revolution break;
// null for other profile kinds.
[[nodiscard]] const std::vector<double>* profileKnots(const geometry::ParametricCurve& profile);

}  // namespace morvi::topology
