#pragma once

// A body's exact B-rep tessellated for measuring and kept in model space: its
// triangles with their faces, its edges as polylines, its bounds, and which
// faces the triangles cover exactly.

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "document/bodies/brep_body_record.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/primitives/transform3.h"

namespace morvi::topology {
class Brep;
struct Body;
}  // namespace morvi::topology

namespace morvi::display {
struct TessellationTolerances;
}

namespace morvi::geometry {
class AnalyticCurve;
class CircularCurve;
}

namespace morvi::measurement {

// Every measuring tessellation turns by at most 5 degrees.
inline constexpr double measuringNormalAngle = 0.08726646259971647;

struct MeasuredTriangle {
    geometry::Point3 a{0, 0, 0};
    geometry::Point3 b{0, 0, 0};
    geometry::Point3 c{0, 0, 0};
    topology::FaceId face;

    [[nodiscard]] double area() const;
};

struct EdgeSegment {
    geometry::Point3 start{0, 0, 0};
    geometry::Point3 end{0, 0, 0};
};

struct MeasuredBody {
    document::BodyId bodyId;
    document::BrepBodyRecord record;
    std::shared_ptr<const topology::Brep> brep;
    geometry::Transform3 placement = geometry::Transform3::identity();
    const topology::Body* body = nullptr;
    double chordTolerance = 0.0;
    std::vector<MeasuredTriangle> triangles;
    std::map<topology::EdgeId, std::vector<EdgeSegment>> edgePolylines;
    // Planar faces bounded only by straight edges: covered exactly.
    std::set<topology::FaceId> exactFaces;
    bool exact = false;
    geometry::BoundingBox3 bounds;
    // Curved faces the tessellation could only triangulate flat from their
    // boundary: the chord does not bound their distance from the mesh.
    std::set<topology::FaceId> unrefinedFaces;
};

// What carries a body's B-rep: a body feature of the snapshot or a context
// body's feature.
struct BodyHolder {
    std::shared_ptr<const topology::Brep> brep;
    geometry::Transform3 placement = geometry::Transform3::identity();
};

// Tessellates only the record's body. Throws what the tessellation throws,
// std::invalid_argument "The body is not in its B-rep" when the holder lacks
// it, and "Geometry coordinates must be finite" for a placed point.
[[nodiscard]] std::shared_ptr<const MeasuredBody> buildMeasuredBody(const document::BrepBodyRecord& record,
                                                                    const BodyHolder& holder,
                                                                    const display::TessellationTolerances& tolerances);

// A straight forward run: every point on the line from the first to the last
// and never going back along it.
[[nodiscard]] bool isStraight(const std::vector<geometry::Point3>& points);

// Lines, straight splines and trimmed lines.
[[nodiscard]] bool isStraightCurve(const geometry::AnalyticCurve& curve);

// The circle itself, or the circle a trimmed curve is cut from; null otherwise.
[[nodiscard]] const geometry::CircularCurve* circularBasisOf(const geometry::AnalyticCurve& curve);

}  // namespace morvi::measurement
