#include "geometry/curves/elliptical_curve.h"

#include "geometry/curves/conic.h"

namespace morvi::geometry {

EllipticalCurve::EllipticalCurve(CurveId id, const AxisPlacement3& placement, double semiAxisX, double semiAxisY,
                                 const ParameterDomain& domain)
    : id_(id), placement_(placement), semiAxisX_(semiAxisX), semiAxisY_(semiAxisY), domain_(domain) {
    if (!id_.isValid()) detail::throwInvalidArgument("Curve ID must be valid");
    domain_.validate();
    if (domain_.width() > maximumAngularDomainWidth)
        detail::throwInvalidArgument("Periodic analytic curve domain cannot exceed one period");
    if (!isFinite(semiAxisX_) || !(semiAxisX_ > 0.0) || !isFinite(semiAxisY_) || !(semiAxisY_ > 0.0))
        detail::throwInvalidArgument("Ellipse semi-axes must be finite and positive");
}

CurveEvaluation EllipticalCurve::evaluate(double t) const {
    if (!domain_.contains(t)) detail::throwOutOfRange("Curve parameter is outside its domain");
    return conicPoint(placement_, semiAxisX_, semiAxisY_, t);
}

CurveEvaluation EllipticalCurve::evaluateAtAngle(double t) const {
    return conicPoint(placement_, semiAxisX_, semiAxisY_, t);
}

EllipticalCurve EllipticalCurve::withId(CurveId id) const {
    return EllipticalCurve(id, placement_, semiAxisX_, semiAxisY_, domain_);
}

}  // namespace morvi::geometry
