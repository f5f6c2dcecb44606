#include "geometry/curves/bspline_curve.h"

#include <algorithm>
#include <cmath>

#include "geometry/splines/bspline_basis.h"

namespace morvi::geometry {

namespace {

std::vector<double> expandCurveKnots(const std::vector<double>& values,
                                     const std::vector<std::uint32_t>& multiplicities, std::uint32_t degree,
                                     std::size_t controlCount) {
    if (values.size() < 2 || values.size() != multiplicities.size())
        detail::throwInvalidArgument("B-spline knot values and multiplicities must have equal non-trivial counts");
    const std::uint64_t limit = static_cast<std::uint64_t>(degree) + 1;
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (!isFinite(values[k]) || (k > 0 && !(values[k] > values[k - 1])))
            detail::throwInvalidArgument("B-spline knot values must be finite and strictly increasing");
        if (multiplicities[k] < 1 || multiplicities[k] > limit)
            detail::throwInvalidArgument("B-spline knot multiplicity must be between one and degree plus one");
        if (total > UINT64_MAX - multiplicities[k]) detail::throwInvalidArgument("B-spline knot count overflows");
        total += multiplicities[k];
    }
    if (total != static_cast<std::uint64_t>(controlCount) + degree + 1)
        detail::throwInvalidArgument("B-spline expanded knot count must equal control count plus degree plus one");
    std::vector<double> knots;
    knots.reserve(static_cast<std::size_t>(total));
    for (std::size_t k = 0; k < values.size(); ++k) knots.insert(knots.end(), multiplicities[k], values[k]);
    return knots;
}

double largestAbsoluteCoordinate(const std::vector<Point3>& points) {
    double scale = 1.0;
    for (const Point3& p : points) scale = std::max({scale, std::fabs(p.x()), std::fabs(p.y()), std::fabs(p.z())});
    return scale;
}

}  // namespace

BSplineCurve::BSplineCurve(CurveId id, std::uint32_t degree, std::vector<Point3> controlPoints,
                           std::vector<double> knotValues, std::vector<std::uint32_t> multiplicities, bool closed,
                           bool periodic)
    : id_(id),
      degree_(degree),
      controlPoints_(std::move(controlPoints)),
      knotValues_(std::move(knotValues)),
      multiplicities_(std::move(multiplicities)),
      closed_(closed),
      periodic_(periodic) {
    if (!id_.isValid()) detail::throwInvalidArgument("Curve ID must be valid");
    if (degree_ < 1) detail::throwInvalidArgument("B-spline degree must be positive");
    if (controlPoints_.size() < static_cast<std::size_t>(degree_) + 1)
        detail::throwInvalidArgument("B-spline control-point count must exceed its degree");
    knots_ = expandCurveKnots(knotValues_, multiplicities_, degree_, controlPoints_.size());
    domain_ = {knots_[degree_], knots_[controlPoints_.size()]};
    domain_.validate();
    if (closed_) {
        const double tolerance = 1e-12 * largestAbsoluteCoordinate(controlPoints_);
        const Point3 start = evaluate(domain_.lower).point;
        const Point3 end = evaluate(domain_.upper).point;
        if ((end - start).length() > tolerance)
            detail::throwInvalidArgument("Closed B-spline curve endpoints must coincide");
    }
    if (periodic_ && !closed_) detail::throwInvalidArgument("A periodic B-spline curve must also be closed");
}

CurveEvaluation BSplineCurve::evaluate(double t) const {
    if (!domain_.contains(t)) detail::throwOutOfRange("Curve parameter is outside its domain");
    const std::size_t n = controlPoints_.size();
    const std::size_t p = degree_;
    const std::size_t k = findKnotSpan(knots_, degree_, n, domain_.upper, t);
    // The derivative uses the degree p - 1 row of the same triangle.
    const auto [basis, lower] = bsplineBasisWithLowerDegree(k, degree_, knots_, t);
    double x = 0.0, y = 0.0, z = 0.0;
    for (std::size_t i = 0; i <= p; ++i) {
        const Point3& c = controlPoints_[k - p + i];
        x += basis[i] * c.x();
        y += basis[i] * c.y();
        z += basis[i] * c.z();
    }
    double dx = 0.0, dy = 0.0, dz = 0.0;
    for (std::size_t i = 0; i < p; ++i) {
        const double delta = knots_[k + i + 1] - knots_[k - p + i + 1];
        if (!(delta > 0.0)) continue;
        const double factor = lower[i] * static_cast<double>(p) / delta;
        const Point3& a = controlPoints_[k - p + i];
        const Point3& b = controlPoints_[k - p + i + 1];
        dx += factor * (b.x() - a.x());
        dy += factor * (b.y() - a.y());
        dz += factor * (b.z() - a.z());
    }
    // A non-finite term leaves every later partial sum non-finite, so the
    // totals carry the check of each step.
    return {Point3(x, y, z), Vector3(dx, dy, dz)};
}

}  // namespace morvi::geometry
