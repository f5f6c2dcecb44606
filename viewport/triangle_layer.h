#pragma once
// The single-precision records the GPU tracer reads: document and cap
// triangles in hierarchy order, and the hierarchies' nodes with their boxes
// rounded outward.

#include <cstdint>
#include <vector>

namespace morvi::display {
struct DisplayTriangleBvh;
}

namespace morvi::viewport {

struct RenderDocumentMesh;
struct RenderScene;

struct PackedFloat4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct MeshTriangleRecord {
    // w: 1 for a section cap.
    PackedFloat4 first;
    // w: 1 for a presentation surface.
    PackedFloat4 second;
    PackedFloat4 third;
    PackedFloat4 firstNormal;
    PackedFloat4 secondNormal;
    PackedFloat4 thirdNormal;
    // Colour, reflectivity.
    PackedFloat4 colourReflectivity;
    // Emission, opacity.
    PackedFloat4 emissionOpacity;
};
static_assert(sizeof(MeshTriangleRecord) == 128, "the shader reads 128-byte triangles");

struct NodeRecord {
    // w 0; one float step below the double box.
    PackedFloat4 minimum;
    // w 0; one float step above the double box.
    PackedFloat4 maximum;
    // First primitive (relative to the layer), primitive count (0 inner),
    // second child, the node to continue with.
    std::uint32_t metadata[4] = {0, 0, 0, 0};
};
static_assert(sizeof(NodeRecord) == 48, "the shader reads 48-byte nodes");

struct TriangleLayer {
    std::vector<MeshTriangleRecord> triangles;
    std::vector<NodeRecord> nodes;
    std::uint32_t documentTriangleCount = 0;
    std::uint32_t documentNodeCount = 0;
    std::uint32_t capTriangleCount = 0;
    // 0 without a cap hierarchy.
    std::uint32_t capNodeCount = 0;
};

[[nodiscard]] std::vector<MeshTriangleRecord> packMeshTriangles(const std::vector<RenderDocumentMesh>& meshes);
// In the hierarchy's primitive order; throws std::out_of_range for an index
// past the triangles.
[[nodiscard]] std::vector<MeshTriangleRecord> packMeshTrianglesInBvhOrder(
    const std::vector<RenderDocumentMesh>& meshes, const display::DisplayTriangleBvh& tree);
[[nodiscard]] std::vector<NodeRecord> packBvhNodes(const display::DisplayTriangleBvh& tree);
[[nodiscard]] TriangleLayer packTriangleLayer(const RenderScene& scene);

}  // namespace morvi::viewport
