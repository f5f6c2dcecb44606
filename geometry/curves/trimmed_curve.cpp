#include "geometry/curves/trimmed_curve.h"

namespace morvi::geometry {

namespace {

struct TrimChecker {
    const ParameterDomain& trim;

    void requireInside(const ParameterDomain& basis) const {
        if (!(basis.lower <= trim.lower && trim.upper <= basis.upper))
            detail::throwInvalidArgument("Trimmed line domain must lie within its basis domain");
    }
    void requireOnePeriod() const {
        if (trim.width() > maximumAngularDomainWidth)
            detail::throwInvalidArgument("Periodic analytic curve domain cannot exceed one period");
    }

    void operator()(const StraightLineCurve& line) const { requireInside(line.domain()); }
    void operator()(const CircularCurve&) const { requireOnePeriod(); }
    void operator()(const EllipticalCurve&) const { requireOnePeriod(); }
    void operator()(const BSplineCurve& spline) const {
        if (spline.periodic()) {
            requireOnePeriod();
        } else {
            requireInside(spline.domain());
        }
    }
};

struct BasisEvaluator {
    double s;

    CurveEvaluation operator()(const StraightLineCurve& line) const { return line.evaluate(s); }
    CurveEvaluation operator()(const CircularCurve& circle) const { return circle.evaluateAtAngle(s); }
    CurveEvaluation operator()(const EllipticalCurve& ellipse) const { return ellipse.evaluateAtAngle(s); }
    CurveEvaluation operator()(const BSplineCurve& spline) const { return spline.evaluate(s); }
};

}  // namespace

TrimmedCurve::TrimmedCurve(CurveId id, TrimmedCurveBasis basis, const ParameterDomain& trim, bool sameSense)
    : id_(id), basis_(std::move(basis)), trim_(trim), sameSense_(sameSense) {
    if (!id_.isValid()) detail::throwInvalidArgument("Curve ID must be valid");
    trim_.validate();
    std::visit(TrimChecker{trim_}, basis_);
}

CurveEvaluation TrimmedCurve::evaluate(double t) const {
    if (!trim_.contains(t)) detail::throwOutOfRange("Curve parameter is outside its trim domain");
    const double s = sameSense_ ? t : trim_.lower + trim_.upper - t;
    CurveEvaluation result = std::visit(BasisEvaluator{s}, basis_);
    if (!sameSense_) result.derivative = -result.derivative;
    return result;
}

}  // namespace morvi::geometry
