#include "topology/features/spline_record.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "geometry/primitives/geometry_error.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

double requireFiniteSum(double value) {
    if (!std::isfinite(value)) geometry::detail::throwInvalidArgument("Geometry coordinates must be finite");
    return value;
}

double recordWeight(const SplineRecord& record, std::size_t i) {
    return record.weights.empty() ? 1.0 : record.weights[i];
}

// The span holding t: n at or beyond knot n + 1, else the first i from p
// (and at most n) with t below knot i + 1.
std::size_t splineRecordSpan(const SplineRecord& record, double t) {
    const std::size_t n = record.controlPoints.size() - 1;
    if (t >= record.knots[n + 1]) return n;
    for (std::size_t i = record.degree; i <= n; ++i)
        if (t < record.knots[i + 1]) return i;
    return n;
}

double quotientOrZero(double numerator, double denominator) {
    return denominator == 0.0 ? 0.0 : numerator / denominator;
}

}  // namespace

std::array<std::vector<double>, 3> splineBasisDerivatives(const SplineRecord& record, std::size_t span, double u) {
    const std::size_t p = record.degree;
    const std::vector<double>& knots = record.knots;
    // The triangle of basis values (upper part, ndu[r][j]) and knot
    // differences (lower part, ndu[j][r]).
    std::vector<std::vector<double>> ndu(p + 1, std::vector<double>(p + 1, 0.0));
    std::vector<double> left(p + 1, 0.0);
    std::vector<double> right(p + 1, 0.0);
    ndu[0][0] = 1.0;
    for (std::size_t j = 1; j <= p; ++j) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        double saved = 0.0;
        for (std::size_t r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = quotientOrZero(ndu[r][j - 1], ndu[j][r]);
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    std::array<std::vector<double>, 3> rows;
    for (std::vector<double>& row : rows) row.assign(p + 1, 0.0);
    for (std::size_t j = 0; j <= p; ++j) rows[0][j] = ndu[j][p];

    const std::size_t orders = std::min<std::size_t>(2, p);
    std::array<std::vector<double>, 2> a{std::vector<double>(p + 1, 0.0), std::vector<double>(p + 1, 0.0)};
    const auto ip = static_cast<std::ptrdiff_t>(p);
    for (std::ptrdiff_t r = 0; r <= ip; ++r) {
        std::size_t s1 = 0;
        std::size_t s2 = 1;
        a[0].assign(p + 1, 0.0);
        a[0][0] = 1.0;
        for (std::ptrdiff_t k = 1; k <= static_cast<std::ptrdiff_t>(orders); ++k) {
            double d = 0.0;
            const std::ptrdiff_t rk = r - k;
            const std::ptrdiff_t pk = ip - k;
            if (r >= k) {
                a[s2][0] = quotientOrZero(a[s1][0], ndu[pk + 1][rk]);
                d = a[s2][0] * ndu[rk][pk];
            }
            const std::ptrdiff_t j1 = rk >= -1 ? 1 : -rk;
            const std::ptrdiff_t j2 = (r - 1 <= pk) ? k - 1 : ip - r;
            for (std::ptrdiff_t j = j1; j <= j2; ++j) {
                a[s2][j] = quotientOrZero(a[s1][j] - a[s1][j - 1], ndu[pk + 1][rk + j]);
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = quotientOrZero(-a[s1][k - 1], ndu[pk + 1][r]);
                d += a[s2][k] * ndu[r][pk];
            }
            rows[k][r] = d;
            std::swap(s1, s2);
        }
    }
    double factor = static_cast<double>(p);
    for (std::size_t k = 1; k <= orders; ++k) {
        for (double& value : rows[k]) value *= factor;
        factor *= static_cast<double>(p - k);
    }
    return rows;
}

SplineRecordSample evaluateSplineRecord(const SplineRecord& record, double t) {
    if (t > record.knots.back()) t = record.knots.back();
    if (t < record.knots.front()) t = record.knots.front();
    const std::size_t span = splineRecordSpan(record, t);
    const std::array<std::vector<double>, 3> basis = splineBasisDerivatives(record, span, t);
    const std::size_t p = record.degree;
    std::array<Vector3, 3> homogeneous{Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0)};
    std::array<double, 3> weightSums{0.0, 0.0, 0.0};
    for (std::size_t j = 0; j <= p; ++j) {
        const std::size_t index = span - p + j;
        const Vector3 control = geometry::toVector(record.controlPoints[index]);
        const double w = recordWeight(record, index);
        for (std::size_t k = 0; k < 3; ++k) {
            const double factor = requireFiniteSum(w * basis[k][j]);
            homogeneous[k] = homogeneous[k] + control * factor;
            weightSums[k] = requireFiniteSum(weightSums[k] + factor);
        }
    }
    const double w0 = weightSums[0];
    const Vector3 point = homogeneous[0] / w0;
    const Vector3 first = (homogeneous[1] - point * weightSums[1]) / w0;
    const Vector3 second = (homogeneous[2] - first * (2.0 * weightSums[1]) - point * weightSums[2]) / w0;
    return {Point3(point.x(), point.y(), point.z()), first, second};
}

