#pragma once

// Small measures that several steps of the freeform engine share: exact
// interpolation, overflow-safe midpoints, the trim box of a face, the u-range
// of its trims and the Greville abscissa of a control point.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/surfaces/surface_evaluation.h"
#include "geometry/trims/trim_context.h"

namespace morvi::geometry {
class AxisPlacement3;
class Point3;
class Vector3;
}  // namespace morvi::geometry

namespace morvi::topology {
struct NativeFaceTrims;
}

namespace morvi::topology::freeform_detail {

struct FaceData;

// a at t = 0 and b at t = 1 exactly, monotone in t.
[[nodiscard]] double exactLerp(double a, double b, double t) noexcept;

// (lo + hi) / 2 without overflow.
[[nodiscard]] double safeMidpoint(double lo, double hi) noexcept;

// The (u, v) rectangle covering every trim occurrence over its range; none
// when the face has no occurrence.
[[nodiscard]] std::optional<geometry::SurfaceParameterDomain> trimBox(const NativeFaceTrims& trims);

// The u values the face's trims cover; (+inf, -inf) without occurrences.
[[nodiscard]] std::pair<double, double> trimURange(const FaceData& face);

// The trim limits of every point classification and trim-event search the
// freeform engine asks for itself: 200000, 4096, 20000 and 80.
[[nodiscard]] geometry::TrimLimits freeformTrimLimits() noexcept;

// The distance from the axis point origin + x axis of a surface placement to
// the line through `linePoint` along the unit `lineDirection`.
[[nodiscard]] double axisDistanceAt(const geometry::AxisPlacement3& surfaceAxis, double x,
                                    const geometry::Point3& linePoint, const geometry::Vector3& lineDirection);

// (knots[index + 1] + ... + knots[index + degree]) / degree over the
// expanded knot vector.
[[nodiscard]] double grevilleAbscissa(std::uint32_t degree, const std::vector<double>& knots, std::size_t index);

}  // namespace morvi::topology::freeform_detail
