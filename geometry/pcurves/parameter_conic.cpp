#include "geometry/pcurves/parameter_conic.h"

#include <cmath>

namespace morvi::geometry::detail {

void validateAngularParameterDomain(const ParameterDomain& domain) {
    domain.validate();
    if (domain.width() > maximumAngularDomainWidth) throwInvalidArgument("Angular p-curve exceeds one period");
}

ParameterCurveEvaluation evaluateParameterConic(const ParameterPoint2& centre, const ParameterVector2& xAxis,
                                                const ParameterVector2& yAxis, const ParameterDomain& domain,
                                                double t) {
    if (!domain.contains(t)) throwOutOfRange("Angular p-curve parameter outside domain");
    const double c = std::cos(t);
    const double s = std::sin(t);
    const ParameterPoint2 point(centre.u + c * xAxis.u + s * yAxis.u, centre.v + c * xAxis.v + s * yAxis.v);
    return {point, ParameterVector2{c * yAxis.u - s * xAxis.u, c * yAxis.v - s * xAxis.v}};
}

}  // namespace morvi::geometry::detail
