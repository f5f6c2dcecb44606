#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "topology/blends/parameter_curve.h"
#include "topology/blends/surface_parameters.h"
#include "topology/validation/final_checks.h"

namespace morvi::topology::edge_blend_detail {

namespace {

constexpr int followSamples = 512;

// Equal steps over the curve, and each inner knot of a B-spline edge with a
// step to either side, where a p-curve is most likely to part from it.
std::vector<double> curveCheckParameters(const geometry::AnalyticCurve& curve) {
    const geometry::ParameterDomain domain = curve.domain();
    const double lo = domain.lower;
    const double hi = domain.upper;
    std::vector<double> parameters;
    parameters.reserve(followSamples + 1);
    for (int i = 0; i <= followSamples; ++i) parameters.push_back(lo + (hi - lo) * (static_cast<double>(i) / followSamples));
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value())) {
        const double e = std::max(hi - lo, 1.0) * 1e-9;
        for (const double k : spline->knotValues())
            if (lo + e < k && k < hi - e) parameters.insert(parameters.end(), {k - e, k, k + e});
    }
    return parameters;
}

}  // namespace

bool parameterCurveFollows(const geometry::AnalyticSurface* surface, const geometry::ParametricCurve& pcurve,
                           const geometry::AnalyticCurve& curve, double tolerance, double angleTolerance) {
    const geometry::ParameterDomain own = pcurve.domain();
    for (const double t : curveCheckParameters(curve)) {
        const geometry::ParameterCurveEvaluation p = pcurve.evaluate(std::clamp(t, own.lower, own.upper));
        const geometry::SurfaceEvaluation e = surfaceDerivativesAt(surface, p.point.u, p.point.v);
        const geometry::CurveEvaluation c = curve.evaluate(t);
        if (geometry::checkedValue((e.point - c.point).length()) > tolerance) return false;
        const geometry::Vector3 carried = e.derivativeU * p.derivative.u + e.derivativeV * p.derivative.v;
        const double lengths = c.derivative.length() * carried.length();
        if (!(lengths > 1e-30)) continue;
        if (geometry::dot(c.derivative, carried) < 0) return false;
        if (geometry::cross(c.derivative, carried).length() / lengths > tangentAllowance(curve, t, tolerance, angleTolerance))
            return false;
    }
    return true;
}

}  // namespace morvi::topology::edge_blend_detail
