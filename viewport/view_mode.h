#pragma once
// How the scene's surfaces and edges are drawn.

#include <cstdint>

namespace morvi::viewport {

// 0 shaded, 1 shaded with edges, 2 wireframe with hidden edges, 3 wireframe
// without hidden edges.
using ViewMode = std::int32_t;

// "shaded", "shaded_with_edges", "wireframe_hidden_edges",
// "wireframe_no_hidden_edges"; any other value reads "shaded_with_edges".
[[nodiscard]] const char* viewModeName(ViewMode mode) noexcept;

}  // namespace morvi::viewport
