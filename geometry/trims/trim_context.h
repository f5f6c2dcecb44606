#pragma once

// Budgets, results and the per-call context shared by every native trim
// computation.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/kernel/work_budget.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

class Curve;
class ParametricCurve;
class TrimLoopCache;
struct NativeTrimOccurrence;

enum class TrimLocation : std::uint32_t { outside = 0, inside = 1, unresolved = 2 };

struct TrimPointClassification {
    TrimLocation location = TrimLocation::unresolved;
    std::string code;
    std::string message;
};

struct TrimLimits {
    std::uint64_t workBudget = 200000;
    std::uint64_t eventBudget = 4096;
    std::uint64_t subdivisionBudget = 20000;
    std::uint32_t maxSubdivisionDepth = 80;
};

// One per call of a trim entry point; passed by reference to every step.
class TrimContext {
public:
    struct CacheEntry {
        const ParametricCurve* curve = nullptr;
        double lower = 0.0;
        double upper = 0.0;
        std::shared_ptr<Curve> prepared;
    };
    static constexpr std::size_t cacheCapacity = 64;
    static constexpr std::size_t largestCachedSpline = 1024;

    TrimContext(double tolerance, const TrimLimits& limits, std::function<bool()> cancel);

    // Error "trim_invalid" for a bad tolerance or limits; then one charge.
    void validate();
    // One unit of work: cancellation first, then the budget.
    void charge();
    // The prepared curve of `curve` over `range`, from the cache or new.
    std::shared_ptr<Curve> preparedCurve(const ParametricCurve& curve, const ParameterDomain& range);
    // The prepared curve of a loop occurrence over its range, from the
    // caller's lasting cache when there is one.
    std::shared_ptr<Curve> preparedOccurrence(const NativeTrimOccurrence& occurrence);

    double tolerance;
    TrimLimits limits;
    WorkBudget work;
    std::vector<CacheEntry> curves;
    // Outlives the context; null when the caller keeps none.
    TrimLoopCache* loopCache = nullptr;
};

}  // namespace morvi::geometry
