#include "geometry/surfaces/surface_axis_functions.h"

#include <cmath>
#include <numbers>

namespace morvi::geometry {

double angleAboutSurfaceAxis(const AxisPlacement3& placement, const Point3& p) {
    const Vector3 d = p - placement.origin();
    const double angle = std::atan2(dot(d, placement.yDirection()), dot(d, placement.xDirection()));
    return angle < 0.0 ? angle + 2.0 * std::numbers::pi : angle;
}

double heightAlongSurfaceAxis(const AxisPlacement3& placement, const Point3& p) {
    return dot(p - placement.origin(), placement.axis());
}

Vector3 radialDirection(const AxisPlacement3& placement, double u) {
    return placement.xDirection().vector() * std::cos(u) + placement.yDirection().vector() * std::sin(u);
}

Vector3 radialTangent(const AxisPlacement3& placement, double u) {
    return placement.xDirection().vector() * -std::sin(u) + placement.yDirection().vector() * std::cos(u);
}

}  // namespace morvi::geometry
