#pragma once

#include "geometry/pcurves/parameter_curve_evaluation.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry::detail {

// Shared by the p-curve circle and ellipse.
void validateAngularParameterDomain(const ParameterDomain& domain);
ParameterCurveEvaluation evaluateParameterConic(const ParameterPoint2& centre, const ParameterVector2& xAxis,
                                                const ParameterVector2& yAxis, const ParameterDomain& domain, double t);

}  // namespace morvi::geometry::detail
