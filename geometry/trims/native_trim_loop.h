#pragma once

// A face's trim loops in its surface's (u, v) space.

#include <cstdint>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"

namespace morvi::geometry {

// One traversal of one p-curve inside a trim loop. It runs from
// curve(lower) to curve(upper) when `sameSense`, else the other way.
struct NativeTrimOccurrence {
    std::uint64_t index = 0;
    ParametricCurve curve;
    double lower = 0.0;
    double upper = 0.0;
    bool sameSense = true;

    [[nodiscard]] double startParameter() const noexcept { return sameSense ? lower : upper; }
    [[nodiscard]] double endParameter() const noexcept { return sameSense ? upper : lower; }
};

// One closed trim loop: each occurrence ends where the next one starts, the
// last one closing onto the first. `inner` marks a hole.
struct NativeTrimLoop {
    bool inner = false;
    std::vector<NativeTrimOccurrence> occurrences;
};

}  // namespace morvi::geometry
