#include "topology/blends/curve_restriction.h"

#include <algorithm>
#include <stdexcept>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/curves/bspline_curve.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/restriction/native_curve_restriction.h"

namespace morvi::topology::edge_blend_detail {

namespace {

// A reversed range or one past the domain would make the insertion read
// past the knots.
geometry::ParameterDomain restrictionRange(const geometry::ParameterDomain& domain, double a, double b) {
    a = std::clamp(a, domain.lower, domain.upper);
    b = std::clamp(b, domain.lower, domain.upper);
    if (!(a < b)) throw std::invalid_argument("Curve restriction range must increase inside the curve's domain");
    return {a, b};
}

}  // namespace

geometry::BSplineCurve restrictCurve(const geometry::BSplineCurve& curve, geometry::CurveId id, double a, double b) {
    const geometry::ParameterDomain range = restrictionRange(curve.domain(), a, b);
    return std::get<geometry::BSplineCurve>(
        geometry::restrictNativeCurve(geometry::AnalyticCurve(curve), range, id).curve.value());
}

geometry::ParameterBSplineCurve restrictParameterCurve(const geometry::ParameterBSplineCurve& pcurve, double a,
                                                       double b) {
    const geometry::ParameterDomain range = restrictionRange(pcurve.domain(), a, b);
    return std::get<geometry::ParameterBSplineCurve>(
        geometry::restrictNativeCurve(geometry::ParametricCurve(pcurve), range).curve.value());
}

}  // namespace morvi::topology::edge_blend_detail
