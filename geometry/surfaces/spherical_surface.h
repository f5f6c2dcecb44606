#pragma once

#include "geometry/ids/stable_id.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {

// u is the longitude, v the latitude (0 on the equator, +pi/2 at the pole on +z).
class SphericalSurface {
public:
    SphericalSurface(SurfaceId id, const AxisPlacement3& placement, double radius,
                     const SurfaceParameterDomain& domain);

    [[nodiscard]] SurfaceId id() const noexcept { return id_; }
    [[nodiscard]] const AxisPlacement3& placement() const noexcept { return placement_; }
    [[nodiscard]] double radius() const noexcept { return radius_; }
    [[nodiscard]] const SurfaceParameterDomain& domain() const noexcept { return domain_; }

    [[nodiscard]] SurfaceEvaluation evaluate(double u, double v) const;
    [[nodiscard]] SurfaceEvaluation evaluatePeriodic(double u, double v) const;

    [[nodiscard]] double latitudeOf(const Point3& p) const;
    [[nodiscard]] Direction3 normalAt(const Point3& p) const;
    [[nodiscard]] double signedDistance(const Point3& p) const;

    [[nodiscard]] SphericalSurface withId(SurfaceId id) const;

    friend bool operator==(const SphericalSurface&, const SphericalSurface&) = default;

private:
    SurfaceId id_;
    AxisPlacement3 placement_;
    double radius_;
    SurfaceParameterDomain domain_;
};

}  // namespace morvi::geometry
