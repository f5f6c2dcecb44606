#pragma once
// A pixel of the viewport: pick positions, pointer positions of drags.

#include <cstdint>

namespace morvi::viewport {

// x to the right, y down; centres at integers.
struct ViewportPixel {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const ViewportPixel&, const ViewportPixel&) = default;
};

}  // namespace morvi::viewport
