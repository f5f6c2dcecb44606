#include "viewport/render_document_meshes.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "display/tessellation/display_mesh.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/transform3.h"
#include "geometry/units/display_coordinate_context.h"
#include "viewport/material.h"

namespace morvi::viewport {

namespace {

Vec3 linearPartApplied(const geometry::Transform3& t, double x, double y, double z) {
    return {geometry::checkedValue(t.at(0, 0) * x + t.at(0, 1) * y + t.at(0, 2) * z),
            geometry::checkedValue(t.at(1, 0) * x + t.at(1, 1) * y + t.at(1, 2) * z),
            geometry::checkedValue(t.at(2, 0) * x + t.at(2, 1) * y + t.at(2, 2) * z)};
}

// The orientation has no translation, so a point maps by the linear part.
Vec3 displayPosition(const geometry::DocumentDisplayCoordinateContext& context, const geometry::Point3& p) {
    const double scale = context.scale();
    return linearPartApplied(context.orientation(), geometry::checkedValue(p.x() / scale),
                             geometry::checkedValue(p.y() / scale), geometry::checkedValue(p.z() / scale));
}

Vec3 displayNormal(const geometry::DocumentDisplayCoordinateContext& context, const geometry::Vector3& n) {
    const Vec3 turned = linearPartApplied(context.orientation(), n.x(), n.y(), n.z());
    const geometry::Direction3 unit(turned.x, turned.y, turned.z);
    return {unit.x(), unit.y(), unit.z()};
}

void extendMeshBounds(RenderDocumentMesh& mesh, const Vec3& p) noexcept {
    mesh.minimum = {std::min(mesh.minimum.x, p.x), std::min(mesh.minimum.y, p.y), std::min(mesh.minimum.z, p.z)};
    mesh.maximum = {std::max(mesh.maximum.x, p.x), std::max(mesh.maximum.y, p.y), std::max(mesh.maximum.z, p.z)};
}

RenderDocumentMesh renderDocumentMesh(const display::DisplayMesh& source,
                                      const geometry::DocumentDisplayCoordinateContext& context,
                                      const Material& material) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    RenderDocumentMesh mesh;
    mesh.body = source.body;
    mesh.minimum = {inf, inf, inf};
    mesh.maximum = {-inf, -inf, -inf};
    mesh.triangles.reserve(source.triangles.size());
    for (const display::DisplayTriangle& triangle : source.triangles) {
        RenderTriangle& out = mesh.triangles.emplace_back();
        const std::uint32_t corners[3] = {triangle.a, triangle.b, triangle.c};
        for (int k = 0; k < 3; ++k) {
            const display::DisplayVertex& vertex = source.vertices.at(corners[k]);
            out.positions[k] = displayPosition(context, vertex.position);
            extendMeshBounds(mesh, out.positions[k]);
            out.normals[k] = displayNormal(context, vertex.normal);
        }
        out.body = source.body;
        out.face = triangle.face;
        out.material = material;
    }
    mesh.edges.reserve(source.edgeSegments.size());
    for (const display::DisplayEdgeSegment& segment : source.edgeSegments) {
        RenderEdgeSegment& out = mesh.edges.emplace_back();
        out.start = displayPosition(context, segment.start);
        out.end = displayPosition(context, segment.end);
        extendMeshBounds(mesh, out.start);
        extendMeshBounds(mesh, out.end);
        out.body = source.body;
        out.edge = segment.edge;
        out.curve = segment.curve;
        if (segment.startVertex != geometry::StableId<geometry::VertexIdTag>()) out.startVertex = segment.startVertex;
        if (segment.endVertex != geometry::StableId<geometry::VertexIdTag>()) out.endVertex = segment.endVertex;
        out.startParameter = segment.startParameter;
        out.endParameter = segment.endParameter;
    }
    return mesh;
}

}  // namespace

std::vector<RenderDocumentMesh> renderDocumentMeshes(const std::vector<display::DisplayMesh>& meshes,
                                                     const geometry::DocumentDisplayCoordinateContext& context,
                                                     const Material& material) {
    std::vector<RenderDocumentMesh> result;
    result.reserve(meshes.size());
    for (const display::DisplayMesh& mesh : meshes) result.push_back(renderDocumentMesh(mesh, context, material));
    return result;
}

}  // namespace morvi::viewport
