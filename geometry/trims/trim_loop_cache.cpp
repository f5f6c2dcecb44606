#include "geometry/trims/trim_loop_cache.h"

#include <functional>

#include "geometry/trims/native_trim_loop.h"
#include "geometry/trims/prepared_trim_curve.h"

namespace morvi::geometry {

TrimLoopCache::TrimLoopCache() = default;

TrimLoopCache::~TrimLoopCache() = default;

namespace {

bool covers(const Curve& curve, const NativeTrimOccurrence& occurrence) {
    return curve.lower() == occurrence.lower && curve.upper() == occurrence.upper;
}

}  // namespace

std::shared_ptr<Curve> TrimLoopCache::prepared(const NativeTrimOccurrence& occurrence) {
    if (lastOccurrence_ == &occurrence.curve && covers(*last_, occurrence)) return last_;
    const auto known = byOccurrence_.find(&occurrence.curve);
    if (known != byOccurrence_.end() && covers(*known->second, occurrence)) {
        lastOccurrence_ = known->first;
        last_ = known->second;
        return last_;
    }
    const auto alias = originals_.find(&occurrence.curve);
    const ParametricCurve& source = alias == originals_.end() ? occurrence.curve : *alias->second;
    const auto found = bySource_.find(&source);
    if (found != bySource_.end() && covers(*found->second, occurrence)) {
        if (known == byOccurrence_.end()) byOccurrence_.emplace(&occurrence.curve, found->second);
        return found->second;
    }
    auto curve = std::make_shared<Curve>(source, occurrence.lower, occurrence.upper);
    // Another range than the one kept is served, never kept.
    if (found != bySource_.end() || known != byOccurrence_.end()) return curve;
    bySource_.emplace(&source, curve);
    byOccurrence_.emplace(&occurrence.curve, curve);
    return curve;
}

void TrimLoopCache::shareCurve(const NativeTrimOccurrence& occurrence, const ParametricCurve& original) {
    originals_.insert_or_assign(&occurrence.curve, &original);
    byOccurrence_.erase(&occurrence.curve);
    lastOccurrence_ = nullptr;
    last_.reset();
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
