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

// (knots[index + 1] + ... + knots[index + degree]) / degree over the
// expanded knot vector.
[[nodiscard]] double grevilleAbscissa(std::uint32_t degree, const std::vector<double>& knots, std::size_t index);

}  // namespace morvi::topology::freeform_detail
