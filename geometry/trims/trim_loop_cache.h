#pragma once

// What the trim services learn about a set of loops that does not depend on
// the question asked: each occurrence's prepared curve and the outcome of
// checking the loops. A caller asking hundreds of questions of the same large
// loops keeps one cache for all of them, so that each occurrence is prepared
// and each loop set checked once instead of once per question.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

namespace morvi::geometry {

class Curve;
class ParametricCurve;
struct NativeTrimLoop;
struct NativeTrimOccurrence;

class TrimLoopCache {
public:
    // The outcome of one complete check of a loop set: the work units it
    // charged and, when it failed, its code and sentence.
    struct LoopCheck {
        std::uint64_t charges = 0;
        std::optional<std::string> code;
        std::string message;
    };

    TrimLoopCache();
    TrimLoopCache(const TrimLoopCache&) = delete;
    TrimLoopCache& operator=(const TrimLoopCache&) = delete;
    ~TrimLoopCache();

    // Entries are found by address: every loop and occurrence handed in must
    // stay alive and unchanged while the cache is in use, and the cache serves
    // one kernel call under one geometry revision.

    // The prepared curve of the occurrence over its range. Preparation
    // failures are not kept, so they are raised again on every request.
    std::shared_ptr<Curve> prepared(const NativeTrimOccurrence& occurrence);
    // Declares the occurrence's curve an exact copy of `original`, which
    // outlives the cache: occurrences copied from one original over the same
    // range share one prepared curve and what it has learnt. Declared before
    // the occurrence is first prepared.
    void shareCurve(const NativeTrimOccurrence& occurrence, const ParametricCurve& original);

    // The check of `loops` made earlier with the same tolerance and
    // occurrence budget, if any.
    [[nodiscard]] const LoopCheck* findCheck(std::span<const NativeTrimLoop> loops, double tolerance,
                                             std::uint64_t occurrenceBudget) const;
    void rememberCheck(std::span<const NativeTrimLoop> loops, double tolerance, std::uint64_t occurrenceBudget,
                       LoopCheck check);

private:
    struct CheckKey {
        const NativeTrimLoop* loops;
        std::size_t count;
        double tolerance;
        std::uint64_t occurrenceBudget;
        bool operator==(const CheckKey&) const = default;
    };
    struct CheckKeyHash {
        std::size_t operator()(const CheckKey& key) const noexcept;
    };

    std::unordered_map<const ParametricCurve*, const ParametricCurve*> originals_;
    // By the address of the curve prepared from, and by the occurrence's.
    std::unordered_map<const ParametricCurve*, std::shared_ptr<Curve>> bySource_;
    std::unordered_map<const ParametricCurve*, std::shared_ptr<Curve>> byOccurrence_;
    // A loop walk asks for each occurrence twice in a row (as the next one,
    // then as the current one).
    const ParametricCurve* lastOccurrence_ = nullptr;
    std::shared_ptr<Curve> last_;
    std::unordered_map<CheckKey, LoopCheck, CheckKeyHash> checks_;
};

}  // namespace morvi::geometry
