#pragma once
// Test support only, no tests here: the tests that use it make the assertions.
// A bicubic sheet of 20 x 20 poles (i, j, 1.5 sin(0.5 i) cos(0.4 j)) over
// [0, 1]^2 with uniform clamped knots, its four sides spline curves with
// p-curves. The side u = 0 is the straight line x = z = 0 while the sheet
// just inside it rises and falls along y: the surface twists along that
// edge, which its shared samples must follow.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/primitives/point3.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::display::testing {

inline constexpr int kWavySheetPoles = 20;
inline constexpr int kWavySheetDegree = 3;

[[nodiscard]] geometry::Point3 wavySheetPole(int i, int j);
[[nodiscard]] std::vector<double> wavySheetKnots();
[[nodiscard]] std::vector<std::uint32_t> wavySheetMultiplicities();

// One open face in one body.
[[nodiscard]] std::shared_ptr<const topology::Brep> wavySheet();
// The sheet and its mirror image in x, one body of two faces meeting at the
// straight side, both facing +z.
[[nodiscard]] std::shared_ptr<const topology::Brep> wavySheetPair();

}  // namespace morvi::display::testing
