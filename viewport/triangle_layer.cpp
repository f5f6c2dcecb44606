#include "viewport/triangle_layer.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "viewport/render_document_mesh.h"
#include "viewport/render_scene.h"

namespace morvi::viewport {

namespace {

PackedFloat4 packedPoint(const Vec3& v, float w) noexcept {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z), w};
}

MeshTriangleRecord packedTriangle(const RenderTriangle& triangle) noexcept {
    const Material& m = triangle.material;
    MeshTriangleRecord record;
    record.first = packedPoint(triangle.positions[0], 0.0f);
    record.second = packedPoint(triangle.positions[1], m.presentation ? 1.0f : 0.0f);
    record.third = packedPoint(triangle.positions[2], 0.0f);
    record.firstNormal = packedPoint(triangle.normals[0], 0.0f);
    record.secondNormal = packedPoint(triangle.normals[1], 0.0f);
    record.thirdNormal = packedPoint(triangle.normals[2], 0.0f);
    record.colourReflectivity = packedPoint(m.colour, static_cast<float>(m.reflectivity));
    record.emissionOpacity = packedPoint(m.emission, static_cast<float>(m.opacity));
    return record;
}

// A float box that always holds the double box: one step outward after the
// conversion, whichever way it rounded.
float floatBelow(double value) noexcept {
    return std::nextafter(static_cast<float>(value), -std::numeric_limits<float>::infinity());
}

float floatAbove(double value) noexcept {
    return std::nextafter(static_cast<float>(value), std::numeric_limits<float>::infinity());
}

}  // namespace

std::vector<MeshTriangleRecord> packMeshTriangles(const std::vector<RenderDocumentMesh>& meshes) {
    std::vector<MeshTriangleRecord> records;
    std::size_t total = 0;
    for (const RenderDocumentMesh& mesh : meshes) total += mesh.triangles.size();
    records.reserve(total);
    for (const RenderDocumentMesh& mesh : meshes) {
        for (const RenderTriangle& triangle : mesh.triangles) records.push_back(packedTriangle(triangle));
    }
    return records;
}

std::vector<MeshTriangleRecord> packMeshTrianglesInBvhOrder(const std::vector<RenderDocumentMesh>& meshes,
                                                            const display::DisplayTriangleBvh& tree) {
    const std::vector<MeshTriangleRecord> inDocumentOrder = packMeshTriangles(meshes);
    std::vector<MeshTriangleRecord> records;
    records.reserve(tree.primitiveOrder.size());
    for (const std::uint32_t index : tree.primitiveOrder) records.push_back(inDocumentOrder.at(index));
    return records;
}

std::vector<NodeRecord> packBvhNodes(const display::DisplayTriangleBvh& tree) {
    std::vector<NodeRecord> records;
    records.reserve(tree.nodes.size());
    for (const display::DisplayBvhNode& node : tree.nodes) {
        NodeRecord& record = records.emplace_back();
        record.minimum = {floatBelow(node.minimum[0]), floatBelow(node.minimum[1]), floatBelow(node.minimum[2]), 0.0f};
        record.maximum = {floatAbove(node.maximum[0]), floatAbove(node.maximum[1]), floatAbove(node.maximum[2]), 0.0f};
        record.metadata[0] = node.firstPrimitive;
        record.metadata[1] = node.primitiveCount;
        record.metadata[2] = node.rightChild;
        record.metadata[3] = node.skipIndex;
    }
    return records;
}

TriangleLayer packTriangleLayer(const RenderScene& scene) {
    TriangleLayer layer;
    static const std::vector<RenderDocumentMesh> noMeshes;
    const auto& meshes = scene.documentMeshes ? *scene.documentMeshes : noMeshes;
    if (scene.documentBvh) {
        layer.triangles = packMeshTrianglesInBvhOrder(meshes, *scene.documentBvh);
        layer.nodes = packBvhNodes(*scene.documentBvh);
    }
    layer.documentTriangleCount = static_cast<std::uint32_t>(layer.triangles.size());
    layer.documentNodeCount = static_cast<std::uint32_t>(layer.nodes.size());

    if (scene.sectionCaps && !scene.sectionCaps->empty()) {
        RenderDocumentMesh capMesh;
        capMesh.triangles = *scene.sectionCaps;
        const std::vector<RenderDocumentMesh> capMeshes{std::move(capMesh)};
        std::vector<MeshTriangleRecord> caps = scene.sectionCapBvh
                                                   ? packMeshTrianglesInBvhOrder(capMeshes, *scene.sectionCapBvh)
                                                   : packMeshTriangles(capMeshes);
        for (MeshTriangleRecord& cap : caps) cap.first.w = 1.0f;
        layer.capTriangleCount = static_cast<std::uint32_t>(caps.size());
        layer.triangles.insert(layer.triangles.end(), caps.begin(), caps.end());
    }
    if (scene.sectionCapBvh) {
        const std::vector<NodeRecord> capNodes = packBvhNodes(*scene.sectionCapBvh);
        layer.capNodeCount = static_cast<std::uint32_t>(capNodes.size());
        layer.nodes.insert(layer.nodes.end(), capNodes.begin(), capNodes.end());
    }
    return layer;
}

}  // namespace morvi::viewport
