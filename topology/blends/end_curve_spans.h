#pragma once

// The cubic span fit that both ways of tracing a blend's end curve share:
// traced values at span ends (cached), one-sided difference derivatives,
// Hermite spans tested at fixed fractions for position on the trace and on
// the surface, for running along the surface and square to the end face's
// normal, halved depth first until they pass.

#include <functional>

#include "topology/blends/freeform_blend.h"

namespace morvi::topology::edge_blend_detail {

struct EndCurveValue {
    geometry::Point3 point;
    double u = 0.0;
    double v = 0.0;
};

struct EndSpanFit {
    // The traced value at curve parameter s in [0, 1].
    std::function<EndCurveValue(double)> trace;
    std::function<geometry::Point3(double, double)> surface;
    double uFirst = 0.0;
    double uLast = 0.0;
    double tolerance = 0.0;
    double angleSine = 0.0;
    std::function<geometry::Vector3(geometry::Point3)> normal;
    // The curve parameter is the surface's v itself: spans are tested at
    // their inner fractions only and their v runs linearly.
    bool alongV = false;
    geometry::CurveId id;
};

[[nodiscard]] FreeformBlend::EndCurve fitEndSpans(const EndSpanFit& fit);

}  // namespace morvi::topology::edge_blend_detail
