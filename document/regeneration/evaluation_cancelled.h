#pragma once

// Whether the evaluation running on the calling thread has been asked to
// stop: its kernel context carries a cancellation request whose cancelled bit
// is set. Features poll it between steps; kernel calls receive it as their
// cancel callback.

namespace morvi::document {

[[nodiscard]] bool evaluationCancelled() noexcept;

}  // namespace morvi::document
