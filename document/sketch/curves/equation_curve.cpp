#include "document/sketch/curves/equation_curve.h"

#include <cstdlib>
#include <stdexcept>

#include "document/parameters/expression.h"
#include "document/parameters/parameter_evaluation.h"

namespace morvi::document {

namespace {

constexpr std::uint64_t kEquationCurveTextLimit = 512;

[[noreturn]] void refuseEquationCurveRecord(const std::string& message) { throw std::invalid_argument(message); }

}  // namespace

void checkEquationCurveAxes(const SketchEquationCurve& curve, bool spatial) {
    if (spatial && curve.system)
        refuseEquationCurveRecord("equation_curve_system: a curve in a 3D sketch uses the sketch's coordinate system");
    if (spatial && curve.polar)
        refuseEquationCurveRecord("equation_curve_invalid: a curve in a 3D sketch is Cartesian");
    const std::size_t needed = spatial ? 3 : 2;
    if (curve.equations.size() != needed || curve.axes.size() != needed)
        refuseEquationCurveRecord("equation_curve_invalid: the curve needs " + std::to_string(needed) +
                                  " equations, each with its axis");
    const int highest = curve.system ? 3 : static_cast<int>(needed);
    bool used[4] = {false, false, false, false};
    for (const std::int8_t entry : curve.axes) {
        const int axis = std::abs(static_cast<int>(entry));
        if (axis < 1 || axis > highest || used[axis])
            refuseEquationCurveRecord("equation_curve_axes: each equation needs an axis of its own");
        used[axis] = true;
    }
    if (curve.angleUnit != 1)
        refuseEquationCurveRecord("equation_curve_invalid: the curve's angle unit is not supported");
}

std::int32_t equationKind(bool polar, std::size_t index) { return polar && index == 1 ? 2 : 1; }

std::vector<std::int32_t> equationKinds(const SketchEquationCurve& curve) {
    std::vector<std::int32_t> kinds;
    kinds.reserve(curve.equations.size());
    for (std::size_t i = 0; i < curve.equations.size(); ++i) kinds.push_back(equationKind(curve.polar, i));
    return kinds;
}

double evaluateEquationCurveBound(const std::string& text, const char* name,
                                  const std::vector<DocumentVariable>& variables) {
    ExpressionContext context;
    context.expectedKind = QuantityKind::number;
    context.curveParameterAllowed = false;
    context.maxLength = kEquationCurveTextLimit;
    const ExpressionResult result = evaluateExpression(text, context, variableValues(variables));
    if (!result.ok) refuseEquationCurveRecord(std::string("equation_curve_range: ") + name + ": " + result.error);
    return result.value;
}

std::string describeEquationCurve(const SketchEquationCurve& curve) {
    std::string text;
    for (std::size_t i = 0; i < curve.equations.size(); ++i) {
        if (i > 0) text += ", ";
        if (curve.polar) {
            text += i == 0 ? "r" : "theta";
        } else if (i < curve.axes.size()) {
            const int axis = std::abs(static_cast<int>(curve.axes[i]));
            text += axis == 1 ? "axis 1" : (axis == 2 ? "axis 2" : "axis 3");
        } else {
            text += i == 0 ? "1" : (i == 1 ? "2" : "3");
        }
        text += " = " + curve.equations[i];
    }
    return text + ", t from " + curve.start + " to " + curve.end;
}

}  // namespace morvi::document
