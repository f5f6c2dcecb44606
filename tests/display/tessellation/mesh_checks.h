#pragma once
// Test support only, no tests here: the tests that use it make the assertions.
// Independent measures of display meshes: enclosed volume and area from the
// triangles alone, pairing of edges by exact positions, and an STL copy
// under the build tree for looking at what a test checked.

#include <cstddef>
#include <string>

namespace morvi::display {
struct DisplayMesh;
}

namespace morvi::topology {
class Brep;
}

namespace morvi::display::testing {

[[nodiscard]] double meshVolume(const DisplayMesh& mesh);
[[nodiscard]] double meshArea(const DisplayMesh& mesh);

// Directed edges keyed by their end positions (exact coordinates): the
// number of undirected edges not used exactly once in each direction. Zero
// for a closed, consistently wound mesh.
[[nodiscard]] std::size_t unpairedEdges(const DisplayMesh& mesh);

// Triangles whose winding disagrees with their vertex normals (the
// triangle's normal against the mean of its three vertex normals).
[[nodiscard]] std::size_t trianglesAgainstNormals(const DisplayMesh& mesh);

// How far the mesh strays from its faces' exact surfaces (elementary kinds
// only; faces on spline surfaces are passed over).
struct SurfaceDeviation {
    // Largest distance of a vertex, relative to the body's size.
    double vertex = 0.0;
    // Largest distance of a triangle centroid or edge midpoint.
    double chord = 0.0;
    // Largest angle between a vertex normal and the face's outward normal
    // there.
    double vertexNormal = 0.0;
    // Largest angle between the outward normal at a centroid and the sum of
    // the triangle's vertex normals.
    double centroidNormal = 0.0;
};
[[nodiscard]] SurfaceDeviation surfaceDeviation(const topology::Brep& brep, const DisplayMesh& mesh);

// Writes build/<preset>/test-output/tessellation/<name>.stl (ASCII).
void writeMeshStl(const DisplayMesh& mesh, const std::string& name);

}  // namespace morvi::display::testing
