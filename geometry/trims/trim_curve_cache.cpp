#include "geometry/trims/trim_curve_cache.h"

#include "geometry/trims/native_trim_loop.h"
#include "geometry/trims/prepared_trim_curve.h"

namespace morvi::geometry {

TrimCurveCache::TrimCurveCache() = default;

TrimCurveCache::~TrimCurveCache() = default;

std::shared_ptr<Curve> TrimCurveCache::prepared(const NativeTrimOccurrence& occurrence) {
    const auto found = curves_.find(&occurrence.curve);
    if (found != curves_.end() && found->second->lower() == occurrence.lower &&
        found->second->upper() == occurrence.upper)
        return found->second;
    auto curve = std::make_shared<Curve>(occurrence.curve, occurrence.lower, occurrence.upper);
    // A range changed behind the cache's back is served, never kept.
    if (found == curves_.end()) curves_.emplace(&occurrence.curve, curve);
    return curve;
}

}  // namespace morvi::geometry
