#include "document/sketch/curves/uniform_cubic_fit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace morvi::document {

namespace {

constexpr std::size_t kUniformFitFirstSpans = 16;
constexpr std::size_t kUniformFitCornerSpans = 1024;
constexpr std::uint64_t kUniformFitLargestSpanLimit = std::uint64_t{1} << 62;
constexpr double kUniformFitGaussLow = 0.2113248654051871;
constexpr double kUniformFitGaussHigh = 0.7886751345948129;
constexpr double kUniformFitGoldenStep = 0.6180339887498949;

CurvePoint operator+(const CurvePoint& a, const CurvePoint& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
CurvePoint operator-(const CurvePoint& a, const CurvePoint& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
CurvePoint operator*(double s, const CurvePoint& a) { return {s * a[0], s * a[1], s * a[2]}; }

double uniformFitDistance(const CurvePoint& a, const CurvePoint& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

bool isPowerOfTwoSpanLimit(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The five-point one-sided difference at u = 0 (fromEnd false) or the
// negated one at u = 1, the step one eighth of a span.
CurvePoint uniformFitEndTangent(CurveSampleCache& cache, std::size_t spans, bool fromEnd) {
    const std::uint64_t steps = 8 * static_cast<std::uint64_t>(spans);
    const double h = 1.0 / static_cast<double>(steps);
    std::array<CurvePoint, 5> f;
    for (std::uint64_t k = 0; k < 5; ++k) {
        const std::uint64_t i = fromEnd ? steps - k : k;
        f[k] = steps <= cache.latticeSize() ? cache.at(i, steps)
                                            : cache.direct(static_cast<double>(i) / static_cast<double>(steps));
    }
    const CurvePoint sum = (-25.0) * f[0] + 48.0 * f[1] + (-36.0) * f[2] + 16.0 * f[3] + (-3.0) * f[4];
    return (fromEnd ? -1.0 : 1.0) / (12.0 * h) * sum;
}

}  // namespace

CurveSampleCache::CurveSampleCache(const CurvePointFunction& curve, std::size_t spanLimit)
    : curve_(curve), latticeSize_(2 * static_cast<std::uint64_t>(spanLimit)) {}

const CurvePoint& CurveSampleCache::at(std::uint64_t i, std::uint64_t m) {
    if (m == 0 || latticeSize_ % m != 0 || i > m)
        throw std::invalid_argument("Curve samples lie on a lattice of twice the span limit");
    const std::uint64_t index = i * (latticeSize_ / m);
    if (const auto found = samples_.find(index); found != samples_.end()) return found->second;
    const CurvePoint point = curve_(static_cast<double>(i) / static_cast<double>(m));
    return samples_.emplace(index, point).first->second;
}

std::array<double, 4> uniformCubicBasis(std::size_t span, double x, std::size_t spans) {
    const double n = static_cast<double>(spans);
    const auto knot = [n](double k) { return std::clamp(k, 0.0, n); };
    const double s = static_cast<double>(span);
    std::array<double, 4> left{}, right{}, values{1.0, 0.0, 0.0, 0.0};
    for (int j = 1; j <= 3; ++j) {
        left[j] = x - knot(s + 1.0 - j);
        right[j] = knot(s + j) - x;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double temp = values[r] / (right[r + 1] + left[j - r]);
            values[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        values[j] = saved;
    }
    return values;
}

CurvePoint uniformCubicPoint(const std::vector<CurvePoint>& controlPoints, std::size_t spans, double u) {
    if (spans == 0 || controlPoints.size() != spans + 3)
        throw std::invalid_argument("A uniform cubic spline of n spans has n + 3 control points");
    u = std::clamp(u, 0.0, 1.0);
    const double x = static_cast<double>(spans) * u;
    const std::size_t span = std::min(spans - 1, static_cast<std::size_t>(x));
    const std::array<double, 4> basis = uniformCubicBasis(span, x, spans);
    CurvePoint point{0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < 4; ++k) point = point + basis[k] * controlPoints[span + k];
    return point;
}

std::vector<CurvePoint> interpolateUniformCubic(CurveSampleCache& cache, std::size_t spans) {
    if (spans < 2) throw std::invalid_argument("Curve interpolation needs at least two spans");
    const std::size_t n = spans;
    std::vector<CurvePoint> p(n + 3);
    p[0] = cache.at(0, 1);
    p[n + 2] = cache.at(1, 1);
    p[1] = p[0] + (1.0 / (3.0 * static_cast<double>(n))) * uniformFitEndTangent(cache, n, false);
    p[n + 1] = p[n + 2] - (1.0 / (3.0 * static_cast<double>(n))) * uniformFitEndTangent(cache, n, true);

    // Row j - 1 holds knot j's equation a P(j) + b P(j+1) + c P(j+2) = curve(j / n)
    // in the unknowns P(2) ... P(n).
    const std::size_t rows = n - 1;
    std::vector<double> sub(rows), diagonal(rows), super(rows);
    std::vector<CurvePoint> rhs(rows);
    for (std::size_t j = 1; j < n; ++j) {
        const std::array<double, 4> basis = uniformCubicBasis(j, static_cast<double>(j), n);
        sub[j - 1] = basis[0];
        diagonal[j - 1] = basis[1];
        super[j - 1] = basis[2];
        rhs[j - 1] = cache.at(j, n);
    }
    rhs.front() = rhs.front() - sub.front() * p[1];
    rhs.back() = rhs.back() - super.back() * p[n + 1];
    for (std::size_t r = 1; r < rows; ++r) {
        const double factor = sub[r] / diagonal[r - 1];
        diagonal[r] -= factor * super[r - 1];
        rhs[r] = rhs[r] - factor * rhs[r - 1];
    }
    p[rows + 1] = (1.0 / diagonal[rows - 1]) * rhs[rows - 1];
    for (std::size_t r = rows - 1; r-- > 0;) p[r + 2] = (1.0 / diagonal[r]) * (rhs[r] - super[r] * p[r + 3]);
    return p;
}

UniformCubicError measureUniformCubicFit(const std::vector<CurvePoint>& controlPoints, CurveSampleCache& cache,
                                         std::size_t spans, double tolerance) {
    UniformCubicError result;
    const double n = static_cast<double>(spans);
    for (std::size_t i = 0; i < spans; ++i) {
        const double at = static_cast<double>(i);
        const double midpoint = (at + 0.5) / n;
        double error =
            uniformFitDistance(uniformCubicPoint(controlPoints, spans, midpoint), cache.at(2 * i + 1, 2 * spans));
        for (const double gauss : {(at + kUniformFitGaussLow) / n, (at + kUniformFitGaussHigh) / n})
            error = std::max(error,
                             uniformFitDistance(uniformCubicPoint(controlPoints, spans, gauss), cache.direct(gauss)));
        if (error > tolerance) ++result.badSpans;
        result.maxError = std::max(result.maxError, error);
    }
    // Quasi-random samples catch what lies between the measured points; they
    // do not count bad spans.
    const std::size_t extra = std::max<std::size_t>(64, spans / 4);
    double u = 0.0;
    for (std::size_t k = 1; k <= extra; ++k) {
        u += kUniformFitGoldenStep;
        u -= std::floor(u);
        result.maxError =
            std::max(result.maxError, uniformFitDistance(uniformCubicPoint(controlPoints, spans, u), cache.direct(u)));
    }
    return result;
}

UniformCubicSplineFit fitUniformCubicSpline(const CurvePointFunction& curve, double tolerance, std::size_t spanLimit) {
    // The sample lattice has 2 x span limit steps, which must fit its 64-bit
    // indices: a larger limit would wrap the lattice to nothing.
    if (!(tolerance > 0.0) || spanLimit < kUniformFitFirstSpans || !isPowerOfTwoSpanLimit(spanLimit) ||
        static_cast<std::uint64_t>(spanLimit) > kUniformFitLargestSpanLimit)
        throw std::invalid_argument(
            "Curve fit needs a positive tolerance and a power-of-two span limit of at least 16");
    CurveSampleCache cache(curve, spanLimit);
    std::size_t n = kUniformFitFirstSpans;
    std::vector<CurvePoint> controls = interpolateUniformCubic(cache, n);
    UniformCubicError error = measureUniformCubicFit(controls, cache, n, tolerance);
    std::size_t previousSpans = 0;
    double previousError = 0.0;
    UniformCubicSplineFit fit;
    for (;;) {
        fit.maxError = error.maxError;
        if (error.maxError <= tolerance) {
            fit.controlPoints = std::move(controls);
            return fit;
        }
        // Near a corner or a jump the error falls much slower than the fourth
        // power of the span count, and only in a few spans.
        const bool slow =
            previousSpans != 0 &&
            error.maxError > std::pow(static_cast<double>(previousSpans) / static_cast<double>(n), 1.5) * previousError;
        const bool localized = 20 * error.badSpans <= n;
        if (n >= spanLimit) {
            fit.status = slow && localized ? 1 : 2;
            return fit;
        }
        if (slow && localized && n >= kUniformFitCornerSpans) {
            fit.status = 1;
            return fit;
        }
        const double target = static_cast<double>(n) * 1.15 * std::pow(error.maxError / tolerance, 0.25);
        std::size_t next = 2 * n;
        while (static_cast<double>(next) < target && next < spanLimit) next *= 2;
        previousSpans = n;
        previousError = error.maxError;
        n = std::min(next, spanLimit);
        controls = interpolateUniformCubic(cache, n);
        error = measureUniformCubicFit(controls, cache, n, tolerance);
    }
}

}  // namespace morvi::document
