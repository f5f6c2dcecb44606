#include "geometry/trims/trim_context.h"

#include <cmath>

#include "geometry/trims/native_trim_loop.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_error.h"
#include "geometry/trims/trim_loop_cache.h"

namespace morvi::geometry {

namespace {

[[noreturn]] void stopTrimWork(WorkStop stop) {
    if (stop == WorkStop::cancelled) throw Error("trim_cancelled", "Trim reconstruction cancelled");
    throw Error("trim_budget", "Trim reconstruction work budget exceeded");
}

}  // namespace

TrimContext::TrimContext(double toleranceValue, const TrimLimits& limitValues, std::function<bool()> cancelCallback)
    : tolerance(toleranceValue),
      limits(limitValues),
      work(limitValues.workBudget, std::move(cancelCallback), {.onStop = stopTrimWork}) {}

void TrimContext::validate() {
    if (!std::isfinite(tolerance) || !(tolerance > 0.0) || limits.workBudget == 0 || limits.eventBudget == 0 ||
        limits.subdivisionBudget == 0 || limits.maxSubdivisionDepth == 0 || limits.maxSubdivisionDepth > 128)
        throw Error("trim_invalid", "Invalid trim tolerance or limits");
    charge();
}

void TrimContext::charge() { work.charge(); }

std::shared_ptr<Curve> TrimContext::preparedCurve(const ParametricCurve& curve, const ParameterDomain& range) {
    for (const CacheEntry& entry : curves) {
        if (entry.curve == &curve && entry.lower == range.lower && entry.upper == range.upper) return entry.prepared;
    }
    auto prepared = std::make_shared<Curve>(curve, range.lower, range.upper);
    // Very large splines would pin too much memory for a small saving.
    if (prepared->lifted() && prepared->controls().size() > largestCachedSpline) return prepared;
    if (curves.size() >= cacheCapacity) curves.erase(curves.begin());
    curves.push_back({&curve, range.lower, range.upper, prepared});
    return prepared;
}

std::shared_ptr<Curve> TrimContext::preparedOccurrence(const NativeTrimOccurrence& occurrence) {
    if (loopCache != nullptr) return loopCache->prepared(occurrence);
    return preparedCurve(occurrence.curve, ParameterDomain{occurrence.lower, occurrence.upper});
}

}  // namespace morvi::geometry
