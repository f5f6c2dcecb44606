#pragma once
// One body's display mesh in display coordinates, as the scene draws and
// picks it.

#include <array>
#include <optional>
#include <vector>

#include "geometry/ids/stable_id.h"
#include "viewport/material.h"
#include "viewport/scene_identity.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

struct RenderTriangle {
    std::array<Vec3, 3> positions;
    // Unit.
    std::array<Vec3, 3> normals;
    BodyId body;
    // Zero for section cap triangles.
    FaceId face;
    Material material;
};

// One straight piece of a B-rep edge's display polyline.
struct RenderEdgeSegment {
    Vec3 start;
    Vec3 end;
    BodyId body;
    EdgeId edge;
    geometry::CurveId curve;
    // Only on the first / last segment of an edge.
    std::optional<geometry::StableId<geometry::VertexIdTag>> startVertex;
    std::optional<geometry::StableId<geometry::VertexIdTag>> endVertex;
    double startParameter = 0.0;
    double endParameter = 0.0;
};

struct RenderDocumentMesh {
    BodyId body;
    std::vector<RenderTriangle> triangles;
    std::vector<RenderEdgeSegment> edges;
    // Bounds of every triangle vertex and edge end point.
    Vec3 minimum;
    Vec3 maximum;
};

}  // namespace morvi::viewport
