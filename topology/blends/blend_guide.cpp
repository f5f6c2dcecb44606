#include "topology/blends/blend_guide.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/finite.h"
#include "topology/blends/blend_directions.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

struct GuideData {
    std::vector<double> s;
    std::vector<Point3> points;
    std::vector<Vector3> tangents;
    Vector3 startSecond{0, 0, 0};
    Vector3 endSecond{0, 0, 0};
};

double checkedDivisor(double d) {
    if (!geometry::isFinite(d) || d == 0.0)
        geometry::detail::throwInvalidArgument("Vector divisor must be finite and non-zero");
    return d;
}

// Interior tangents of the C2 interpolant: a tridiagonal system in the
// tangents, solved without pivoting (the rows are diagonally dominant for
// chord-length parameters).
void solveInteriorTangents(GuideData& g) {
    const std::size_t n = g.points.size();
    if (n < 3) return;
    const std::size_t rows = n - 2;
    std::vector<double> lower(rows), diagonal(rows), upper(rows);
    std::vector<Vector3> rhs;
    rhs.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t i = r + 1;
        const double hPrev = g.s[i] - g.s[i - 1];
        const double hNext = g.s[i + 1] - g.s[i];
        lower[r] = hNext;
        diagonal[r] = geometry::checkedValue(2.0 * (hPrev + hNext));
        upper[r] = hPrev;
        Vector3 b = ((g.points[i] - g.points[i - 1]) * (hNext / checkedDivisor(hPrev)) +
                     (g.points[i + 1] - g.points[i]) * (hPrev / checkedDivisor(hNext))) *
                    3.0;
        if (r == 0) b = b - g.tangents[0] * lower[r];
        if (r + 1 == rows) b = b - g.tangents[n - 1] * upper[r];
        rhs.push_back(b);
    }
    for (std::size_t r = 1; r < rows; ++r) {
        const double factor = geometry::checkedValue(lower[r] / checkedDivisor(diagonal[r - 1]));
        diagonal[r] = geometry::checkedValue(diagonal[r] - factor * upper[r - 1]);
        rhs[r] = rhs[r] - rhs[r - 1] * factor;
    }
    rhs[rows - 1] = rhs[rows - 1] / diagonal[rows - 1];
    for (std::size_t r = rows - 1; r-- > 0;) rhs[r] = (rhs[r] - rhs[r + 1] * upper[r]) / diagonal[r];
    for (std::size_t r = 0; r < rows; ++r) g.tangents[r + 1] = rhs[r];
}

Guide guideValue(const GuideData& g, double x) {
    if (x <= g.s.front()) {
        const double d = x - g.s.front();
        return {g.points.front() + g.tangents.front() * d + g.startSecond * (d * d / 2.0),
                g.tangents.front() + g.startSecond * d};
    }
    if (x >= g.s.back()) {
        const double d = x - g.s.back();
        return {g.points.back() + g.tangents.back() * d + g.endSecond * (d * d / 2.0),
                g.tangents.back() + g.endSecond * d};
    }
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(g.s.begin(), g.s.end(), x) - g.s.begin());
    const double h = g.s[k] - g.s[k - 1];
    const double v = geometry::checkedValue((x - g.s[k - 1]) / checkedDivisor(h));
    const double v2 = v * v;
    const double v3 = v2 * v;
    const Vector3 p0 = geometry::toVector(g.points[k - 1]);
    const Vector3 p1 = geometry::toVector(g.points[k]);
    const Vector3 m0 = g.tangents[k - 1] * h;
    const Vector3 m1 = g.tangents[k] * h;
    const Vector3 point = p0 * (2 * v3 - 3 * v2 + 1) + m0 * (v3 - 2 * v2 + v) + p1 * (-2 * v3 + 3 * v2) + m1 * (v3 - v2);
    const Vector3 slope =
        (p0 * (6 * v2 - 6 * v) + m0 * (3 * v2 - 4 * v + 1) + p1 * (-6 * v2 + 6 * v) + m1 * (3 * v2 - 2 * v)) / h;
    return {Point3(point.x(), point.y(), point.z()), slope};
}

}  // namespace

EdgeGuide guideThrough(std::vector<Point3> points, const Vector3& startDirection, const Vector3& endDirection) {
    if (points.size() < 2) throw std::invalid_argument("A blend guide needs at least two points");
    auto data = std::make_shared<GuideData>();
    const std::size_t n = points.size();
    data->s.reserve(n);
    data->s.push_back(0.0);
    for (std::size_t i = 1; i < n; ++i)
        data->s.push_back(geometry::checkedValue(data->s.back() + (points[i] - points[i - 1]).length()));
    data->points = std::move(points);
    data->tangents.assign(n, Vector3(0, 0, 0));
    data->tangents.front() = blendDirection(startDirection);
    data->tangents.back() = blendDirection(endDirection);
    solveInteriorTangents(*data);

    const auto& P = data->points;
    const auto& m = data->tangents;
    const auto& s = data->s;
    const double hStart = s[1] - s[0];
    data->startSecond = ((P[1] - P[0]) * 6.0 - (m[0] * 4.0 + m[1] * 2.0) * hStart) / checkedDivisor(hStart * hStart);
    const double hEnd = s[n - 1] - s[n - 2];
    data->endSecond =
        ((P[n - 2] - P[n - 1]) * 6.0 + (m[n - 2] * 2.0 + m[n - 1] * 4.0) * hEnd) / checkedDivisor(hEnd * hEnd);

    EdgeGuide guide;
    guide.parameters = data->s;
    std::shared_ptr<const GuideData> frozen = std::move(data);
    guide.evaluate = [frozen](double x) { return guideValue(*frozen, x); };
    return guide;
}

EdgeGuide guideAlongCurve(const geometry::AnalyticCurve& curve, const std::vector<double>& curveParameters) {
    if (curveParameters.size() < 2) throw std::invalid_argument("A blend guide needs at least two points");
    std::vector<Point3> points;
    points.reserve(curveParameters.size());
    for (const double t : curveParameters) points.push_back(curve.evaluate(t).point);
    const Vector3 endDirection = curve.evaluate(curveParameters.back()).derivative;
    const Vector3 startDirection = curve.evaluate(curveParameters.front()).derivative;
    return guideThrough(std::move(points), startDirection, endDirection);
}

}  // namespace morvi::topology::edge_blend_detail
