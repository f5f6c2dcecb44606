#pragma once

// What every stage that lays geometry on a blend asks of it: its section at
// any edge parameter, the analytic surface of a straight or circular blend,
// and where one of its sides ends.

#include <array>

#include "geometry/primitives/point3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class AnalyticSurface;
class AxisPlacement3;
}  // namespace morvi::geometry

namespace morvi::topology {

struct Blend;

struct BlendSection {
    geometry::Point3 edgePoint{0.0, 0.0, 0.0};
    // A fillet's arc centre; a chamfer's is its section's centre point.
    geometry::Point3 centre{0.0, 0.0, 0.0};
    std::array<geometry::Point3, 2> contacts{geometry::Point3{0.0, 0.0, 0.0}, geometry::Point3{0.0, 0.0, 0.0}};
    // The curve's unit tangent, in the curve's direction.
    geometry::Vector3 tangent{0.0, 0.0, 0.0};
};

// The cylinder, torus, plane or cone of a straight or circular blend,
// carrying `surface`. An arc's image lies around u = pi, clear of the seam;
// `restrictDomains` keeps tori and cones clear of their axis and apex.
[[nodiscard]] geometry::AnalyticSurface blendSurface(const Blend& blend, const SurfaceId& surface,
                                                     bool restrictDomains);

// The section at parameter t of the blended edge's curve. Freeform blends
// are not built yet: std::logic_error.
[[nodiscard]] BlendSection blendSection(const Blend& blend, double t);

// origin + radius (cos angle x + sin angle y) + height axis.
[[nodiscard]] geometry::Point3 circlePoint(const geometry::AxisPlacement3& placement, double angle, double radius,
                                           double height);

}  // namespace morvi::topology
