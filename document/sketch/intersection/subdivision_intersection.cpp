#include "document/sketch/intersection/subdivision_intersection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/sketch/intersection/intersection_budget.h"
#include "document/sketch/intersection/span_polynomial.h"
#include "geometry/primitives/geometry_error.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

double finiteSubdivisionValue(double value) {
    if (!std::isfinite(value)) geometry::detail::throwInvalidArgument("Parameter-space point must be finite");
    return value;
}

// The real roots in (0, 1) of the derivative of the cubic through four
// samples at 0, 1/3, 2/3 and 1.
std::vector<double> cubicSampleExtremes(double p0, double p1, double p2, double p3) {
    const double b = p3 - 3.0 * p2 + 3.0 * p1 - p0;
    const double d = p2 - 2.0 * p1 + p0;
    const double a3 = 4.5 * b;
    const double a2 = 4.5 * (d - b);
    const double a1 = 3.0 * (p1 - p0) - 1.5 * d + b;
    const double eps = std::max({std::fabs(a3), std::fabs(a2), std::fabs(a1), 1.0}) * 1e-13;
    std::vector<double> roots;
    if (std::fabs(a3) > eps) {
        const double discriminant = 4.0 * a2 * a2 - 12.0 * a3 * a1;
        if (discriminant >= 0.0) {
            const double root = std::sqrt(discriminant);
            roots = {(-2.0 * a2 - root) / (6.0 * a3), (root - 2.0 * a2) / (6.0 * a3)};
        }
    } else if (std::fabs(a2) > eps) {
        roots = {-a1 / (2.0 * a2)};
    }
    std::erase_if(roots, [](double s) { return !(s > 0.0 && s < 1.0); });
    return roots;
}

void includeCubicSplineExtremes(CurveBox& box, const SketchEntity& curve, double a, double b) {
    const ParameterPoint2 p0 = sketchEntityPoint(curve, a);
    const ParameterPoint2 p1 = sketchEntityPoint(curve, std::lerp(a, b, 1.0 / 3.0));
    const ParameterPoint2 p2 = sketchEntityPoint(curve, std::lerp(a, b, 2.0 / 3.0));
    const ParameterPoint2 p3 = sketchEntityPoint(curve, b);
    for (const double s : cubicSampleExtremes(p0.u, p1.u, p2.u, p3.u))
        box.include(sketchEntityPoint(curve, std::lerp(a, b, s)));
    for (const double s : cubicSampleExtremes(p0.v, p1.v, p2.v, p3.v))
        box.include(sketchEntityPoint(curve, std::lerp(a, b, s)));
}

// Above degree 3 a cubic through four samples misses a span's bulges; each
// polynomial piece between knots gets its own extremes.
void includeSpanExtremes(CurveBox& box, const SketchEntity& curve, double a, double b) {
    const auto& spline = std::get<SketchSplineEntity>(curve);
    std::vector<double> cuts{a};
    for (const double knot : spline.knots)
        if (knot > cuts.back() && knot < b) cuts.push_back(knot);
    cuts.push_back(b);
    const std::vector<double> nodes = spanSampleNodes(spline.degree);
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double lo = cuts[i];
        const double hi = cuts[i + 1];
        std::vector<double> xs;
        std::vector<double> ys;
        for (const double s : nodes) {
            const ParameterPoint2 p = sketchEntityPoint(curve, std::lerp(lo, hi, s));
            xs.push_back(p.u);
            ys.push_back(p.v);
        }
        box.include(sketchEntityPoint(curve, hi));
        for (const auto* values : {&xs, &ys}) {
            for (const double s : spanPolynomialRoots(interpolateSpanSamples(nodes, *values).derivative()))
                box.include(sketchEntityPoint(curve, std::lerp(lo, hi, s)));
        }
    }
}

