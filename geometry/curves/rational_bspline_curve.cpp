#include "geometry/curves/rational_bspline_curve.h"

#include <algorithm>

#include "geometry/splines/bspline_basis.h"

namespace morvi::geometry {

namespace {

// 2^-1012: a smaller denominator would make the quotient lose its meaning.
constexpr double minimumDenominator = 2.2784756311113742e-305;

}  // namespace

RationalBSplineCurve::RationalBSplineCurve(CurveId id, std::uint32_t degree, std::vector<Point3> controlPoints,
                                           std::vector<double> knotValues, std::vector<std::uint32_t> multiplicities,
                                           std::vector<double> weights, bool closed, bool periodic)
    : base_(id, degree, std::move(controlPoints), std::move(knotValues), std::move(multiplicities), closed, periodic),
      weights_(std::move(weights)),
      maximumWeight_(0.0) {
    if (weights_.size() != base_.controlPoints().size())
        detail::throwInvalidArgument("Rational B-spline weight count must equal control-point count");
    for (double w : weights_) {
        if (!isFinite(w) || !(w > 0.0))
            detail::throwInvalidArgument("Rational B-spline weights must be finite and strictly positive");
        maximumWeight_ = std::max(maximumWeight_, w);
    }
}

CurveEvaluation RationalBSplineCurve::evaluate(double t) const {
    const ParameterDomain& domain = base_.domain();
    if (!domain.contains(t)) detail::throwOutOfRange("Curve parameter is outside its domain");
    const auto& points = base_.controlPoints();
    const auto& knots = base_.knots();
    const std::size_t p = base_.degree();
    const std::size_t k = findKnotSpan(knots, base_.degree(), points.size(), domain.upper, t);
    // The derivative uses the degree p - 1 row of the same triangle.
    const auto [basis, lower] = bsplineBasisWithLowerDegree(k, base_.degree(), knots, t);
    const double scale = 1.0 / maximumWeight_;

    double ax = 0.0, ay = 0.0, az = 0.0, w = 0.0;
    for (std::size_t i = 0; i <= p; ++i) {
        const std::size_t j = k - p + i;
        const double a = weights_[j] * scale * basis[i];
        ax += a * points[j].x();
        ay += a * points[j].y();
        az += a * points[j].z();
        w += a;
    }
    if (!isFinite(w) || w <= minimumDenominator)
        detail::throwRuntimeError("Rational B-spline denominator is not safely positive");
    requireFinite(ax, ay, az);

    double dx = 0.0, dy = 0.0, dz = 0.0, dw = 0.0;
    for (std::size_t i = 0; i < p; ++i) {
        const double delta = knots[k + i + 1] - knots[k - p + i + 1];
        if (!(delta > 0.0)) continue;
        const std::size_t j = k - p + i;
        const double factor = lower[i] * static_cast<double>(p) / delta;
        const double a0 = weights_[j] * scale;
        const double a1 = weights_[j + 1] * scale;
        dx += factor * (a1 * points[j + 1].x() - a0 * points[j].x());
        dy += factor * (a1 * points[j + 1].y() - a0 * points[j].y());
        dz += factor * (a1 * points[j + 1].z() - a0 * points[j].z());
        dw += factor * (a1 - a0);
    }
    requireFinite(dx, dy, dz);
    const Vector3 numerator(ax, ay, az);
    const Point3 point = Point3(0.0, 0.0, 0.0) + numerator * (1.0 / w);
    const Vector3 derivativeNumerator = Vector3(dx, dy, dz) * w - numerator * dw;
    const double squared = w * w;
    if (squared == 0.0 || !isFinite(squared))
        detail::throwInvalidArgument("Vector divisor must be finite and non-zero");
    return {point, derivativeNumerator * (1.0 / squared)};
}

}  // namespace morvi::geometry
