#pragma once
// The meshes an STL file is written from, and the figures measured on them
// while they are assembled.

#include <cstdint>
#include <vector>

#include "geometry/primitives/bounding_box3.h"
#include "geometry/primitives/point3.h"

namespace morvi::application {

// Corner indices, counter-clockwise seen from outside the solid.
struct StlTriangle {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;

    friend bool operator==(const StlTriangle&, const StlTriangle&) = default;
};

// An undirected edge: its two vertex indices, the smaller in the high word.
[[nodiscard]] constexpr std::uint64_t stlEdgeKey(std::uint32_t a, std::uint32_t b) noexcept {
    return a < b ? (static_cast<std::uint64_t>(a) << 32) | b : (static_cast<std::uint64_t>(b) << 32) | a;
}

// One body: each position stored once; every triangle index is below the
// vertex count (the assembly guarantees it, the writer relies on it).
struct StlBodyMesh {
    std::vector<geometry::Point3> vertices;
    std::vector<StlTriangle> triangles;
};

// Any value but binary writes ASCII.
enum class StlFormat : std::uint32_t { binary = 0, ascii = 1 };

// Running totals over the bodies of one export; a fresh record starts at
// zero with empty bounds.
struct StlMeshStatistics {
    std::uint64_t bodies = 0;
    std::uint64_t vertices = 0;
    std::uint64_t triangles = 0;
    std::uint64_t openEdges = 0;
    std::uint64_t nonManifoldEdges = 0;
    std::uint64_t inconsistentEdges = 0;
    std::uint64_t degenerateTriangles = 0;
    std::uint64_t reversedBodies = 0;
    std::uint64_t repairedCracks = 0;
    double volume = 0.0;  // cubic millimetres
    geometry::BoundingBox3 bounds;
};

}  // namespace morvi::application
