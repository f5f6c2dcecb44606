#pragma once

// How the prismatic Boolean reads the curve of a cap edge: as a straight
// line, a circle or a (rational) B-spline, possibly through a trimmed curve.
// Any other curve is refused with "union_trim_unsupported", which hands the
// Boolean to the other engines.

namespace morvi::geometry {
class AnalyticCurve;
class BSplineCurve;
class CircularCurve;
class RationalBSplineCurve;
}  // namespace morvi::geometry

namespace morvi::topology::prismatic {

// A straight line sets no pointer.
struct SectionCurveView {
    const geometry::CircularCurve* circle = nullptr;
    const geometry::BSplineCurve* bspline = nullptr;
    const geometry::RationalBSplineCurve* rational = nullptr;
    // A trimmed spline that runs against its basis.
    bool reversed = false;
    // A trimmed spline's trim range on its basis.
    double trimStart = 0.0;
    double trimEnd = 1.0;
};

// Throws Error "union_trim_unsupported" with "Curved Combine does not take
// periodic spline sections" or "Curved Combine currently requires line or
// circular cross-section edges" (ellipses, a missing curve, and any spline
// before splines became sections).
[[nodiscard]] SectionCurveView sectionCurveView(const geometry::AnalyticCurve* curve);

}  // namespace morvi::topology::prismatic
