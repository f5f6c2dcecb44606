#pragma once

#include <cstdint>

namespace morvi::step {

// Totals over the whole input; a limit is exceeded when a count becomes
// greater than its field.
struct Part21Limits {
    std::uint64_t maxInputBytes;
    std::uint64_t maxTokenBytes;
    std::uint64_t maxStringBytes;
    std::uint64_t maxNestingDepth;
    std::uint64_t maxEntityInstances;
    std::uint64_t maxReferences;
    std::uint64_t maxAggregateElements;
    std::uint64_t maxValues;
    std::uint64_t maxIntegerMagnitude;
    double maxRealMagnitude;
};

// The one set that STEP import, the graph builder's finish and the writer's
// own checks use; there is deliberately no other default.
inline constexpr Part21Limits part21ExchangeLimits{
    67'108'864,                  // 64 MiB of text
    1'048'576,                   // one token or comment
    1'048'576,                   // one decoded string
    128,                         // nested aggregates and typed parameters
    1'000'000,                   // entity instances
    4'000'000,                   // references
    4'000'000,                   // aggregate elements
    8'000'000,                   // values at every level
    9'223'372'036'854'775'807u,  // the signed 64-bit maximum
    1e100,
};

}  // namespace morvi::step
