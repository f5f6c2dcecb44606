#include "geometry/surfaces/planar_surface.h"

#include <cmath>

namespace morvi::geometry {

namespace {

void requireValidId(SurfaceId id) {
    if (!id.isValid()) detail::throwInvalidArgument("Surface ID must be valid");
}

}  // namespace

AxisPlacement3 PlanarSurface::planeFrame(const Point3& origin, const Direction3& normal, const Direction3& reference) {
    const Vector3 across = reference.vector() - normal.vector() * dot(normal, reference);
    if (across.length() <= 1e-12)
        detail::throwInvalidArgument("Plane reference direction cannot be parallel to its normal");
    const Direction3 x(across);
    const Direction3 y(cross(normal, x));
    return frameOf(origin, normal, x, y);
}

PlanarSurface::PlanarSurface(SurfaceId id, const Point3& origin, const Direction3& normal, const Direction3& reference)
    : id_(id), placement_((requireValidId(id), planeFrame(origin, normal, reference))) {}

PlanarSurface PlanarSurface::fromStoredFrame(SurfaceId id, const Point3& origin, const Direction3& normal,
                                             const Direction3& xDirection) {
    PlanarSurface plane(id, origin, normal, xDirection);
    if (std::fabs(dot(xDirection, normal)) <= 3.552713678800501e-15) {
        const Direction3 y(cross(normal, xDirection));
        plane.placement_ = frameOf(origin, normal, xDirection, y);
    }
    return plane;
}

Point3 PlanarSurface::point(double u, double v) const {
    if (!isFinite(u) || !isFinite(v)) detail::throwInvalidArgument("Surface parameters must be finite");
    return placement_.origin() + placement_.xDirection().vector() * u + placement_.yDirection().vector() * v;
}

SurfaceEvaluation PlanarSurface::evaluate(double u, double v) const {
    return {point(u, v), placement_.xDirection(), placement_.yDirection(), placement_.axis()};
}

PlanarSurface PlanarSurface::withId(SurfaceId id) const {
    if (!id.isValid()) detail::throwInvalidArgument("Surface identity must be valid");
    return PlanarSurface(id, placement_);
}

}  // namespace morvi::geometry
