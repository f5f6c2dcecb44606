#include <cmath>

#include "geometry/interval/outward_rounding.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/trims/trim_error.h"
#include "geometry/trims/trim_events.h"
#include "geometry/trims/trim_point_classification.h"

namespace morvi::geometry {
namespace {

constexpr double sampleFractions[] = {0.5, 0.25, 0.75, 0.375, 0.625, 0.125, 0.875};

void requireNarrowSample(const PatchInterval& x, double tolerance) {
    const double w = x.hi - x.lo;
    if (!std::isfinite(w)) topology::throwNonFinitePatchArithmetic();
    if (topology::nextAbove(w) > 0.125 * tolerance)
        throw Error("trim_point_ambiguous", "Native trim sample uncertainty exceeds UV tolerance");
}

}  // namespace

void classifyTrimEventInterval(const PatchInterval& previous, const PatchInterval& next, bool classifyIntervals,
                               Curve& curve, double tolerance, std::span<const NativeTrimLoop> loops,
                               TrimContext& context, std::vector<ClassifiedTrimInterval>& intervals) {
    if (previous.lo == next.lo && previous.hi == next.hi && previous.hi - previous.lo == 0.0) return;
    if (previous.hi >= next.lo)
        throw Error("trim_event_order", "Trim events have unresolved ordering or a shared junction");
    if (!classifyIntervals) return;
    for (double f : sampleFractions) {
        try {
            const double s = std::lerp(previous.hi, next.lo, f);
            const TrimCurveEnclosure e = curve.cachedEnclosure(s, s);
            requireNarrowSample(e.u, tolerance);
            requireNarrowSample(e.v, tolerance);
            const bool inside = windingInside(loops, curve.pointAt(s), context);
            intervals.push_back({previous, next, inside});
            return;
        } catch (const Error& error) {
            if (error.code != "trim_point_ambiguous" || !geometryRevisionAtLeast(kRevisionAmbiguousSampleRetry) ||
                f == 0.875)
                throw;
        }
    }
}

void appendSubrangeCrossings(double lower, double upper, TrimContext& context, const ParametricCurve& curve,
                             Curve& other, std::vector<TrimRootEnclosure>& roots) {
    if (!(lower < upper)) return;
    const std::shared_ptr<Curve> piece = context.preparedCurve(curve, ParameterDomain{lower, upper});
    for (const TrimRootEnclosure& root : trimRootEnclosures(*piece, other, context)) roots.push_back(root);
}

OrderedTrimEvents failTrimEvents(OrderedTrimEvents& result, std::string code, std::string message) {
    result.events.clear();
    result.intervals.clear();
    result.touches.clear();
    result.code = std::move(code);
    result.message = std::move(message);
    return result;
}

}  // namespace morvi::geometry
