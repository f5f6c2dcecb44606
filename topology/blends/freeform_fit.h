#pragma once

// The adaptive fit of a freeform fillet or chamfer along an edge: exact
// sections at interval ends joined by cubic Hermite columns, each candidate
// patch tested against exact sections inside it and against both faces, and
// halved until it passes.

#include <optional>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/homogeneous_point.h"

namespace morvi::topology::edge_blend_detail {

struct BlendSpec;
struct EdgeGuide;
struct FreeformBlend;

// Breakpoints increasing, at least two, inside the guide's range. Throws
// BlendFailure; a fit that gives up names the interval's start as its
// failedParameter.
[[nodiscard]] FreeformBlend fitFreeformBlend(const BlendSpec& setup, const EdgeGuide& guide,
                                             std::vector<double> breakpoints);

// Why a round blend could not be fitted over [t0, t1] when a contact jumps
// while the centre hardly moves: the ball would roll over a crease. Empty
// otherwise; never throws.
[[nodiscard]] std::optional<BlendFailure> creaseBetween(const BlendSpec& setup, const EdgeGuide& guide, double t0,
                                                        double t1, double limit);

[[nodiscard]] ColumnCurve hermiteColumn(const HomogeneousPoint& a, const HomogeneousPoint& da,
                                        const HomogeneousPoint& b, const HomogeneousPoint& db, double length);

// The derivative of p's Cartesian point when p moves with dp.
[[nodiscard]] geometry::Vector3 projectedDerivative(const HomogeneousPoint& p, const HomogeneousPoint& dp);

// The blend's section at u as a curve from its contact with face 0 to its
// contact with face 1.
[[nodiscard]] geometry::AnalyticCurve sectionCurve(const FreeformBlend& blend, geometry::CurveId id, double u);

}  // namespace morvi::topology::edge_blend_detail
