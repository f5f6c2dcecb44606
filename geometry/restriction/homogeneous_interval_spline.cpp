#include "geometry/restriction/homogeneous_interval_spline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "geometry/curves/bspline_curve.h"
#include "geometry/curves/rational_bspline_curve.h"
#include "geometry/intersection/intersection_chart.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/pcurves/parameter_rational_bspline_curve.h"

namespace morvi::geometry {

namespace {

using topology::nextAbove;
using topology::nextBelow;

// One outward step on both sides even where the product is exact: the stored
// control is itself only known to the last place.
PatchInterval weightedCoordinate(double weight, double coordinate) {
    const double product = weight * coordinate;
    if (!std::isfinite(product)) topology::throwPatchProductOverflow();
    return {nextBelow(product), nextAbove(product)};
}

HomogeneousIntervalPoint homogeneousPoint(double x, double y, double z, double w, bool planar) {
    HomogeneousIntervalPoint point;
    point.x = weightedCoordinate(w, x);
    point.y = weightedCoordinate(w, y);
    point.z = planar ? PatchInterval{0.0, 0.0} : weightedCoordinate(w, z);
    point.w = {w, w};
    return point;
}

HomogeneousIntervalSpline modelSpline(const BSplineCurve& base, const std::vector<double>* weights) {
    requireRestrictionLimits(base.degree(), base.controlPoints().size());
    HomogeneousIntervalSpline spline;
    spline.degree = base.degree();
    spline.knots = base.knots();
    spline.controls.reserve(base.controlPoints().size());
    for (std::size_t i = 0; i < base.controlPoints().size(); ++i) {
        const Point3& p = base.controlPoints()[i];
        const double w = weights != nullptr ? (*weights)[i] : 1.0;
        spline.controls.push_back(homogeneousPoint(p.x(), p.y(), p.z(), w, false));
    }
    return spline;
}

HomogeneousIntervalSpline planarSpline(const ParameterBSplineCurve& base, const std::vector<ParameterPoint2>& points,
                                       const std::vector<double>* weights) {
    requireRestrictionLimits(base.degree(), points.size());
    HomogeneousIntervalSpline spline;
    spline.degree = base.degree();
    spline.knots = base.knots();
    spline.controls.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double w = weights != nullptr ? (*weights)[i] : 1.0;
        spline.controls.push_back(homogeneousPoint(points[i].u, points[i].v, 0.0, w, true));
    }
    return spline;
}

HomogeneousIntervalPoint blend(const HomogeneousIntervalPoint& previous, const HomogeneousIntervalPoint& current,
                               const PatchInterval& alpha) {
    const PatchInterval beta{nextBelow(1.0 - alpha.hi), nextAbove(1.0 - alpha.lo)};
    return {beta * previous.x + alpha * current.x, beta * previous.y + alpha * current.y,
            beta * previous.z + alpha * current.z, beta * previous.w + alpha * current.w};
}

// Every running sum of the bound rounds up, and a zero sum still moves to
// the smallest subnormal so that the bound is never an exact zero by accident.
double raisedSum(double sum, double term) { return nextAbove(sum + term); }

std::ptrdiff_t firstGreater(const std::vector<double>& knots, double x) {
    return std::upper_bound(knots.begin(), knots.end(), x) - knots.begin();
}

std::ptrdiff_t firstNotLess(const std::vector<double>& knots, double x) {
    return std::lower_bound(knots.begin(), knots.end(), x) - knots.begin();
}

}  // namespace

void requireRestrictionLimits(std::uint32_t degree, std::size_t controls) {
    if (degree > maximumRestrictionDegree || controls > maximumRestrictionControls)
        throw std::length_error("Native restriction control or degree budget exceeded");
}

HomogeneousIntervalSpline toHomogeneousIntervalSpline(const BSplineCurve& spline) {
    return modelSpline(spline, nullptr);
}

HomogeneousIntervalSpline toHomogeneousIntervalSpline(const RationalBSplineCurve& spline) {
    return modelSpline(spline.base(), &spline.weights());
}

HomogeneousIntervalSpline toHomogeneousIntervalSpline(const ParameterBSplineCurve& spline) {
    return planarSpline(spline, spline.controlPoints(), nullptr);
}

HomogeneousIntervalSpline toHomogeneousIntervalSpline(const ParameterRationalBSplineCurve& spline) {
    // The stored points and weights, never the weighted numerator.
    return planarSpline(spline.numerator(), spline.controlPoints(), &spline.weights());
}

