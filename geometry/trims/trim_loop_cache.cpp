#include "geometry/trims/trim_loop_cache.h"

#include <functional>

#include "geometry/trims/native_trim_loop.h"
#include "geometry/trims/prepared_trim_curve.h"

namespace morvi::geometry {

TrimLoopCache::TrimLoopCache() = default;

TrimLoopCache::~TrimLoopCache() = default;

std::shared_ptr<Curve> TrimLoopCache::prepared(const NativeTrimOccurrence& occurrence) {
    const auto alias = originals_.find(&occurrence.curve);
    const ParametricCurve& source = alias == originals_.end() ? occurrence.curve : *alias->second;
    const auto found = curves_.find(&source);
    if (found != curves_.end() && found->second->lower() == occurrence.lower &&
        found->second->upper() == occurrence.upper)
        return found->second;
    auto curve = std::make_shared<Curve>(source, occurrence.lower, occurrence.upper);
    // Another range of the same curve is served, never kept.
    if (found == curves_.end()) curves_.emplace(&source, curve);
    return curve;
}

void TrimLoopCache::shareCurve(const NativeTrimOccurrence& occurrence, const ParametricCurve& original) {
    originals_.insert_or_assign(&occurrence.curve, &original);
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
