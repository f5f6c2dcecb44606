#pragma once

// Numeric keys of surfaces and the orders of faces, shells and bodies that
// follow from them.

#include <compare>
#include <cstdint>
#include <map>
#include <vector>

#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class AnalyticSurface;
}
namespace morvi::topology {
struct Shell;
}

namespace morvi::application {

using Ap242FacePositions = std::map<topology::FaceId, std::uint64_t>;

// Appends the surface's numbers (kind, placement, sizes, domain or net).
void surfaceSignature(const geometry::AnalyticSurface& surface, std::vector<double>& key);

// Lexicographic; unordered when the first differing pair involves a NaN.
[[nodiscard]] std::partial_ordering compareSignatures(const std::vector<double>& a, const std::vector<double>& b);
// The sort predicate over keys: compareSignatures with a NaN placed after
// every number (and equal to another NaN), so that sorts see a strict weak
// order even for keys holding NaN.
[[nodiscard]] bool exportKeyLess(const std::vector<double>& a, const std::vector<double>& b);

// Throws std::out_of_range for a face that has no position.
[[nodiscard]] std::vector<std::uint64_t> shellFacePositions(const topology::Shell& shell,
                                                            const Ap242FacePositions& positions);
[[nodiscard]] std::strong_ordering compareFacePositions(const std::vector<std::uint64_t>& a,
                                                        const std::vector<std::uint64_t>& b);
// The outer shell first, then by sorted face positions.
[[nodiscard]] bool shellPrecedes(const topology::Shell& a, const topology::Shell& b,
                                 const Ap242FacePositions& positions);
// By the face positions of each body's first shell.
[[nodiscard]] bool bodyPrecedes(const std::vector<const topology::Shell*>& a,
                                const std::vector<const topology::Shell*>& b, const Ap242FacePositions& positions);

}  // namespace morvi::application