void insertRestrictionKnot(HomogeneousIntervalSpline& spline, double knot) {
    const auto p = static_cast<std::ptrdiff_t>(spline.degree);
    const std::vector<double>& u = spline.knots;
    const auto& controls = spline.controls;
    const auto n = static_cast<std::ptrdiff_t>(controls.size());
    const std::ptrdiff_t k = firstGreater(u, knot) - 1;
    const auto s = static_cast<std::ptrdiff_t>(std::count(u.begin(), u.end(), knot));
    if (s >= p) return;
    if (!(k >= p && k <= n && s <= k && k - s <= n - 1))
        throw std::invalid_argument("Unsupported native knot insertion span");

    std::vector<HomogeneousIntervalPoint> inserted(static_cast<std::size_t>(n + 1));
    for (std::ptrdiff_t i = 0; i <= k - p; ++i) inserted[i] = controls[i];
    for (std::ptrdiff_t i = k - s; i < n; ++i) inserted[i + 1] = controls[i];
    for (std::ptrdiff_t j = k - p + 1; j <= k - s; ++j) {
        const PatchInterval span = differenceOf(u[j + p], u[j]);
        const PatchInterval alpha = differenceOf(knot, u[j]) * reciprocal(span);
        inserted[j] = blend(controls[j - 1], controls[j], alpha);
    }
    spline.controls = std::move(inserted);
    spline.knots.insert(spline.knots.begin() + k + 1, knot);
}

HomogeneousIntervalSpline restrictHomogeneousSpline(HomogeneousIntervalSpline&& spline, ParameterDomain range) {
    // The workspace is released on every exit, failures included.
    HomogeneousIntervalSpline work = std::move(spline);
    spline = HomogeneousIntervalSpline{};
    requireRestrictionLimits(work.degree, work.controls.size());
    for (std::uint32_t i = 0; i < work.degree; ++i) insertRestrictionKnot(work, range.lower);
    for (std::uint32_t i = 0; i < work.degree; ++i) insertRestrictionKnot(work, range.upper);

    const auto p = static_cast<std::ptrdiff_t>(work.degree);
    const std::ptrdiff_t f = firstGreater(work.knots, range.lower) - p - 1;
    const std::ptrdiff_t g = firstNotLess(work.knots, range.upper) - 1;
    if (!(0 <= f && f <= g && g < static_cast<std::ptrdiff_t>(work.controls.size())))
        throw std::invalid_argument("Invalid restricted control range");

    HomogeneousIntervalSpline piece;
    piece.degree = work.degree;
    piece.controls.assign(work.controls.begin() + f, work.controls.begin() + g + 1);
    piece.knots.assign(work.degree + 1, range.lower);
    for (double k : work.knots)
        if (range.lower < k && k < range.upper) piece.knots.push_back(k);
    piece.knots.insert(piece.knots.end(), work.degree + 1, range.upper);
    return piece;
}

ResolvedRestrictedSpline resolveRestrictedSpline(const HomogeneousIntervalSpline& spline, bool rational,
                                                 unsigned dimensions) {
    double minWeight = rational ? std::numeric_limits<double>::infinity() : 1.0;
    double maxWeightDeviation = 0.0;
    double maxCoordinateDeviation = 0.0;
    double maxNorm = 0.0;
    ResolvedRestrictedSpline resolved;
    resolved.points.reserve(spline.controls.size());
    for (const HomogeneousIntervalPoint& control : spline.controls) {
        const double h = control.w.lo;
        const double g = control.w.hi;
        const double l = rational ? intervalMidpoint(control.w) : 1.0;
        if (!(h > 0.0) || !std::isfinite(l)) throw std::invalid_argument("Restricted homogeneous weight is unresolved");

        const PatchInterval* coordinates[3] = {&control.x, &control.y, &control.z};
        std::array<double, 3> point{0.0, 0.0, 0.0};
        double deviation = 0.0;
        double norm = 0.0;
        for (unsigned c = 0; c < dimensions && c < 3; ++c) {
            const PatchInterval& value = *coordinates[c];
            const double a = intervalMidpoint(value) / l;
            const double b = l * a;
            if (!std::isfinite(b)) topology::throwPatchProductOverflow();
            const double below = std::fabs(nextBelow(value.lo - nextAbove(b)));
            const double above = std::fabs(nextAbove(value.hi - nextBelow(b)));
            deviation = raisedSum(deviation, std::max(below, above));
            norm = raisedSum(norm, std::fabs(a));
            point[c] = a;
        }
        minWeight = std::min(minWeight, h);
        maxWeightDeviation =
            std::max(maxWeightDeviation, std::max(std::fabs(nextAbove(g - l)), std::fabs(nextBelow(h - l))));
        maxCoordinateDeviation = std::max(maxCoordinateDeviation, deviation);
        maxNorm = std::max(maxNorm, norm);
        resolved.points.push_back(point);
        if (rational) resolved.weights.push_back(l);
    }

    for (double knot : spline.knots) {
        if (!resolved.knotValues.empty() && resolved.knotValues.back() == knot) {
            ++resolved.multiplicities.back();
            continue;
        }
        resolved.knotValues.push_back(knot);
        resolved.multiplicities.push_back(1);
    }
    const double weighted = nextAbove(maxNorm * maxWeightDeviation);
    resolved.positionalError = nextAbove(nextAbove(weighted + maxCoordinateDeviation) / minWeight);
    return resolved;
}

}  // namespace morvi::geometry
