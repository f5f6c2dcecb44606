#pragma once

// The Surf of a face's surface where the body stands. A surface of
// revolution whose profile is a straight line or a circular arc is taken for
// the plane, cylinder, cone, sphere or torus it really is, so that the exact
// constructions apply to it.

#include <optional>
#include <vector>

#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class AnalyticSurface;
class RevolutionSurface;
class Transform3;
}  // namespace morvi::geometry

namespace morvi::topology::face_move {

struct Surf;

[[nodiscard]] Surf placedSurf(const geometry::AnalyticSurface& surface, const geometry::Transform3& placement);

// Empty when the profile is neither a line nor a circular arc of a usable
// kind.
[[nodiscard]] std::optional<Surf> revolvedSurf(const geometry::RevolutionSurface& surface,
                                               const geometry::Transform3& placement);

// The analytic Surf a profile of (radius, height) samples sweeps about the
// axis through `axisPoint` along the unit `axis`, angle 0 at the unit
// `reference`.
[[nodiscard]] std::optional<Surf> profileSurf(const std::vector<geometry::ParameterPoint2>& profile,
                                              const geometry::Point3& axisPoint, const geometry::Vector3& axis,
                                              const geometry::Vector3& reference);

}  // namespace morvi::topology::face_move
