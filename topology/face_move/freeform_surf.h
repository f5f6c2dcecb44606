#pragma once

// The face move's freeform kind: spline surfaces and surfaces of revolution
// that are not a plane, cylinder, cone, sphere or torus, and the spline
// curve services that edges on them need.
//
// Only the parameter box and the revolved-surface test are real here. Every
// operation that would have to evaluate, continue or place a spline refuses
// with "face_move_face_unsupported" until the freeform face move lands, so a
// body with such a face is refused rather than moved wrongly.

#include <optional>

#include "geometry/primitives/transform3.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
}  // namespace morvi::geometry

namespace morvi::topology::face_move {

struct EdgeCurve;
struct Surf;

// Refuses: the freeform Surf of a surface under a placement.
[[nodiscard]] Surf freeformSurf(const geometry::AnalyticSurface& surface, const geometry::Transform3& placement);

// The freeform branch of Surf::pointAt: the surface point at (u, v) clamped
// into the box, displaced by the pending offset. Refuses.
[[nodiscard]] geometry::Point3 freeformPointAt(const Surf& surf, double u, double v);

// The surface's parameter box; a plane's is [-1e9, 1e9] in both.
[[nodiscard]] geometry::SurfaceParameterDomain surfaceDomain(const geometry::AnalyticSurface& surface);

// A freeform Surf whose surface is a surface of revolution.
[[nodiscard]] bool isRevolved(const Surf& surf);

// The direction along which a spline surface is a straight extrusion; none
// for the other kinds. Refuses spline surfaces.
[[nodiscard]] std::optional<geometry::Vector3> extrusionDirection(const geometry::AnalyticSurface& surface);

// Refuse: a spline curve continued or cut to a new interval with the same
// parameterisation, and a spline curve placed under a transform.
[[nodiscard]] geometry::AnalyticCurve continuedCurve(const geometry::AnalyticCurve& curve,
                                                     const geometry::ParameterDomain& interval);
[[nodiscard]] geometry::AnalyticCurve placedCurve(const geometry::AnalyticCurve& curve,
                                                  const geometry::Transform3& placement);

// Refuses: the seam of a revolved face between two of its points.
[[nodiscard]] std::optional<EdgeCurve> meridianSeam(const Surf& surf, const geometry::Point3& start,
                                                    const geometry::Point3& end);

}  // namespace morvi::topology::face_move