// Every point at theta + k pi within [a, b].
void includePeriodicExtremes(CurveBox& box, const SketchEntity& curve, double theta, double a, double b) {
    const double pi = std::numbers::pi;
    const double first = std::ceil((a - theta) / pi);
    const double last = std::floor((b - theta) / pi);
    for (double k = first; k <= last; k += 1.0) box.include(sketchEntityPoint(curve, theta + k * pi));
}

struct SubdivisionPoint {
    ParameterPoint2 point;
    std::pair<double, double> tangent;
};

SubdivisionPoint pointAndTangent(const SketchEntity& curve, double t) {
    return {sketchEntityPoint(curve, t), sketchCurveTangent(curve, t)};
}

bool piecesCoincide(const SketchEntity& first, const SketchEntity& second, const CurvePiecePair& pair,
                    double tolerance) {
    bool sameWay = true;
    bool oppositeWay = true;
    for (const double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const ParameterPoint2 p = sketchEntityPoint(first, std::lerp(pair.firstLower, pair.firstUpper, f));
        const ParameterPoint2 q = sketchEntityPoint(second, std::lerp(pair.secondLower, pair.secondUpper, f));
        const ParameterPoint2 r = sketchEntityPoint(second, std::lerp(pair.secondUpper, pair.secondLower, f));
        if (std::hypot(finiteSubdivisionValue(p.u - q.u), finiteSubdivisionValue(p.v - q.v)) > tolerance)
            sameWay = false;
        if (std::hypot(finiteSubdivisionValue(p.u - r.u), finiteSubdivisionValue(p.v - r.v)) > tolerance)
            oppositeWay = false;
        if (!sameWay && !oppositeWay) return false;
    }
    return true;
}

struct SubdivisionSearch {
    const SketchEntity& first;
    const SketchEntity& second;
    double tolerance;
    std::uint64_t& budget;
    CurveInterval firstRange;
    CurveInterval secondRange;
    std::vector<SketchCurveIntersection> results;

    void refine(const CurvePiecePair& pair) {
        double g = (pair.firstLower + pair.firstUpper) / 2.0;
        double f = (pair.secondLower + pair.secondUpper) / 2.0;
        for (int iteration = 0; iteration < 32; ++iteration) {
            spendIntersectionWork(budget);
            const SubdivisionPoint p = pointAndTangent(first, g);
            const SubdivisionPoint q = pointAndTangent(second, f);
            const auto [ux, uy] = p.tangent;
            const auto [vx, vy] = q.tangent;
            const double dx = finiteSubdivisionValue(p.point.u - q.point.u);
            const double dy = finiteSubdivisionValue(p.point.v - q.point.v);
            const double c = ux * vy - uy * vx;
            if (std::fabs(c) <= std::hypot(vx, vy) * std::hypot(ux, uy) * 1e-14) break;
            const double nextG = std::clamp(g - (vy * dx - vx * dy) / c, firstRange.first, firstRange.second);
            const double nextF = std::clamp(f - (uy * dx - ux * dy) / c, secondRange.first, secondRange.second);
            if (nextG == g && nextF == f) break;
            g = nextG;
            f = nextF;
        }
        const SubdivisionPoint p = pointAndTangent(first, g);
        const SubdivisionPoint q = pointAndTangent(second, f);
        const double gap =
            std::hypot(finiteSubdivisionValue(p.point.u - q.point.u), finiteSubdivisionValue(p.point.v - q.point.v));
        if (gap > tolerance) return;
        const auto [ux, uy] = p.tangent;
        const auto [vx, vy] = q.tangent;
        if (!(std::fabs(ux * vy - uy * vx) > std::hypot(ux, uy) * 1e-7 * std::hypot(vx, vy))) return;
        const bool repeated = std::any_of(results.begin(), results.end(), [&](const SketchCurveIntersection& r) {
            return std::hypot(r.point.u - p.point.u, r.point.v - p.point.v) <= 4.0 * tolerance;
        });
        if (!repeated) results.push_back({g, f, p.point});
    }
};

}  // namespace