void insertSplineRecordKnot(SplineRecord& record, double x) {
    const std::size_t count = record.controlPoints.size();
    const auto p = static_cast<std::ptrdiff_t>(record.degree);
    const auto k = static_cast<std::ptrdiff_t>(splineRecordSpan(record, x));
    std::vector<Point3> points;
    std::vector<double> weights;
    points.reserve(count + 1);
    weights.reserve(count + 1);
    for (std::ptrdiff_t i = 0; i <= static_cast<std::ptrdiff_t>(count); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (i <= k - p) {
            points.push_back(record.controlPoints[at]);
            weights.push_back(recordWeight(record, at));
        } else if (i > k) {
            points.push_back(record.controlPoints[at - 1]);
            weights.push_back(recordWeight(record, at - 1));
        } else {
            const double alpha = (x - record.knots[at]) / (record.knots[at + record.degree] - record.knots[at]);
            const double before = recordWeight(record, at - 1);
            const double after = recordWeight(record, at);
            const double weight = requireFiniteSum((1.0 - alpha) * before + alpha * after);
            const Vector3 blended = geometry::toVector(record.controlPoints[at - 1]) * ((1.0 - alpha) * before) +
                                    geometry::toVector(record.controlPoints[at]) * (alpha * after);
            const Vector3 point = blended / weight;
            points.emplace_back(point.x(), point.y(), point.z());
            weights.push_back(weight);
        }
    }
    const auto position = std::upper_bound(record.knots.begin(), record.knots.end(), x);
    record.knots.insert(position, x);
    record.controlPoints = std::move(points);
    const bool rational =
        !record.weights.empty() || std::any_of(weights.begin(), weights.end(), [](double w) { return w != 1.0; });
    if (rational) record.weights = std::move(weights);
}

