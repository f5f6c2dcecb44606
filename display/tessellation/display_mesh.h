#pragma once
// The display form of one body: triangles with per-vertex normals, the face
// of every triangle and the feature edges as segments, in model coordinates
// (millimetres). Shared by pointer to const once made.

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/ids/stable_id.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"

namespace morvi::display {

using DisplayFaceId = geometry::StableId<geometry::FaceIdTag>;

struct DisplayVertex {
    geometry::Point3 position;
    // The face's surface normal there, negated for a face used against its
    // surface's sense.
    geometry::Vector3 normal;
};

// Counter-clockwise seen from the side the vertex normals point to.
struct DisplayTriangle {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    std::uint32_t reserved = 0;
    geometry::StableId<geometry::FaceIdTag> face;
};

// One straight piece of a feature edge, between two consecutive samples.
struct DisplayEdgeSegment {
    geometry::Point3 start;
    geometry::Point3 end;
    geometry::StableId<geometry::EdgeIdTag> edge;
    geometry::CurveId curve;
    // The edge's start vertex on its first segment, zero on every other.
    geometry::StableId<geometry::VertexIdTag> startVertex;
    // The edge's end vertex on its last segment, zero on every other.
    geometry::StableId<geometry::VertexIdTag> endVertex;
    double startParameter = 0.0;
    double endParameter = 0.0;
};

struct DisplayMesh {
    // Faces do not share vertices.
    std::vector<DisplayVertex> vertices;
    std::vector<DisplayTriangle> triangles;
    std::vector<DisplayEdgeSegment> edgeSegments;
    geometry::StableId<geometry::BodyIdTag> body;
    // Empty while the mesh has no vertex.
    std::optional<geometry::Point3> boundsMin;
    std::optional<geometry::Point3> boundsMax;
    // Curved faces that reached the polygon path and were triangulated flat
    // from their boundary, not refined onto their surface: their distance
    // from the mesh is not bounded by the chord.
    std::vector<DisplayFaceId> flatFaces;
};

}  // namespace morvi::display
