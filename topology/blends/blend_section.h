#pragma once

// One cross section of a fillet or chamfer, in the plane across the edge,
// and what every section solver is asked.

#include <optional>

#include "geometry/primitives/point3.h"

namespace morvi::topology::edge_blend_detail {

struct BlendSection {
    // Fillet: the arc's centre; chamfer: the edge point.
    geometry::Point3 centre;
    // Where the arc touches (the chamfer line ends on) face 0 and face 1.
    geometry::Point3 contact0;
    geometry::Point3 contact1;
};

struct SectionQuery {
    SectionQuery(const geometry::Point3& point, const geometry::Vector3& tangent)
        : edgePoint(point), edgeTangent(tangent) {}

    geometry::Point3 edgePoint;
    // Any non-zero length; the section plane is square to it.
    geometry::Vector3 edgeTangent;
    // The material lies behind both faces: a fillet centre sits at signed
    // distance -size from both, else +size.
    bool convex = true;
    // Fillet when set, chamfer when clear.
    bool round = true;
    double size = 0.0;
    double tolerance = 0.0;
    // Distance-angle chamfers measure their distance on this face (0 or 1).
    int chamferFace = 0;
    // Radians from the line back to the edge, turned towards the other face;
    // empty for an equal-distance chamfer.
    std::optional<double> chamferAngle{};
};

// A distance-angle chamfer's section at the query's edge point: its end on
// the measured face (the query's chamferFace) and on the other, in face
// order.
[[nodiscard]] inline BlendSection distanceAngleSection(const SectionQuery& query, const geometry::Point3& measured,
                                                       const geometry::Point3& other) {
    const bool measuredFirst = query.chamferFace != 1;
    return {query.edgePoint, measuredFirst ? measured : other, measuredFirst ? other : measured};
}

}  // namespace morvi::topology::edge_blend_detail
