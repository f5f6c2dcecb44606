#pragma once
// Triangles collapsed in 3-D (two corners on one point, as at a pole where
// distinct parameters meet) draw nothing and break edge pairing; they are
// dropped before a face is emitted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvi::geometry {
class Point3;
}

namespace morvi::display {

using IndexTriangle = std::array<std::uint64_t, 3>;

// Removes, keeping the order of the rest, every triangle two of whose
// corners are exactly equal points; returns how many went.
std::size_t removeDegenerateTriangles(std::vector<IndexTriangle>& triangles,
                                      const std::vector<geometry::Point3>& points);

}  // namespace morvi::display
