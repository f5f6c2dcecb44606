#include "document/sketch/intersection/line_spline_intersection.h"

#include <algorithm>
#include <cmath>

#include "document/sketch/intersection/intersection_budget.h"
#include "document/sketch/intersection/span_polynomial.h"
#include "geometry/primitives/geometry_error.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

double finiteLineSplineValue(double value) {
    if (!std::isfinite(value)) geometry::detail::throwInvalidArgument("Parameter-space point must be finite");
    return value;
}

// Signed distance from the line, positive on the left of its direction.
struct LineDistance {
    ParameterPoint2 start;
    double directionU;
    double directionV;
    double length;

    double operator()(const ParameterPoint2& p) const {
        const double du = finiteLineSplineValue(p.u - start.u);
        const double dv = finiteLineSplineValue(p.v - start.v);
        return (dv * directionU - du * directionV) / length;
    }
};

void spendIfCounted(std::uint64_t* budget) {
    if (budget != nullptr) spendIntersectionWork(*budget);
}

// The span's signed distance as a polynomial in u over [0, 1] with its value,
// slope and the breakpoints (0, the critical points inside, 1) between which
// it is monotone.
struct SpanDistanceModel {
    SpanPolynomial polynomial;
    SpanPolynomial slope;
    double epsilon = 0.0;
    std::vector<double> breakpoints;
};

// Up to degree 3 the cubic through four samples is the signed distance.
SpanDistanceModel cubicDistanceModel(const double s0, const double s1, const double s2, const double s3) {
    const double b = s3 - 3.0 * s2 + 3.0 * s1 - s0;
    const double d = s2 - 2.0 * s1 + s0;
    const double a3 = 4.5 * b;
    const double a2 = 4.5 * (d - b);
    const double a1 = 3.0 * (s1 - s0) - 1.5 * d + b;
    SpanDistanceModel model;
    model.polynomial.coefficients = {s0, a1, a2, a3};
    model.slope.coefficients = {a1, 2.0 * a2, 3.0 * a3};
    model.epsilon = std::max(std::max({std::fabs(a3), std::fabs(a2), std::fabs(a1)}) * 1e-12, 1e-14);
    model.breakpoints = {0.0, 1.0};
    const double eps = model.epsilon;
    if (std::fabs(a3) > eps) {
        const double discriminant = 4.0 * a2 * a2 - 12.0 * a3 * a1;
        if (discriminant > 0.0) {
            const double root = std::sqrt(discriminant);
            for (const double u : {(-2.0 * a2 - root) / (6.0 * a3), (root - 2.0 * a2) / (6.0 * a3)})
                if (u > 0.0 && u < 1.0) model.breakpoints.push_back(u);
        }
    } else if (std::fabs(a2) > eps) {
        const double u = -a1 / (2.0 * a2);
        if (u > 0.0 && u < 1.0) model.breakpoints.push_back(u);
    }
    std::sort(model.breakpoints.begin(), model.breakpoints.end());
    return model;
}

// Above degree 3 the span's own polynomial, sampled at degree + 1 points.
SpanDistanceModel spanDistanceModel(const std::vector<double>& nodes, const std::vector<double>& values) {
    SpanDistanceModel model;
    model.polynomial = interpolateSpanSamples(nodes, values);
    model.slope = model.polynomial.derivative();
    double largest = 0.0;
    for (std::size_t i = 1; i < model.polynomial.coefficients.size(); ++i)
        largest = std::max(largest, std::fabs(model.polynomial.coefficients[i]));
    model.epsilon = std::max(largest * 1e-12, 1e-14);
    model.breakpoints = {0.0};
    for (const double u : spanPolynomialRoots(model.slope)) model.breakpoints.push_back(u);
    model.breakpoints.push_back(1.0);
    return model;
}

}  // namespace

