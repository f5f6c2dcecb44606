#include "document/sketch/curves/equation_curve_fit.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>

#include "document/parameters/curve_equation_evaluator.h"
#include "document/parameters/quantity_format.h"
#include "document/sketch/curves/equation_curve.h"
#include "document/sketch/curves/equation_curve_placement.h"
#include "document/sketch/curves/uniform_cubic_fit.h"
#include "document/sketch/sketch_entity_rules.h"

namespace morvi::document {

namespace {

constexpr std::size_t kEquationCurveSpanLimit = 16384;
constexpr double kEquationCurveFitShare = 0.1;

[[noreturn]] void refuseEquationCurveFit(const std::string& message) { throw std::invalid_argument(message); }

// The curve's point at u in the sketch's coordinates (document unit).
class EquationCurvePointFunction {
public:
    EquationCurvePointFunction(double start, double end, CurveEquationEvaluator& evaluator,
                               const SketchEquationCurve& curve, double scale, const EquationCurvePlacement* placement)
        : start_(start), end_(end), evaluator_(evaluator), curve_(curve), scale_(scale), placement_(placement) {}

    CurvePoint operator()(double u) {
        const double t = u <= 0.0 ? start_ : (u >= 1.0 ? end_ : start_ + (end_ - start_) * u);
        try {
            evaluator_.evaluate(t, values_);
        } catch (const std::invalid_argument& error) {
            refuseEquationCurveFit(undefinedAt(t) + error.what());
        }
        const CurvePoint point = place(coordinates());
        // A formula value that is not finite would otherwise only show as an
        // error that never falls, and end as a curve too long to fit.
        for (const double c : point) {
            if (!std::isfinite(c)) refuseEquationCurveFit(undefinedAt(t) + "the curve's point is not finite");
        }
        return point;
    }

private:
    static std::string undefinedAt(double t) {
        return "equation_curve_undefined: at t = " +
               formatQuantity(t, QuantityKind::number, geometry::LengthUnit::millimetres) + ": ";
    }

    std::vector<double> coordinates() const {
        std::vector<double> c(values_.size());
        if (curve_.polar) {
            const double theta = values_[1] * std::numbers::pi / 180.0;
            c[0] = std::cos(theta) * (scale_ * values_[0]);
            c[1] = std::sin(theta) * (scale_ * values_[0]);
            return c;
        }
        for (std::size_t i = 0; i < values_.size(); ++i) c[i] = scale_ * values_[i];
        return c;
    }

    CurvePoint place(const std::vector<double>& c) const {
        if (!placement_) {
            CurvePoint point{0.0, 0.0, 0.0};
            for (std::size_t i = 0; i < c.size(); ++i) {
                const int axis = curve_.axes[i];
                point[static_cast<std::size_t>(std::abs(axis) - 1)] = axis < 0 ? -c[i] : c[i];
            }
            return point;
        }
        CurvePoint point{placement_->origin[0], placement_->origin[1], 0.0};
        for (std::size_t i = 0; i < c.size(); ++i) {
            const int axis = curve_.axes[i];
            const double value = axis < 0 ? -c[i] : c[i];
            const std::array<double, 2>& direction = placement_->axes[static_cast<std::size_t>(std::abs(axis) - 1)];
            point[0] += value * direction[0];
            point[1] += value * direction[1];
        }
        return point;
    }

