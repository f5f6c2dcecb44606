#include "topology/blends/curve_restriction.h"

#include <algorithm>
#include <stdexcept>

#include "geometry/curves/bspline_curve.h"
#include "geometry/pcurves/parameter_bspline_curve.h"

namespace morvi::topology::edge_blend_detail {

void insertKnotToDegree(std::vector<double>& knots, std::uint32_t degree, std::vector<geometry::Point3>& controlPoints,
                        double x) {
    const auto p = static_cast<std::ptrdiff_t>(degree);
    while (std::count(knots.begin(), knots.end(), x) < p) {
        const std::ptrdiff_t k = (std::upper_bound(knots.begin(), knots.end(), x) - knots.begin()) - 1;
        const auto n = static_cast<std::ptrdiff_t>(controlPoints.size());
        if (k < p || k >= n) throw std::invalid_argument("Knot insertion lies outside the curve's knot range");
        std::vector<geometry::Point3> inserted;
        inserted.reserve(controlPoints.size() + 1);
        for (std::ptrdiff_t j = 0; j <= n; ++j) {
            if (j <= k - p) {
                inserted.push_back(controlPoints[j]);
            } else if (j > k) {
                inserted.push_back(controlPoints[j - 1]);
            } else {
                const double alpha = (x - knots[j]) / (knots[j + p] - knots[j]);
                const geometry::Point3& before = controlPoints[j - 1];
                inserted.push_back(before + (controlPoints[j] - before) * alpha);
            }
        }
        controlPoints = std::move(inserted);
        knots.insert(knots.begin() + k + 1, x);
    }
}

geometry::BSplineCurve restrictCurve(const geometry::BSplineCurve& curve, geometry::CurveId id,
                                     double a, double b) {
    const geometry::ParameterDomain domain = curve.domain();
    // A reversed range or one past the domain would make the insertion read
    // past the knots.
    a = std::clamp(a, domain.lower, domain.upper);
    b = std::clamp(b, domain.lower, domain.upper);
    if (!(a < b)) throw std::invalid_argument("Curve restriction range must increase inside the curve's domain");
    const std::uint32_t p = curve.degree();
    std::vector<double> knots = curve.knots();
    std::vector<geometry::Point3> points = curve.controlPoints();
    if (domain.lower < a) insertKnotToDegree(knots, p, points, a);
    if (b < domain.upper) insertKnotToDegree(knots, p, points, b);
    const auto n = static_cast<std::ptrdiff_t>(points.size());
    std::ptrdiff_t h = 0;
    while (!(a < knots[h + p + 1])) ++h;
    std::ptrdiff_t g = n - 1;
    while (!(knots[g] < b)) --g;
    std::vector<geometry::Point3> kept(points.begin() + h, points.begin() + g + 1);
    std::vector<double> values;
    std::vector<std::uint32_t> multiplicities;
    for (std::ptrdiff_t i = h; i <= g + static_cast<std::ptrdiff_t>(p) + 1; ++i) {
        const double knot = std::clamp(knots[i], a, b);
        if (!values.empty() && values.back() == knot) {
            ++multiplicities.back();
        } else {
            values.push_back(knot);
            multiplicities.push_back(1);
        }
    }
    return geometry::BSplineCurve(id, p, std::move(kept), std::move(values), std::move(multiplicities), false, false);
}

geometry::ParameterBSplineCurve restrictParameterCurve(const geometry::ParameterBSplineCurve& pcurve, double a,
                                                       double b, geometry::CurveId id) {
    std::vector<geometry::Point3> lifted;
    lifted.reserve(pcurve.controlPoints().size());
    for (const geometry::ParameterPoint2& q : pcurve.controlPoints()) lifted.emplace_back(q.u, q.v, 0.0);
    const geometry::BSplineCurve space(id, pcurve.degree(), std::move(lifted), pcurve.knotValues(),
                                       pcurve.multiplicities(), false, false);
    const geometry::BSplineCurve cut = restrictCurve(space, id, a, b);
    std::vector<geometry::ParameterPoint2> points;
    points.reserve(cut.controlPoints().size());
    for (const geometry::Point3& q : cut.controlPoints()) points.emplace_back(q.x(), q.y());
    return geometry::ParameterBSplineCurve(pcurve.degree(), std::move(points), cut.knotValues(), cut.multiplicities(),
                                           false, false);
}

}  // namespace morvi::topology::edge_blend_detail
