#pragma once

#include <atomic>
#include <cstdint>

namespace morvi::topology {

// The progress of one kernel evaluation: written by the evaluating thread
// through its kernel context's `progress`, read by other threads without a
// lock. Each field is read and written whole, so a reader may combine values
// of two moments.
struct EvaluationProgress {
    std::atomic<std::uint8_t> stage{0};
    std::atomic<std::uint32_t> completed{0};
    std::atomic<std::uint32_t> total{0};
};

// Enters `stage` with `total` items and none done, on the record the calling
// thread's kernel context points to; nothing when it points to none.
void markEvaluationStage(std::uint8_t stage, std::uint32_t total) noexcept;

}  // namespace morvi::topology