    double start_;
    double end_;
    CurveEquationEvaluator& evaluator_;
    std::vector<double> values_;
    const SketchEquationCurve& curve_;
    double scale_;
    const EquationCurvePlacement* placement_;
};

std::string equationCurveKeyNumber(double value) {
    return formatQuantity(value, QuantityKind::number, geometry::LengthUnit::millimetres);
}

}  // namespace

CurveEquationEvaluator buildEquationCurveEvaluator(const SketchEquationCurve& curve,
                                                   const std::vector<DocumentVariable>& variables) {
    std::vector<QuantityKind> kinds;
    for (const std::int32_t kind : equationKinds(curve)) kinds.push_back(static_cast<QuantityKind>(kind));
    return CurveEquationEvaluator(variables, curve.equations, std::move(kinds));
}

std::vector<std::string> equationCurveInputKeys(double start, double end, const CurveEquationEvaluator& evaluator,
                                                const SketchEquationCurve& curve,
                                                const EquationCurvePlacement* placement) {
    std::vector<std::string> keys{"@start=" + equationCurveKeyNumber(start), "@end=" + equationCurveKeyNumber(end)};
    if (curve.system && placement) {
        std::string key = "@system=" + equationCurveKeyNumber(placement->origin[0]) + "," +
                          equationCurveKeyNumber(placement->origin[1]);
        for (const std::int8_t axis : curve.axes) {
            const std::array<double, 2>& direction = placement->axes[static_cast<std::size_t>(std::abs(axis) - 1)];
            key += "," + equationCurveKeyNumber(direction[0]) + "," + equationCurveKeyNumber(direction[1]);
        }
        keys.push_back(std::move(key));
    }
    keys.insert(keys.end(), evaluator.inputSignature.begin(), evaluator.inputSignature.end());
    return keys;
}

FittedEquationCurve fitEquationCurve(SketchEquationCurve& curve, bool spatial,
                                     const std::vector<DocumentVariable>& variables, geometry::LengthUnit unit,
                                     double tolerance, const EquationCurvePlacement* placement) {
    checkEquationCurveAxes(curve, spatial);
    checkEquationCurvePlacement(curve, placement);
    if (!(tolerance > 0.0)) refuseEquationCurveFit("equation_curve_invalid: the tolerance is not positive");
    const double start = evaluateEquationCurveBound(curve.start, "Start", variables);
    const double end = evaluateEquationCurveBound(curve.end, "End", variables);
    if (start == end) refuseEquationCurveFit("equation_curve_range: Start and End must differ");
    CurveEquationEvaluator evaluator = buildEquationCurveEvaluator(curve, variables);
    const double scale = 1.0 / geometry::millimetresPerUnit(unit);

    EquationCurvePointFunction pointAt(start, end, evaluator, curve, scale, placement);
    const CurvePointFunction function = [&pointAt](double u) { return pointAt(u); };
    UniformCubicSplineFit fit =
        fitUniformCubicSpline(function, kEquationCurveFitShare * tolerance, kEquationCurveSpanLimit);
    if (fit.status == 1)
        refuseEquationCurveFit(
            "equation_curve_not_smooth: the curve has a corner or a jump; draw it as two curves that share an end");
    if (fit.status == 2)
        refuseEquationCurveFit(
            "equation_curve_too_long: the curve needs more than 16384 spans to hold its shape; shorten its range "
            "or draw it as several curves");

    double polygonLength = 0.0;
    for (std::size_t i = 1; i < fit.controlPoints.size(); ++i) {
        const CurvePoint& a = fit.controlPoints[i - 1];
        const CurvePoint& b = fit.controlPoints[i];
        polygonLength +=
            std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
    }
    if (!(polygonLength > tolerance))
        refuseEquationCurveFit("equation_curve_degenerate: the curve is shorter than the modelling tolerance");

    FittedEquationCurve fitted;
    fitted.degree = 3;
    fitted.controls.reserve(fit.controlPoints.size());
    for (const CurvePoint& p : fit.controlPoints) {
        fitted.controls.emplace_back(p[0], p[1]);
        if (spatial) fitted.heights.push_back(p[2]);
    }
    fitted.knots = clampedUniformKnots(fitted.controls.size(), 3);
    fitted.construction = false;
    fitted.bezier = false;
    fitted.startParameter = 0.0;
    fitted.endParameter = 1.0;
    fitted.drivenByEquations = true;
    curve.inputKeys = equationCurveInputKeys(start, end, evaluator, curve, placement);
    return fitted;
}

}  // namespace morvi::document
