#include "geometry/pcurves/parameter_line.h"

#include <cmath>

namespace morvi::geometry {

ParameterLine::ParameterLine(const ParameterPoint2& origin, const ParameterVector2& direction,
                             const ParameterDomain& domain)
    : origin_(origin), direction_(direction), domain_(domain) {
    domain_.validate();
    const double length = std::sqrt(direction_.u * direction_.u + direction_.v * direction_.v);
    if (!isFinite(direction_.u) || !isFinite(direction_.v) || !isFinite(length) || !(length > 1e-15))
        detail::throwInvalidArgument("Parameter-space line direction must be finite and non-zero");
}

ParameterCurveEvaluation ParameterLine::evaluate(double t) const {
    if (!domain_.contains(t)) detail::throwOutOfRange("P-curve parameter is outside its domain");
    return {ParameterPoint2(origin_.u + t * direction_.u, origin_.v + t * direction_.v), direction_};
}

}  // namespace morvi::geometry