std::vector<SketchCurveIntersection> intersectLineAndSpline(const SketchEntity& line, const SketchEntity& spline,
                                                            double tolerance, bool lineBound, std::uint64_t* budget) {
    const auto& curve = std::get<SketchSplineEntity>(spline);
    const auto& straight = std::get<SketchLineEntity>(line);
    const double directionU = finiteLineSplineValue(straight.end.u - straight.start.u);
    const double directionV = finiteLineSplineValue(straight.end.v - straight.start.v);
    const double length = finiteLineSplineValue(std::hypot(directionU, directionV));
    std::vector<SketchCurveIntersection> results;
    if (!(length > 0.0)) return results;
    const LineDistance distance{straight.start, directionU, directionV, length};

    const SketchParameterRange range = sketchEntityDomain(spline);
    (void)sketchEntityPoint(spline, range.start);  // a spline whose knots do not fit fails here
    const int degree = curve.degree;
    const std::size_t controlCount = curve.controls.size();
    const bool cubicModel = degree <= 3;
    const std::vector<double> nodes = cubicModel ? std::vector<double>{} : spanSampleNodes(degree);

    for (std::size_t j = static_cast<std::size_t>(degree); j < controlCount; ++j) {
        spendIfCounted(budget);
        const double lo = std::max(range.lower(), curve.knots[j]);
        const double hi = std::min(range.upper(), curve.knots[j + 1]);
        if (lo >= hi) continue;
        const auto spanDistance = [&](double u) { return distance(sketchEntityPoint(spline, std::lerp(lo, hi, u))); };

        SpanDistanceModel model;
        if (cubicModel) {
            model = cubicDistanceModel(spanDistance(0.0), spanDistance(1.0 / 3.0), spanDistance(2.0 / 3.0),
                                       spanDistance(1.0));
        } else {
            std::vector<double> values;
            for (const double u : nodes) values.push_back(spanDistance(u));
            model = spanDistanceModel(nodes, values);
        }
        // Above degree 3 the sign tests and the bisection use the true
        // distance; the polynomial only places the breakpoints.
        const auto signedValue = [&](double u) { return cubicModel ? model.polynomial.value(u) : spanDistance(u); };

        std::vector<double> candidates;
        for (const double u : {0.0, 1.0}) {
            if (std::fabs(signedValue(u)) <= tolerance && std::fabs(model.slope.value(u)) > model.epsilon)
                candidates.push_back(u);
        }
        for (std::size_t b = 0; b + 1 < model.breakpoints.size(); ++b) {
            double left = model.breakpoints[b];
            double right = model.breakpoints[b + 1];
            double valueLeft = signedValue(left);
            if (!(valueLeft * signedValue(right) < 0.0)) continue;
            for (int step = 0; step < 64; ++step) {
                const double middle = 0.5 * (left + right);
                spendIfCounted(budget);
                const double valueMiddle = signedValue(middle);
                if ((valueLeft < 0.0) != (valueMiddle < 0.0)) {
                    right = middle;
                } else {
                    left = middle;
                    valueLeft = valueMiddle;
                }
            }
            // Rounding can change the sign across a point where the span
            // only touches the line (at a knot, say); a crossing has slope.
            const double root = 0.5 * (left + right);
            if (std::fabs(model.slope.value(root)) > model.epsilon) candidates.push_back(root);
        }

        for (const double u : candidates) {
            const double t = std::lerp(lo, hi, u);
            const ParameterPoint2 point = sketchEntityPoint(spline, t);
            const std::optional<double> onLine = sketchCurveParameter(line, point, tolerance, lineBound);
            if (!onLine) continue;
            const bool repeated = std::any_of(results.begin(), results.end(), [&](const SketchCurveIntersection& r) {
                return std::hypot(r.point.u - point.u, r.point.v - point.v) <= tolerance;
            });
            if (!repeated) results.push_back({*onLine, t, point});
        }
    }
    return results;
}

}  // namespace morvi::document
