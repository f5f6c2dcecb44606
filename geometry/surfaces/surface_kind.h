#pragma once

// The kinds of surface a face can lie on, apart from the surfaces themselves,
// for code that records or compares a kind without evaluating one.

#include <cstdint>

namespace morvi::geometry {

// The order of AnalyticSurface's variant: the kind value is its index.
enum class SurfaceKind : std::uint8_t {
    planar = 0,
    cylindrical = 1,
    conical = 2,
    spherical = 3,
    toroidal = 4,
    bspline = 5,
    rationalBSpline = 6,
    revolution = 7,
};

}  // namespace morvi::geometry
