#pragma once

// P-curves of edges on planes and cylinders derived from their 3-D curves,
// for B-reps that do not store them there.

#include <optional>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::geometry {
class AnalyticCurve;
class PlanarSurface;
class CylindricalSurface;
}  // namespace morvi::geometry

namespace morvi::topology {

// The 3-D curve mapped into the plane's (u, v) frame, over the curve's own
// parameter; empty for an ellipse unless the elliptical-trim flag is set.
[[nodiscard]] std::optional<geometry::ParametricCurve> planarPCurve(const geometry::AnalyticCurve& curve,
                                                                    const geometry::PlanarSurface& plane);

// A ruling or coaxial circle of the cylinder as a parameter line, on the
// angular branch that continues `previousEnd` (or nearest the middle of the
// angular domain); empty for anything else.
[[nodiscard]] std::optional<geometry::ParametricCurve> cylindricalPCurve(
    const geometry::AnalyticCurve& curve, const geometry::CylindricalSurface& cylinder, bool sameSense,
    const std::optional<geometry::ParameterPoint2>& previousEnd, double projectionErrorBudget);

// r(t) = p(s - t).
[[nodiscard]] geometry::ParametricCurve reversedPCurve(const geometry::ParametricCurve& curve, double s);

}  // namespace morvi::topology
