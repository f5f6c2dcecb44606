#pragma once
// The step a dragged or typed value snaps to at its current size.

namespace morvi::viewport {

// 0.1 below 1 (and for values that are not finite), 1 below 10, 5 below 100,
// 10 below 1000, then 100; by magnitude, so negative values snap alike.
[[nodiscard]] double snapIncrement(double value) noexcept;

}  // namespace morvi::viewport
