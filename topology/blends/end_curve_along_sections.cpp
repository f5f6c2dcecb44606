#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "topology/blends/blend_failure.h"
#include "topology/blends/cubic_chain.h"
#include "topology/blends/end_curve_spans.h"
#include "topology/blends/freeform_blend.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;

constexpr int alongNewtonSteps = 30;
constexpr int alongFallbackSamples = 256;

// For each section v, the edge parameter where the section point lies on
// the end face; a and b are where rails 0 and 1 cross it.
double edgeParameterOnFace(const FreeformBlend& blend, const std::function<double(Point3)>& distance, double a,
                           double b, double v) {
    if (v <= 0) return a;
    if (v >= 1) return b;
    const double uFirst = blend.breaks.front();
    const double uLast = blend.breaks.back();
    const auto f = [&](double u) { return distance(blend.pointAt(u, v)); };
    const double start = a + v * (b - a);
    const double h = (uLast - uFirst) * 1e-7;
    double u = start;
    for (int step = 0; step < alongNewtonSteps; ++step) {
        const double fu = f(u);
        const double slope = (f(u + h) - fu) / h;
        if (slope == 0) break;
        const double next = u - fu / slope;
        if (!(next >= uFirst && next <= uLast)) break;
        if (std::abs(next - u) <= std::max(std::abs(u), 1.0) * 1e-14) return next;
        u = next;
    }
    const std::optional<double> root = nearestRoot(f, uFirst, uLast, start, alongFallbackSamples);
    if (!root) throwBlendFailure(unsupportedVertexCode, "The blend does not cross the face where it ends.");
    return *root;
}

}  // namespace

FreeformBlend::EndCurve FreeformBlend::endCurveAlongV(const std::function<double(Point3)>& distance,
                                                      const std::function<geometry::Vector3(Point3)>& normal,
                                                      double a, double b, geometry::CurveId id) const {
    EndSpanFit fit;
    fit.trace = [&](double v) {
        const double u = edgeParameterOnFace(*this, distance, a, b, v);
        return EndCurveValue{pointAt(u, v), u, v};
    };
    fit.surface = [this](double u, double v) { return pointAt(u, v); };
    fit.uFirst = breaks.front();
    fit.uLast = breaks.back();
    fit.tolerance = tolerance;
    fit.angleSine = angleSine;
    fit.normal = normal;
    fit.alongV = true;
    fit.id = id;
    return fitEndSpans(fit);
}

}  // namespace morvi::topology::edge_blend_detail
