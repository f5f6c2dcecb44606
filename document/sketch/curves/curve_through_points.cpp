#include "document/sketch/curves/curve_through_points.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::document {

namespace {

constexpr double kCurveThroughPointsCoordinateLimit = 1000000.0;
constexpr int kCurveSpanSimpsonSteps = 32;

using SpanTriple = std::array<double, 3>;

SpanTriple spanTripleOf(const geometry::Point3& p) { return {p.x(), p.y(), p.z()}; }
SpanTriple spanTripleSum(const SpanTriple& a, const SpanTriple& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
SpanTriple spanTripleDifference(const SpanTriple& a, const SpanTriple& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
SpanTriple spanTripleScaled(double s, const SpanTriple& a) { return {s * a[0], s * a[1], s * a[2]}; }
double spanTripleLength(const SpanTriple& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

[[noreturn]] void refuseReferenceCurve(const std::string& sentence) {
    throw std::invalid_argument("reference_curve_invalid: " + sentence);
}

bool curvePointInRange(const geometry::Point3& p) {
    for (const double c : {p.x(), p.y(), p.z()}) {
        if (!std::isfinite(c) || std::fabs(c) > kCurveThroughPointsCoordinateLimit) return false;
    }
    return true;
}

// The world axis along which the chord changes least: z unless y is
// smaller, then x unless the chosen one is larger than x.
std::size_t leastChangingSpanAxis(const CurveSpan& span) {
    const SpanTriple chord = spanTripleDifference(spanTripleOf(span[3]), spanTripleOf(span[0]));
    std::size_t axis = 2;
    if (std::fabs(chord[2]) > std::fabs(chord[1])) axis = 1;
    if (std::fabs(chord[axis]) > std::fabs(chord[0])) axis = 0;
    return axis;
}

geometry::Direction3 worldCurveAxis(std::size_t axis) {
    return geometry::Direction3(axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0);
}

}  // namespace

void ReferenceCurveInputs::check(double tolerance) const {
    if (kind != 1) refuseReferenceCurve("this version makes a curve through points only");
    if (points.size() < 2) refuseReferenceCurve("a curve through points needs at least two points");
    if (points.size() > kCurveThroughPointsLimit)
        refuseReferenceCurve("a curve through points takes at most 200 points");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        if (!curvePointInRange(points[i])) refuseReferenceCurve("point " + number + " is out of range");
        if (i > 0 &&
            !(spanTripleLength(spanTripleDifference(spanTripleOf(points[i]), spanTripleOf(points[i - 1]))) > tolerance))
            throw std::invalid_argument("reference_curve_points_coincide: point " + number +
                                        " lies on the point before it");
    }
}

std::vector<CurveSpan> curveThroughPointsSpans(const ReferenceCurveInputs& inputs) {
    const std::size_t n = inputs.points.size();
    if (n < 2) return {};
    std::vector<SpanTriple> p;
    for (const geometry::Point3& point : inputs.points) p.push_back(spanTripleOf(point));
    std::vector<double> h(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) h[k] = spanTripleLength(spanTripleDifference(p[k + 1], p[k]));

    // Natural ends: the second derivatives at the first and last point are
    // zero; the interior ones solve a tridiagonal system.
    std::vector<SpanTriple> m(n, SpanTriple{0.0, 0.0, 0.0});
    if (n >= 3) {
        const std::size_t rows = n - 2;
        std::vector<double> diagonal(rows), super(rows);
        std::vector<SpanTriple> rhs(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            diagonal[i] = 2.0 * (h[i] + h[i + 1]);
            super[i] = h[i + 1];
            rhs[i] = spanTripleScaled(
                6.0, spanTripleDifference(spanTripleScaled(1.0 / h[i + 1], spanTripleDifference(p[i + 2], p[i + 1])),
                                          spanTripleScaled(1.0 / h[i], spanTripleDifference(p[i + 1], p[i]))));
        }
        for (std::size_t i = 1; i < rows; ++i) {
            const double factor = h[i] / diagonal[i - 1];  // row i's sub-diagonal is h[i]
            diagonal[i] -= factor * super[i - 1];
            rhs[i] = spanTripleDifference(rhs[i], spanTripleScaled(factor, rhs[i - 1]));
        }
        m[rows] = spanTripleScaled(1.0 / diagonal[rows - 1], rhs[rows - 1]);
        for (std::size_t i = rows - 1; i-- > 0;)
            m[i + 1] =
                spanTripleScaled(1.0 / diagonal[i], spanTripleDifference(rhs[i], spanTripleScaled(super[i], m[i + 2])));
    }

    std::vector<CurveSpan> spans;
    spans.reserve(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const SpanTriple v = spanTripleScaled(1.0 / h[k], spanTripleDifference(p[k + 1], p[k]));
        const SpanTriple b1 = spanTripleSum(
            p[k], spanTripleScaled(
                      h[k] / 3.0,
                      spanTripleDifference(
                          v, spanTripleScaled(h[k] / 6.0, spanTripleSum(spanTripleScaled(2.0, m[k]), m[k + 1])))));
        const SpanTriple b2 = spanTripleDifference(
            p[k + 1],
            spanTripleScaled(
                h[k] / 3.0,
                spanTripleSum(v, spanTripleScaled(h[k] / 6.0, spanTripleSum(spanTripleScaled(2.0, m[k + 1]), m[k])))));
        spans.push_back({inputs.points[k], geometry::Point3(b1[0], b1[1], b1[2]), geometry::Point3(b2[0], b2[1], b2[2]),
                         inputs.points[k + 1]});
    }
    return spans;
}

CurveMeasure measureCurveThroughPoints(const ReferenceCurveInputs& inputs) {
    CurveMeasure measure;
    if (inputs.points.size() < 2) return measure;
    measure.start = inputs.points.front();
    measure.end = inputs.points.back();
    for (const CurveSpan& span : curveThroughPointsSpans(inputs)) {
        const SpanTriple d0 = spanTripleDifference(spanTripleOf(span[1]), spanTripleOf(span[0]));
        const SpanTriple d1 = spanTripleDifference(spanTripleOf(span[2]), spanTripleOf(span[1]));
        const SpanTriple d2 = spanTripleDifference(spanTripleOf(span[3]), spanTripleOf(span[2]));
        const auto speed = [&](double x) {
            return 3.0 * spanTripleLength(spanTripleSum(spanTripleSum(spanTripleScaled((1 - x) * (1 - x), d0),
                                                                      spanTripleScaled(2 * x * (1 - x), d1)),
                                                        spanTripleScaled(x * x, d2)));
        };
        double sum = speed(0.0) + speed(1.0);
        for (int k = 1; k < kCurveSpanSimpsonSteps; ++k)
            sum += (k % 2 == 1 ? 4.0 : 2.0) * speed(k / double(kCurveSpanSimpsonSteps));
        measure.length += sum / (3.0 * kCurveSpanSimpsonSteps);
    }
    return measure;
}

void SketchFeature::buildCurveThroughPoints(ReferenceCurveInputs inputs, double tolerance,
                                            const SketchEntityIdSource& newId) {
    inputs.check(tolerance);
    if (!isSpatial()) refuseReferenceCurve("a reference curve lies in a 3D sketch");
    std::vector<SketchEntityId> reuse;
    for (const SketchEntity& entity : entities) reuse.push_back(sketchEntityId(entity));
    const std::vector<CurveSpan> spans = curveThroughPointsSpans(inputs);
    std::vector<SketchEntity> splines;
    std::vector<SpatialPlacement> placements;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const std::size_t axis = leastChangingSpanAxis(spans[k]);
        const std::size_t across = (axis + 1) % 3, up = (axis + 2) % 3;
        SketchSplineEntity spline;
        spline.id = k < reuse.size() ? reuse[k] : newId();
        spline.degree = 3;
        std::vector<double> normals;
        for (const geometry::Point3& b : spans[k]) {
            const SpanTriple t = spanTripleOf(b);
            spline.controls.emplace_back(t[across], t[up]);
            normals.push_back(t[axis]);
        }
        spline.knots = clampedUniformKnots(4, 3);
        placements.push_back(
            {spline.id,
             geometry::AxisPlacement3(geometry::Point3(0, 0, 0), worldCurveAxis(axis), worldCurveAxis(across)),
             std::move(normals),
             {}});
        splines.emplace_back(std::move(spline));
    }
    entities = std::move(splines);
    spatialPlacements = std::move(placements);
    dropRecordsBesideGeometry();
    text.reset();
    curveInputs = std::move(inputs);
}

void SketchFeature::validateCurveThroughPoints() const {
    if (!curveInputs) return;
    const std::size_t count = curveInputs->points.size();
    if (curveInputs->kind != 1 || count < 2 || count > kCurveThroughPointsLimit)
        refuseReferenceCurve("the curve's inputs are not ones this version knows");
    if (!isSpatial() || entities.size() != count - 1 || spatialPlacements.size() != entities.size() ||
        !constraints.empty() || !joinedEndpoints.empty() || !dimensions.empty() || !patterns.empty() ||
        !operations.empty() || !equationCurves.empty() || helicalCurve || text)
        refuseReferenceCurve("a Curve holds its curve and nothing else");
    for (const SketchEntity& entity : entities) {
        const auto* spline = std::get_if<SketchSplineEntity>(&entity);
        if (!spline || spline->construction || spline->drivenByEquations || spline->degree != 3 ||
            spline->controls.size() != 4)
            refuseReferenceCurve("a Curve's spans are cubic curves of four controls");
    }
    for (const geometry::Point3& point : curveInputs->points) {
        if (!curvePointInRange(point)) refuseReferenceCurve("a point is out of range");
    }
}

}  // namespace morvi::document
