#pragma once

#include <array>
#include <cstdint>

#include "geometry/kernel/kernel_context.h"

namespace morvi::topology {

// The thread's kernel context without its work counters: what parallel-for
// workers install so they evaluate under the caller's revision, flags and
// budget, and what the validation memo keys a result on.
class KernelContextSnapshot {
public:
    static KernelContextSnapshot capture();
    // Writes this snapshot into the calling thread's context and returns the
    // context it replaced.
    KernelContextSnapshot install() const;
    void restore() const;

    [[nodiscard]] const KernelContext& values() const noexcept { return values_; }
    [[nodiscard]] std::uint8_t enabled() const noexcept { return values_.revisionActive ? 1 : 0; }
    [[nodiscard]] std::int32_t revision() const noexcept { return static_cast<std::int32_t>(values_.revision); }
    [[nodiscard]] SharedBooleanBudget* budget() const noexcept { return values_.sharedBudget; }
    // The four mode bytes and the eight revision flags, in the order the
    // validation memo key stores them.
    [[nodiscard]] std::array<std::uint8_t, 12> flagBytes() const noexcept;

private:
    explicit KernelContextSnapshot(const KernelContext& values) : values_(values) { values_.progress = nullptr; }
    KernelContext values_;
};

[[nodiscard]] inline KernelContextSnapshot captureKernelContext() { return KernelContextSnapshot::capture(); }

}  // namespace morvi::topology