SplineRecord splineRecordSegment(SplineRecord record, double a, double b) {
    const double first = record.knots.front();
    const double last = record.knots.back();
    // A cut reaching past the knots keeps to them.
    a = std::clamp(a, first, last);
    b = std::clamp(b, first, last);
    const std::size_t p = record.degree;
    // A cut of no length is the curve's point there. Cutting the usual way
    // would start the controls at the cut's knot, which at the last knot lies
    // past the last control point.
    if (a == b) {
        SplineRecord point;
        point.degree = record.degree;
        point.knots.assign(2 * (p + 1), a);
        point.controlPoints.assign(p + 1, evaluateSplineRecord(record, a).point);
        if (!record.weights.empty()) point.weights.assign(p + 1, 1.0);
        return point;
    }
    for (const double cut : {a, b}) {
        if (!(cut > first && cut < last)) continue;
        while (static_cast<std::size_t>(std::count(record.knots.begin(), record.knots.end(), cut)) < p)
            insertSplineRecordKnot(record, cut);
    }
    std::size_t firstControl = 0;
    if (a > first) {
        const auto at = std::find(record.knots.begin(), record.knots.end(), a);
        firstControl = static_cast<std::size_t>(at - record.knots.begin()) - 1;
    }
    std::vector<double> knots(p + 1, a);
    for (const double knot : record.knots)
        if (knot > a && knot < b) knots.push_back(knot);
    knots.insert(knots.end(), p + 1, b);
    const std::size_t controls = knots.size() - p - 1;
    if (firstControl + controls > record.controlPoints.size() ||
        (!record.weights.empty() && firstControl + controls > record.weights.size()))
        throw std::invalid_argument("Spline record knots do not fit its control points");
    SplineRecord cut;
    cut.degree = record.degree;
    cut.knots = std::move(knots);
    cut.controlPoints.assign(record.controlPoints.begin() + static_cast<std::ptrdiff_t>(firstControl),
                             record.controlPoints.begin() + static_cast<std::ptrdiff_t>(firstControl + controls));
    if (!record.weights.empty())
        cut.weights.assign(record.weights.begin() + static_cast<std::ptrdiff_t>(firstControl),
                           record.weights.begin() + static_cast<std::ptrdiff_t>(firstControl + controls));
    return cut;
}

SplineRecord reversedSplineRecord(SplineRecord record) {
    const double sum = record.knots.front() + record.knots.back();
    std::reverse(record.controlPoints.begin(), record.controlPoints.end());
    std::reverse(record.weights.begin(), record.weights.end());
    std::reverse(record.knots.begin(), record.knots.end());
    for (double& knot : record.knots) knot = sum - knot;
    return record;
}

std::pair<std::vector<double>, std::vector<std::uint32_t>> splineKnotMultiplicities(const std::vector<double>& knots) {
    std::vector<double> values;
    std::vector<std::uint32_t> multiplicities;
    for (const double knot : knots) {
        if (!values.empty() && knot == values.back()) {
            ++multiplicities.back();
        } else {
            values.push_back(knot);
            multiplicities.push_back(1);
        }
    }
    return {std::move(values), std::move(multiplicities)};
}

geometry::CurveId addSplineRecordCurve(BrepBuilder& builder, const SplineRecord& record) {
    auto [values, multiplicities] = splineKnotMultiplicities(record.knots);
    const bool rational =
        std::any_of(record.weights.begin(), record.weights.end(), [](double w) { return !(w == 1.0); });
    if (rational)
        return builder.addRationalBSplineCurve(record.degree, record.controlPoints, std::move(values),
                                               std::move(multiplicities), record.weights, false, false);
    return builder.addBSplineCurve(record.degree, record.controlPoints, std::move(values), std::move(multiplicities),
                                   false, false);
}

Vector3 normalizedOrUnchanged(const Vector3& vector) {
    const double length = std::sqrt(vector.x() * vector.x() + vector.y() * vector.y() + vector.z() * vector.z());
    if (!(length > 0.0)) return vector;
    return vector / length;
}

double relativeFitTolerance(double a, double b, double c) noexcept {
    const double ratio = b / (5.0 * std::max(a, 1e-300));
    return std::fmax(std::min(ratio, 4e-5), c / 4.0);
}

}  // namespace morvi::topology

namespace morvi::topology {

double curveLength(const SplineRecord& record, double a, double b) {
    static constexpr std::array<std::pair<double, double>, 4> gaussLegendre8{
        {{0.1834346424956498, 0.362683783378362},
         {0.525532409916329, 0.3137066458778873},
         {0.7966664774136267, 0.2223810344533745},
         {0.9602898564975363, 0.1012285362903763}}};
    const double middle = (a + b) / 2;
    const double half = (b - a) / 2;
    double sum = 0.0;
    for (const auto& [node, weight] : gaussLegendre8)
        sum += weight * (evaluateSplineRecord(record, middle - node * half).derivative.length() +
                         evaluateSplineRecord(record, middle + node * half).derivative.length());
    return sum * half;
}

}  // namespace morvi::topology