void CurveBox::include(const ParameterPoint2& point) noexcept {
    minX = std::min(minX, point.u);
    minY = std::min(minY, point.v);
    maxX = std::max(maxX, point.u);
    maxY = std::max(maxY, point.v);
}

bool CurveBox::overlaps(const CurveBox& other) const noexcept {
    return !(maxX < other.minX || minX > other.maxX || maxY < other.minY || minY > other.maxY);
}

double CurveBox::diagonal() const noexcept { return std::hypot(maxX - minX, maxY - minY); }

std::vector<CurveInterval> intersectionIntervals(const SketchEntity& curve, bool bound) {
    const SketchParameterRange range = sketchEntityDomain(curve);
    double start = range.start;
    double end = range.end;
    if (const auto* arc = std::get_if<SketchArcEntity>(&curve); arc != nullptr && !bound)
        end = arc->sweep > 0.0 ? start + geometry::twoPi : start - geometry::twoPi;
    const double lo = std::min(start, end);
    const double hi = std::max(start, end);
    std::vector<double> breakpoints{lo};
    if (const auto* spline = std::get_if<SketchSplineEntity>(&curve)) {
        for (const double knot : spline->knots)
            if (knot > lo && knot < hi && knot != breakpoints.back()) breakpoints.push_back(knot);
    } else if (curve.index() == 1 || curve.index() == 3 || curve.index() == 4) {
        for (int i = 1; i <= 7; ++i) breakpoints.push_back(std::lerp(lo, hi, i / 8.0));
    }
    breakpoints.push_back(hi);
    std::vector<CurveInterval> intervals;
    for (std::size_t i = 0; i + 1 < breakpoints.size(); ++i) intervals.emplace_back(breakpoints[i], breakpoints[i + 1]);
    return intervals;
}

CurveBox sketchCurveBox(const SketchEntity& curve, double a, double b, double tolerance) {
    CurveBox box;
    box.include(sketchEntityPoint(curve, a));
    box.include(sketchEntityPoint(curve, b));
    if (const auto* spline = std::get_if<SketchSplineEntity>(&curve)) {
        if (spline->degree <= 3) {
            includeCubicSplineExtremes(box, curve, a, b);
        } else {
            includeSpanExtremes(box, curve, a, b);
        }
    } else if (curve.index() == 1 || curve.index() == 3) {
        includePeriodicExtremes(box, curve, 0.0, a, b);
        includePeriodicExtremes(box, curve, std::numbers::pi / 2.0, a, b);
    } else if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&curve)) {
        const double length = std::hypot(ellipse->majorDirection.u, ellipse->majorDirection.v);
        const double dx = ellipse->majorDirection.u / length;
        const double dy = ellipse->majorDirection.v / length;
        includePeriodicExtremes(box, curve, std::atan2(-ellipse->minorRadius * dy, ellipse->majorRadius * dx), a, b);
        includePeriodicExtremes(box, curve, std::atan2(ellipse->minorRadius * dx, ellipse->majorRadius * dy), a, b);
    }
    const double pad =
        std::max({std::fabs(box.minX), std::fabs(box.maxX), std::fabs(box.minY), std::fabs(box.maxY), 1.0}) *
            std::ldexp(1.0, -46) +
        tolerance * 0.125;
    box.minX -= pad;
    box.minY -= pad;
    box.maxX += pad;
    box.maxY += pad;
    return box;
}

std::pair<double, double> sketchCurveTangent(const SketchEntity& curve, double t) {
    const SketchParameterRange range = sketchEntityDomain(curve);
    const double lo = range.lower();
    const double hi = range.upper();
    const double h = std::max((hi - lo) * 1e-6, 1e-8);
    double t1 = t + h;
    double t0 = t - h;
    if (curve.index() == 5) {
        t1 = std::min(t1, hi);
        t0 = std::max(t0, lo);
    }
    if (t1 <= t0) return {0.0, 0.0};
    const ParameterPoint2 p1 = sketchEntityPoint(curve, t1);
    const ParameterPoint2 p0 = sketchEntityPoint(curve, t0);
    return {finiteSubdivisionValue((p1.u - p0.u) / (t1 - t0)), finiteSubdivisionValue((p1.v - p0.v) / (t1 - t0))};
}

