#pragma once
// The checks every display tessellator runs before it grows a mesh or a
// table, and the appending of a vertex with its bounds.

#include <cstdint>
#include <functional>

namespace morvi::geometry {
class Point3;
class Vector3;
}  // namespace morvi::geometry

namespace morvi::display {

struct DisplayMesh;

// Polled before each edge is sampled and each face is tessellated; an empty
// callback never cancels.
using CancelCallback = std::function<bool()>;

// Throws std::runtime_error "Display tessellation was cancelled" when the
// callback is set and answers true.
void throwIfCancelled(const CancelCallback& cancel);

// Throws std::length_error with `message` unless count + added stays within
// limit; written so that no sum can overflow (a count already above the
// limit fails too).
void requireCapacity(std::uint64_t count, std::uint64_t added, std::uint64_t limit, const char* message);

// Appends a vertex and widens the mesh's bounds to hold it.
void appendMeshVertex(DisplayMesh& mesh, const geometry::Point3& position, const geometry::Vector3& normal);

}  // namespace morvi::display
