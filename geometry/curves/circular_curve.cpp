#include "geometry/curves/circular_curve.h"

#include "geometry/curves/conic.h"

namespace morvi::geometry {

CircularCurve::CircularCurve(CurveId id, const AxisPlacement3& placement, double radius, const ParameterDomain& domain)
    : id_(id), placement_(placement), radius_(radius), domain_(domain) {
    if (!id_.isValid()) detail::throwInvalidArgument("Curve ID must be valid");
    domain_.validate();
    if (domain_.width() > maximumAngularDomainWidth)
        detail::throwInvalidArgument("Periodic analytic curve domain cannot exceed one period");
    if (!isFinite(radius_) || !(radius_ > 0.0))
        detail::throwInvalidArgument("Circle radius must be finite and positive");
}

CurveEvaluation CircularCurve::evaluate(double t) const {
    if (!domain_.contains(t)) detail::throwOutOfRange("Curve parameter is outside its domain");
    return conicPoint(placement_, radius_, radius_, t);
}

CurveEvaluation CircularCurve::evaluateAtAngle(double t) const { return conicPoint(placement_, radius_, radius_, t); }

CircularCurve CircularCurve::withId(CurveId id) const { return CircularCurve(id, placement_, radius_, domain_); }

}  // namespace morvi::geometry
