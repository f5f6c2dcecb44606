#include "geometry/pcurves/parameter_ellipse.h"

#include <cmath>

#include "geometry/pcurves/parameter_conic.h"

namespace morvi::geometry {

ParameterEllipse::ParameterEllipse(const ParameterPoint2& centre, const ParameterVector2& xAxis,
                                   const ParameterVector2& yAxis, const ParameterDomain& domain)
    : centre_(centre), xAxis_(xAxis), yAxis_(yAxis), domain_(domain) {
    detail::validateAngularParameterDomain(domain_);
    const double a = std::hypot(xAxis_.u, xAxis_.v);
    const double b = std::hypot(yAxis_.u, yAxis_.v);
    const bool sized = isFinite(a) && isFinite(b) && a > 0.0 && b > 0.0;
    if (!sized || !(std::fabs(xAxis_.u * yAxis_.v - xAxis_.v * yAxis_.u) > a * b * 1e-12))
        detail::throwInvalidArgument("Parametric ellipse requires independent finite axes");
}

ParameterCurveEvaluation ParameterEllipse::evaluate(double t) const {
    return detail::evaluateParameterConic(centre_, xAxis_, yAxis_, domain_, t);
}

}  // namespace morvi::geometry
