#include "topology/pcurve_bounds.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "geometry/parametric_curve.h"

namespace morvi::topology {

namespace {

struct Interval {
    double lower = std::numeric_limits<double>::infinity();
    double upper = -std::numeric_limits<double>::infinity();

    void include(double value) {
        lower = std::min(lower, value);
        upper = std::max(upper, value);
    }
    // Widens by `margin` and one representable step on each side.
    [[nodiscard]] geometry::ParameterDomain widened(double margin) const {
        return {std::nextafter(lower - margin, -std::numeric_limits<double>::infinity()),
                std::nextafter(upper + margin, std::numeric_limits<double>::infinity())};
    }
};

geometry::SurfaceParameterDomain boxOf(const Interval& u, const Interval& v, double marginU, double marginV) {
    return {u.widened(marginU), v.widened(marginV)};
}

geometry::SurfaceParameterDomain lineBounds(const geometry::ParameterLine& line, const geometry::ParameterDomain& r) {
    Interval u;
    Interval v;
    for (const double t : {r.lower, r.upper}) {
        u.include(line.origin().u + t * line.direction().u);
        v.include(line.origin().v + t * line.direction().v);
    }
    const double tMax = std::max(std::abs(r.lower), std::abs(r.upper));
    return boxOf(u, v, 4 * DBL_EPSILON * (std::abs(line.origin().u) + tMax * std::abs(line.direction().u)),
                 4 * DBL_EPSILON * (std::abs(line.origin().v) + tMax * std::abs(line.direction().v)));
}

// c + x cos t + y sin t along one coordinate: its extremes over the range are
// at the ends or where the derivative vanishes, t = atan2(y, x) + k pi.
Interval conicCoordinate(double c, double x, double y, const geometry::ParameterDomain& r) {
    Interval result;
    auto at = [&](double t) { return c + x * std::cos(t) + y * std::sin(t); };
    result.include(at(r.lower));
    result.include(at(r.upper));
    if (x == 0.0 && y == 0.0) return result;
    const double base = std::atan2(y, x);
    const double first = std::ceil((r.lower - base) / std::numbers::pi);
    const double last = std::floor((r.upper - base) / std::numbers::pi);
    // At t = base + k pi the coordinate is c + amplitude (k even) or
    // c - amplitude (k odd); the rounded angle alone could miss the extreme.
    const double amplitude = std::hypot(x, y);
    for (double k = first; k <= last; k += 1.0) {
        result.include(at(base + k * std::numbers::pi));
        result.include(std::fmod(std::abs(k), 2.0) == 0.0 ? c + amplitude : c - amplitude);
    }
    return result;
}

template <class Conic>
geometry::SurfaceParameterDomain conicBounds(const Conic& conic, const geometry::ParameterDomain& r) {
    const auto& c = conic.centre();
    const auto& x = conic.xAxis();
    const auto& y = conic.yAxis();
    const Interval u = conicCoordinate(c.u, x.u, y.u, r);
    const Interval v = conicCoordinate(c.v, x.v, y.v, r);
    return boxOf(u, v, 8 * DBL_EPSILON * (std::abs(c.u) + std::abs(x.u) + std::abs(y.u)),
                 8 * DBL_EPSILON * (std::abs(c.v) + std::abs(x.v) + std::abs(y.v)));
}

// With positive weights each knot span of the range lies in the hull of the
// degree + 1 control points that support it.
geometry::SurfaceParameterDomain splineBounds(std::uint32_t degree, const std::vector<double>& knotValues,
                                              const std::vector<double>& expandedKnots,
                                              const std::vector<geometry::ParameterPoint2>& controls,
                                              const geometry::ParameterDomain& r) {
    const std::size_t n = controls.size();
    const std::size_t p = degree;
    std::vector<double> spanStarts{r.lower};
    for (const double k : knotValues) {
        if (r.lower < k && k < r.upper) spanStarts.push_back(k);
    }
    Interval u;
    Interval v;
    for (const double lo : spanStarts) {
        std::size_t m = static_cast<std::size_t>(std::upper_bound(expandedKnots.begin(), expandedKnots.end(), lo) -
                                                 expandedKnots.begin());
        m = std::clamp(m, p + 1, n);
        for (std::size_t i = m - p - 1; i < m; ++i) {
            u.include(controls[i].u);
            v.include(controls[i].v);
        }
    }
    return boxOf(u, v, 0.0, 0.0);
}

}  // namespace

geometry::SurfaceParameterDomain pCurveParameterBounds(const geometry::ParametricCurve& curve,
                                                       const geometry::ParameterDomain& range) {
    const geometry::ParameterDomain domain = curve.domain();
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper) || !(range.lower < range.upper) ||
        range.lower < domain.lower || range.upper > domain.upper)
        throw std::invalid_argument("Trim interval lies outside its native curve");

    const auto& value = curve.value();
    if (const auto* line = std::get_if<geometry::ParameterLine>(&value)) return lineBounds(*line, range);
    if (const auto* circle = std::get_if<geometry::ParameterCircle>(&value)) return conicBounds(*circle, range);
    if (const auto* ellipse = std::get_if<geometry::ParameterEllipse>(&value)) return conicBounds(*ellipse, range);
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&value))
        return splineBounds(spline->degree(), spline->knotValues(), spline->knots(), spline->controlPoints(), range);
    const auto& rational = std::get<geometry::ParameterRationalBSplineCurve>(value);
    const auto& numerator = rational.numerator();
    return splineBounds(numerator.degree(), numerator.knotValues(), numerator.knots(), rational.controlPoints(), range);
}

}  // namespace morvi::topology