std::vector<SketchCurveIntersection> intersectBySubdivision(const SketchEntity& firstCurve,
                                                            const SketchEntity& secondCurve, double tolerance,
                                                            bool boundFirst, bool boundSecond, std::uint64_t& budget) {
    const std::vector<CurveInterval> firstIntervals = intersectionIntervals(firstCurve, boundFirst);
    const std::vector<CurveInterval> secondIntervals = intersectionIntervals(secondCurve, boundSecond);
    std::vector<CurveBox> firstBoxes;
    std::vector<CurveBox> secondBoxes;
    for (const CurveInterval& interval : firstIntervals) {
        spendIntersectionWork(budget);
        firstBoxes.push_back(sketchCurveBox(firstCurve, interval.first, interval.second, tolerance));
    }
    for (const CurveInterval& interval : secondIntervals) {
        spendIntersectionWork(budget);
        secondBoxes.push_back(sketchCurveBox(secondCurve, interval.first, interval.second, tolerance));
    }
    std::vector<CurvePiecePair> stack;
    for (std::size_t i = 0; i < firstIntervals.size(); ++i) {
        for (std::size_t j = 0; j < secondIntervals.size(); ++j) {
            spendIntersectionWork(budget);
            if (!firstBoxes[i].overlaps(secondBoxes[j])) continue;
            stack.push_back({firstIntervals[i].first, firstIntervals[i].second, secondIntervals[j].first,
                             secondIntervals[j].second, firstBoxes[i], secondBoxes[j], 0});
        }
    }

    SubdivisionSearch search{firstCurve,
                             secondCurve,
                             tolerance,
                             budget,
                             {firstIntervals.front().first, firstIntervals.back().second},
                             {secondIntervals.front().first, secondIntervals.back().second},
                             {}};
    const bool sameFamily = (firstCurve.index() == 5) == (secondCurve.index() == 5);
    while (!stack.empty()) {
        spendIntersectionWork(budget);
        const CurvePiecePair pair = stack.back();
        stack.pop_back();
        if (!pair.firstBox.overlaps(pair.secondBox)) continue;
        const double diagFirst = pair.firstBox.diagonal();
        const double diagSecond = pair.secondBox.diagonal();
        if (4.0 * tolerance >= std::max(diagFirst, diagSecond) || pair.depth >= 88) {
            search.refine(pair);
            continue;
        }
        if (pair.depth < 4 && sameFamily && piecesCoincide(firstCurve, secondCurve, pair, tolerance)) continue;
        CurvePiecePair lower = pair;
        CurvePiecePair upper = pair;
        lower.depth = upper.depth = pair.depth + 1;
        if (diagFirst >= diagSecond) {
            const double middle = (pair.firstLower + pair.firstUpper) * 0.5;
            lower.firstUpper = middle;
            upper.firstLower = middle;
            lower.firstBox = sketchCurveBox(firstCurve, lower.firstLower, middle, tolerance);
            upper.firstBox = sketchCurveBox(firstCurve, middle, upper.firstUpper, tolerance);
        } else {
            const double middle = (pair.secondLower + pair.secondUpper) * 0.5;
            lower.secondUpper = middle;
            upper.secondLower = middle;
            lower.secondBox = sketchCurveBox(secondCurve, lower.secondLower, middle, tolerance);
            upper.secondBox = sketchCurveBox(secondCurve, middle, upper.secondUpper, tolerance);
        }
        stack.push_back(lower);
        stack.push_back(upper);
    }
    return std::move(search.results);
}

}  // namespace morvi::document
