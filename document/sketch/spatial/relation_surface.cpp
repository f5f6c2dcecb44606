#include "document/sketch/spatial/relation_surface.h"

#include <algorithm>
#include <cmath>

namespace morvi::document {

double RelationSurface::signedDistance(const geometry::Point3& p) const {
    const double dx = p.x() - frame[0];
    const double dy = p.y() - frame[1];
    const double dz = p.z() - frame[2];
    const double axial = dx * frame[3] + dy * frame[4] + dz * frame[5];
    const double rx = dx - axial * frame[3];
    const double ry = dy - axial * frame[4];
    const double rz = dz - axial * frame[5];
    const double fromAxis = std::sqrt(rx * rx + ry * ry + rz * rz);
    switch (kind) {
        case 2:
            return fromAxis - radius;
        case 3:
            return std::cos(halfAngle) * (fromAxis - radius - std::tan(halfAngle) * axial);
        case 4:
            return std::sqrt(dx * dx + dy * dy + dz * dz) - radius;
        case 5:
            return std::hypot(fromAxis - radius, axial) - minorRadius;
        default:
            return axial;
    }
}

double surfaceSlope(const RelationSurface& surface, const geometry::Point3& p, const geometry::Vector3& direction,
                    double step) {
    return (surface.signedDistance(p + direction * step) - surface.signedDistance(p - direction * step)) / (2.0 * step);
}

geometry::Point3 projectOntoRelationSurface(const RelationSurface& surface, const geometry::Point3& p) {
    geometry::Point3 point = p;
    for (int step = 0; step < 4; ++step) {
        const double distance = surface.signedDistance(point);
        if (distance == 0.0) break;
        const double h = 1e-6 * std::max({1.0, std::fabs(point.x()), std::fabs(point.y()), std::fabs(point.z())});
        const double gz = geometry::checkedValue(surfaceSlope(surface, point, {0, 0, 1}, h));
        const double gy = geometry::checkedValue(surfaceSlope(surface, point, {0, 1, 0}, h));
        const double gx = geometry::checkedValue(surfaceSlope(surface, point, {1, 0, 0}, h));
        const double squared = gx * gx + gy * gy + gz * gz;
        if (squared <= 1e-24) break;
        const double factor = geometry::checkedValue(distance / squared);
        point = point - geometry::Vector3(gx, gy, gz) * factor;
    }
    return point;
}

}  // namespace morvi::document
