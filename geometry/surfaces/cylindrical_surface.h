#pragma once

#include "geometry/ids/stable_id.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {

// u is the angle about the axis, v the height along it.
class CylindricalSurface {
public:
    CylindricalSurface(SurfaceId id, const AxisPlacement3& placement, double radius,
                       const SurfaceParameterDomain& domain);

    [[nodiscard]] SurfaceId id() const noexcept { return id_; }
    [[nodiscard]] const AxisPlacement3& placement() const noexcept { return placement_; }
    [[nodiscard]] double radius() const noexcept { return radius_; }
    [[nodiscard]] const SurfaceParameterDomain& domain() const noexcept { return domain_; }

    [[nodiscard]] SurfaceEvaluation evaluate(double u, double v) const;
    [[nodiscard]] SurfaceEvaluation evaluatePeriodic(double u, double v) const;

    // The direction from the axis toward p, across the axis.
    [[nodiscard]] Direction3 normalAt(const Point3& p) const;
    // Positive outside the solid the cylinder bounds.
    [[nodiscard]] double signedDistance(const Point3& p) const;

    [[nodiscard]] CylindricalSurface withId(SurfaceId id) const;

    friend bool operator==(const CylindricalSurface&, const CylindricalSurface&) = default;

private:
    SurfaceId id_;
    AxisPlacement3 placement_;
    double radius_;
    SurfaceParameterDomain domain_;
};

}  // namespace morvi::geometry
