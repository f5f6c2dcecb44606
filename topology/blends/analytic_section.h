#pragma once

// Sections in closed form, each face taken as its tangent plane at the edge
// point or, for a cylinder along the edge, as the circle the section plane
// cuts from it.

#include "geometry/primitives/point3.h"
#include "topology/blends/blend_section.h"

namespace morvi::topology::edge_blend_detail {

struct AnalyticSectionFace {
    // Outward normal at the edge point (surface normal times face sense).
    geometry::Vector3 normal{0.0, 0.0, 0.0};
    // In the face, square to the edge, pointing from the edge into the face.
    geometry::Vector3 inward{0.0, 0.0, 0.0};
    bool circular = false;
    geometry::Point3 axisPoint{0.0, 0.0, 0.0};
    double radius = 0.0;
    // +1 when the outward normal points away from the axis.
    double sense = 1.0;
};

// Throws BlendFailure for sizes and faces that admit no section.
[[nodiscard]] BlendSection analyticSection(const SectionQuery& query, const AnalyticSectionFace& face0,
                                           const AnalyticSectionFace& face1);

// The point of the face in the section plane at chord distance s from the
// edge point, on the face's side of the edge.
[[nodiscard]] geometry::Point3 analyticChamferPoint(const SectionQuery& query, const AnalyticSectionFace& face,
                                                    double s);

// The centre of a circular face's section circle: its axis point moved
// along the unit edge tangent t into the plane through p.
[[nodiscard]] geometry::Point3 axisPointInSection(const AnalyticSectionFace& face, const geometry::Point3& p,
                                                  const geometry::Vector3& t);

}  // namespace morvi::topology::edge_blend_detail
