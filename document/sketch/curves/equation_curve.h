#pragma once

// The rules of an equation-driven curve's record that need no fit: the
// count, axis and unit checks, the kinds of its formulas, its range values
// and its one-line description.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/parameters/document_variable.h"
#include "document/sketch/sketch_special_curves.h"

namespace morvi::document {

// The count, axis and unit checks of a curve of a 3-D (`spatial`) or 2-D
// sketch; throws "equation_curve_system: ...", "equation_curve_invalid:
// ..." or "equation_curve_axes: ...".
void checkEquationCurveAxes(const SketchEquationCurve& curve, bool spatial);

// 2 (an angle in degrees) for the second formula of a polar curve, 1 (a
// length in millimetres) for every other.
[[nodiscard]] std::int32_t equationKind(bool polar, std::size_t index);
[[nodiscard]] std::vector<std::int32_t> equationKinds(const SketchEquationCurve& curve);

// The value of the Start or End text (`name` "Start" or "End"): a plain
// number against the parameters that do not use t. Throws
// "equation_curve_range: <name>: <the evaluator's message>".
[[nodiscard]] double evaluateEquationCurveBound(const std::string& text, const char* name,
                                                const std::vector<DocumentVariable>& variables);

// "axis 1 = ..., axis 2 = ..., t from <start> to <end>" (r and theta for a
// polar curve).
[[nodiscard]] std::string describeEquationCurve(const SketchEquationCurve& curve);

}  // namespace morvi::document
