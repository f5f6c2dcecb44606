#include "display/tessellation/spline_curve_sampling.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "display/tessellation/tessellation_settings.h"
#include "geometry/curves/bspline_curve.h"
#include "geometry/curves/curve_evaluation.h"
#include "geometry/curves/rational_bspline_curve.h"
#include "geometry/primitives/segment_distance.h"
#include "geometry/primitives/vector_angle.h"

namespace morvi::display {
namespace {

using geometry::CurveEvaluation;

constexpr double kTangentJump = 1e-6;
constexpr double kInsideNudge = 1e-9;
constexpr int kDepthLimit = 24;

const std::vector<double>& distinctKnots(const geometry::BSplineCurve& curve) { return curve.knotValues(); }
const std::vector<double>& distinctKnots(const geometry::RationalBSplineCurve& curve) {
    return curve.base().knotValues();
}

void appendSplineSample(std::vector<EdgeSample>& samples, double parameter, const geometry::Point3& point) {
    if (samples.size() >= kSplineCurveSampleLimit) {
        throw std::runtime_error("B-spline tessellation sample limit exceeded");
    }
    samples.push_back({parameter, point});
}

template <class Curve>
void subdivideSpan(const Curve& curve, double a, double b, const CurveEvaluation& s0, const CurveEvaluation& s1,
                   const TessellationTolerances& tolerances, int depth, std::vector<EdgeSample>& samples) {
    const double m = std::midpoint(a, b);
    const CurveEvaluation e1 = curve.evaluate(std::lerp(a, b, 1.0 / 3.0));
    const CurveEvaluation em = curve.evaluate(m);
    const CurveEvaluation e2 = curve.evaluate(std::lerp(a, b, 2.0 / 3.0));
    const double distance = std::max({geometry::distanceToSegment(e1.point, s0.point, s1.point),
                                      geometry::distanceToSegment(em.point, s0.point, s1.point),
                                      geometry::distanceToSegment(e2.point, s0.point, s1.point)});
    const double turn = std::max({geometry::angleBetween(s0.derivative, e1.derivative),
                                  geometry::angleBetween(e1.derivative, em.derivative),
                                  geometry::angleBetween(em.derivative, e2.derivative),
                                  geometry::angleBetween(e2.derivative, s1.derivative)});
    const bool withinChord = distance <= tolerances.chord;
    if (withinChord && turn <= tolerances.normalAngle) {
        appendSplineSample(samples, b, s1.point);
        return;
    }
    if (depth < kDepthLimit) {
        subdivideSpan(curve, a, m, s0, em, tolerances, depth + 1, samples);
        subdivideSpan(curve, m, b, em, s1, tolerances, depth + 1, samples);
        return;
    }
    // Where the derivative vanishes (a cusp) the tangent turns by about a
    // half turn at every depth; a span that short which keeps to its chord
    // is drawn as it is.
    if (withinChord) {
        appendSplineSample(samples, b, s1.point);
        return;
    }
    throw std::runtime_error("B-spline tessellation could not satisfy tolerance before its depth limit");
}

template <class Curve>
std::vector<EdgeSample> sampleCurve(const Curve& curve, const TessellationTolerances& tolerances) {
    const double lo = curve.domain().lower;
    const double hi = curve.domain().upper;
    std::vector<double> breaks{lo};
    const std::vector<double>& knots = distinctKnots(curve);
    for (std::size_t i = 0; i < knots.size(); ++i) {
        const double k = knots[i];
        if (!(lo < k && k < hi)) continue;
        const double c = i > 0 && knots[i - 1] > lo ? knots[i - 1] : lo;
        const double d = i + 1 < knots.size() && knots[i + 1] < hi ? knots[i + 1] : hi;
        const CurveEvaluation before = curve.evaluate(std::lerp(k, c, kInsideNudge));
        const CurveEvaluation after = curve.evaluate(std::lerp(k, d, kInsideNudge));
        if (geometry::angleBetween(before.derivative, after.derivative) > kTangentJump) breaks.push_back(k);
    }
    breaks.push_back(hi);

    std::vector<EdgeSample> samples;
    appendSplineSample(samples, lo, curve.evaluate(lo).point);
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        const double t0 = breaks[i];
        const double t1 = breaks[i + 1];
        const CurveEvaluation s0{curve.evaluate(t0).point, curve.evaluate(std::lerp(t0, t1, kInsideNudge)).derivative};
        const CurveEvaluation s1{curve.evaluate(t1).point, curve.evaluate(std::lerp(t1, t0, kInsideNudge)).derivative};
        subdivideSpan(curve, t0, t1, s0, s1, tolerances, 0, samples);
    }
    return samples;
}

}  // namespace

std::vector<EdgeSample> sampleSplineCurve(const geometry::BSplineCurve& curve, const TessellationTolerances& tolerances) {
    return sampleCurve(curve, tolerances);
}

std::vector<EdgeSample> sampleSplineCurve(const geometry::RationalBSplineCurve& curve,
                                          const TessellationTolerances& tolerances) {
    return sampleCurve(curve, tolerances);
}

void subdivideSplineSpan(const geometry::BSplineCurve& curve, double a, double b, const CurveEvaluation& s0,
                         const CurveEvaluation& s1, const TessellationTolerances& tolerances, int depth,
                         std::vector<EdgeSample>& samples) {
    subdivideSpan(curve, a, b, s0, s1, tolerances, depth, samples);
}

void subdivideSplineSpan(const geometry::RationalBSplineCurve& curve, double a, double b, const CurveEvaluation& s0,
                         const CurveEvaluation& s1, const TessellationTolerances& tolerances, int depth,
                         std::vector<EdgeSample>& samples) {
    subdivideSpan(curve, a, b, s0, s1, tolerances, depth, samples);
}

}  // namespace morvi::display
