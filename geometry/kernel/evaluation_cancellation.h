#pragma once

#include <atomic>
#include <cstdint>

namespace morvi::topology {

// The cancellation request of one evaluation: the thread that owns the
// evaluation points its kernel context at the record, and any thread may set
// the cancelled bit to ask it to stop. The evaluating thread only reads it.
struct EvaluationCancellation {
    static constexpr std::uint32_t kCancelledBit = 1;

    std::atomic<std::uint32_t> flags{0};

    void requestCancel() noexcept { flags.fetch_or(kCancelledBit, std::memory_order_relaxed); }
    [[nodiscard]] bool cancelled() const noexcept {
        return (flags.load(std::memory_order_relaxed) & kCancelledBit) != 0;
    }
};

// Points the calling thread's kernel context at `request` (null: none) for
// the scope's lifetime and restores the previous record on exit.
class EvaluationCancellationScope {
public:
    explicit EvaluationCancellationScope(EvaluationCancellation* request) noexcept;
    ~EvaluationCancellationScope();
    EvaluationCancellationScope(const EvaluationCancellationScope&) = delete;
    EvaluationCancellationScope& operator=(const EvaluationCancellationScope&) = delete;

private:
    EvaluationCancellation* previous_;
};

}  // namespace morvi::topology
