#pragma once
// A picture handed from a renderer to the user interface and the agent's
// view captures: immutable once published, shared by pointer to const.

#include <cstdint>
#include <vector>

namespace morvi::application {

struct UiPixelImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width × height entries holding the bytes R, G, B, A in memory order
    // (A = 255), rows top-down.
    std::vector<std::uint32_t> pixels;
};

}  // namespace morvi::application
