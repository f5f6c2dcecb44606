#pragma once

// Fitting an equation-driven curve: its formulas are evaluated along the
// range of t, placed on the sketch's or its coordinate system's axes, and
// fitted by a clamped cubic spline within a tenth of the modelling tolerance.

#include <string>
#include <vector>

#include "document/parameters/document_variable.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_special_curves.h"
#include "geometry/units/length_unit.h"

namespace morvi::document {

class CurveEquationEvaluator;
struct EquationCurvePlacement;

// The fitted spline (identity zero, degree 3, clamped uniform knots over 0
// to 1, equation-driven) and, for a curve of a 3-D sketch, the third
// coordinate of each control point.
struct FittedEquationCurve : SketchSplineEntity {
    std::vector<double> heights;

    friend bool operator==(const FittedEquationCurve&, const FittedEquationCurve&) = default;
};

// The fit of a curve of a 3-D (`spatial`) or 2-D sketch; lengths in `unit`,
// the tolerance too. `placement` is the curve's projected system, or null.
// Writes curve.inputKeys after a successful fit and nothing else of the
// curve. Throws the curve's coded messages in the order of the checks:
// axes, placement, tolerance, range, unit, evaluation ("equation_curve_
// undefined: at t = ..."), the fit's status, a degenerate length.
[[nodiscard]] FittedEquationCurve fitEquationCurve(SketchEquationCurve& curve, bool spatial,
                                                   const std::vector<DocumentVariable>& variables,
                                                   geometry::LengthUnit unit, double tolerance,
                                                   const EquationCurvePlacement* placement);

// The keys that decide whether a stored fit is current: "@start=", "@end=",
// "@system=..." for a placed curve, then the evaluator's dependency keys.
[[nodiscard]] std::vector<std::string> equationCurveInputKeys(double start, double end,
                                                              const CurveEquationEvaluator& evaluator,
                                                              const SketchEquationCurve& curve,
                                                              const EquationCurvePlacement* placement);

// The curve's evaluator: the parameters and formulas with their kinds.
[[nodiscard]] CurveEquationEvaluator buildEquationCurveEvaluator(const SketchEquationCurve& curve,
                                                                 const std::vector<DocumentVariable>& variables);

}  // namespace morvi::document
