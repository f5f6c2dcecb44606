#include "geometry/curves/straight_line_curve.h"

namespace morvi::geometry {

StraightLineCurve::StraightLineCurve(CurveId id, const Point3& origin, const Direction3& direction,
                                     const ParameterDomain& domain)
    : id_(id), origin_(origin), direction_(direction), domain_(domain) {
    if (!id_.isValid()) detail::throwInvalidArgument("Curve ID must be valid");
    domain_.validate();
}

CurveEvaluation StraightLineCurve::evaluate(double t) const {
    if (!domain_.contains(t)) detail::throwOutOfRange("Curve parameter is outside its domain");
    return {origin_ + direction_.vector() * t, direction_.vector()};
}

StraightLineCurve StraightLineCurve::withId(CurveId id) const {
    return StraightLineCurve(id, origin_, direction_, domain_);
}

}  // namespace morvi::geometry
