#include "geometry/trims/trim_loop_cache.h"

#include <functional>

#include "geometry/trims/native_trim_loop.h"
#include "geometry/trims/prepared_trim_curve.h"

namespace morvi::geometry {

TrimLoopCache::TrimLoopCache() = default;

TrimLoopCache::~TrimLoopCache() = default;

std::shared_ptr<Curve> TrimLoopCache::prepared(const NativeTrimOccurrence& occurrence) {
    const auto found = curves_.find(&occurrence.curve);
    if (found != curves_.end() && found->second->lower() == occurrence.lower &&
        found->second->upper() == occurrence.upper)
        return found->second;
    auto curve = std::make_shared<Curve>(occurrence.curve, occurrence.lower, occurrence.upper);
    // A range changed behind the cache's back is served, never kept.
    if (found == curves_.end()) curves_.emplace(&occurrence.curve, curve);
    return curve;
}

std::size_t TrimLoopCache::CheckKeyHash::operator()(const CheckKey& key) const noexcept {
    return std::hash<const void*>{}(key.loops) ^ (std::hash<std::size_t>{}(key.count) << 1);
}

const TrimLoopCache::LoopCheck* TrimLoopCache::findCheck(std::span<const NativeTrimLoop> loops, double tolerance,
                                                         std::uint64_t occurrenceBudget) const {
    const auto found = checks_.find({loops.data(), loops.size(), tolerance, occurrenceBudget});
    return found == checks_.end() ? nullptr : &found->second;
}

void TrimLoopCache::rememberCheck(std::span<const NativeTrimLoop> loops, double tolerance,
                                  std::uint64_t occurrenceBudget, LoopCheck check) {
    checks_.insert_or_assign({loops.data(), loops.size(), tolerance, occurrenceBudget}, std::move(check));
}

}  // namespace morvi::geometry
