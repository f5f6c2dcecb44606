#include "topology/prismatic/section_spline.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace morvi::topology::prismatic {

namespace {

constexpr std::uint32_t maximumDegree = 15;

// The span i with knots[i] <= t < knots[i + 1] among the domain's spans; the
// domain's end takes the last span.
std::size_t findSpan(const std::vector<double>& knots, std::size_t degree, std::size_t controlCount, double t) {
    if (t >= knots[controlCount]) return controlCount - 1;
    std::size_t low = degree;
    std::size_t high = controlCount;
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (t < knots[middle]) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return low;
}

// The p + 1 non-zero basis functions of the span and their first derivatives
// (the triangular table of the Cox-de Boor recursion).
void basisWithDerivatives(const std::vector<double>& knots, std::size_t span, std::size_t p, double t,
                          std::vector<double>& values, std::vector<double>& derivatives) {
    std::vector<std::vector<double>> table(p + 1, std::vector<double>(p + 1, 0.0));
    std::vector<double> left(p + 1, 0.0);
    std::vector<double> right(p + 1, 0.0);
    table[0][0] = 1.0;
    for (std::size_t j = 1; j <= p; ++j) {
        left[j] = t - knots[span + 1 - j];
        right[j] = knots[span + j] - t;
        double saved = 0.0;
        for (std::size_t r = 0; r < j; ++r) {
            table[j][r] = right[r + 1] + left[j - r];  // knot differences, lower triangle
            const double term = table[j][r] == 0.0 ? 0.0 : table[r][j - 1] / table[j][r];
            table[r][j] = saved + right[r + 1] * term;
            saved = left[j - r] * term;
        }
        table[j][j] = saved;
    }
    values.assign(p + 1, 0.0);
    derivatives.assign(p + 1, 0.0);
    for (std::size_t j = 0; j <= p; ++j) values[j] = table[j][p];
    // First derivative of each function from the degree p - 1 row.
    for (std::size_t r = 0; r <= p; ++r) {
        double d = 0.0;
        if (r >= 1 && table[p][r - 1] != 0.0) d += table[r - 1][p - 1] / table[p][r - 1];
        if (r + 1 <= p && table[p][r] != 0.0) d -= table[r][p - 1] / table[p][r];
        derivatives[r] = static_cast<double>(p) * d;
    }
}

}  // namespace

SectionSpline::SectionSpline(std::uint32_t degree, std::vector<double> knots, std::vector<SectionPoint> controls,
                             std::vector<double> weights)
    : degree_(degree), knots_(std::move(knots)), controls_(std::move(controls)), weights_(std::move(weights)) {
    const std::size_t n = controls_.size();
    if (degree_ < 1 || degree_ > maximumDegree || n <= degree_ || knots_.size() != n + degree_ + 1 ||
        (!weights_.empty() && weights_.size() != n))
        throw std::invalid_argument("Invalid section spline");
    if (!std::is_sorted(knots_.begin(), knots_.end()) ||
        !std::all_of(knots_.begin(), knots_.end(), [](double k) { return std::isfinite(k); }) ||
        !(knots_[n] > knots_[degree_]))
        throw std::invalid_argument("Invalid section spline knots");
    for (double w : weights_) {
        if (!std::isfinite(w) || !(w > 0.0)) throw std::invalid_argument("Invalid section spline weight");
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double span = knots_[i + degree_ + 1] - knots_[i + 1];
        if (!(span > 0.0)) continue;
        const double step = std::hypot(controls_[i + 1].x - controls_[i].x, controls_[i + 1].y - controls_[i].y);
        derivativeBound_ = std::max(derivativeBound_, degree_ * step / span);
    }
    if (!weights_.empty()) {
        const auto [smallest, largest] = std::minmax_element(weights_.begin(), weights_.end());
        const double ratio = *largest / *smallest;
        derivativeBound_ *= ratio * ratio;
    }
}

SectionSample SectionSpline::evaluate(double t) const {
    const std::size_t n = controls_.size();
    const std::size_t p = degree_;
    t = std::clamp(t, domainStart(), domainEnd());
    const std::size_t span = findSpan(knots_, p, n, t);
    std::vector<double> values;
    std::vector<double> derivatives;
    basisWithDerivatives(knots_, span, p, t, values, derivatives);
    double x = 0.0, y = 0.0, dx = 0.0, dy = 0.0, w = 0.0, dw = 0.0;
    for (std::size_t j = 0; j <= p; ++j) {
        const std::size_t index = span - p + j;
        const double weight = weights_.empty() ? 1.0 : weights_[index];
        x += values[j] * weight * controls_[index].x;
        y += values[j] * weight * controls_[index].y;
        dx += derivatives[j] * weight * controls_[index].x;
        dy += derivatives[j] * weight * controls_[index].y;
        w += values[j] * weight;
        dw += derivatives[j] * weight;
    }
    if (weights_.empty()) return {{x, y}, {dx, dy}};
    const SectionPoint point{x / w, y / w};
    return {point, {(dx - point.x * dw) / w, (dy - point.y * dw) / w}};
}

}  // namespace morvi::topology::prismatic
