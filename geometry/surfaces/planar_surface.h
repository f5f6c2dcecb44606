#pragma once

#include "geometry/ids/stable_id.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {

// An unbounded plane; (u, v) are lengths along the placement's x and y.
class PlanarSurface {
public:
    // Only the reference's component across the normal counts.
    PlanarSurface(SurfaceId id, const Point3& origin, const Direction3& normal, const Direction3& reference);

    // The plane whose frame reproduces a stored one bit for bit when the
    // stored x direction is perpendicular to the normal within 2^-48.
    static PlanarSurface fromStoredFrame(SurfaceId id, const Point3& origin, const Direction3& normal,
                                         const Direction3& xDirection);

    [[nodiscard]] SurfaceId id() const noexcept { return id_; }
    [[nodiscard]] const AxisPlacement3& placement() const noexcept { return placement_; }

    [[nodiscard]] SurfaceEvaluation evaluate(double u, double v) const;
    [[nodiscard]] Point3 point(double u, double v) const;

    [[nodiscard]] PlanarSurface withId(SurfaceId id) const;

    friend bool operator==(const PlanarSurface&, const PlanarSurface&) = default;

private:
    PlanarSurface(SurfaceId id, const AxisPlacement3& placement) : id_(id), placement_(placement) {}
    static AxisPlacement3 planeFrame(const Point3& origin, const Direction3& normal, const Direction3& reference);
    static AxisPlacement3 frameOf(const Point3& origin, const Direction3& normal, const Direction3& x,
                                  const Direction3& y) {
        return AxisPlacement3(origin, normal, x, y);
    }

    SurfaceId id_;
    AxisPlacement3 placement_;
};

}  // namespace morvi::geometry
