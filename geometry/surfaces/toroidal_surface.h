#pragma once

#include "geometry/ids/stable_id.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {

// u is the angle about the axis, v the angle around the tube (0 on the outer
// equator, increasing toward +z).
class ToroidalSurface {
public:
    ToroidalSurface(SurfaceId id, const AxisPlacement3& placement, double majorRadius, double minorRadius,
                    const SurfaceParameterDomain& domain);

    [[nodiscard]] SurfaceId id() const noexcept { return id_; }
    [[nodiscard]] const AxisPlacement3& placement() const noexcept { return placement_; }
    [[nodiscard]] double majorRadius() const noexcept { return majorRadius_; }
    [[nodiscard]] double minorRadius() const noexcept { return minorRadius_; }
    [[nodiscard]] const SurfaceParameterDomain& domain() const noexcept { return domain_; }

    [[nodiscard]] SurfaceEvaluation evaluate(double u, double v) const;
    // Checks no domain at all: any finite u and v.
    [[nodiscard]] SurfaceEvaluation evaluatePeriodic(double u, double v) const;

    [[nodiscard]] double tubeAngleOf(const Point3& p) const;
    [[nodiscard]] Direction3 normalAt(const Point3& p) const;
    [[nodiscard]] double signedDistance(const Point3& p) const;

    [[nodiscard]] ToroidalSurface withId(SurfaceId id) const;

    friend bool operator==(const ToroidalSurface&, const ToroidalSurface&) = default;

private:
    SurfaceId id_;
    AxisPlacement3 placement_;
    double majorRadius_;
    double minorRadius_;
    SurfaceParameterDomain domain_;
};

}  // namespace morvi::geometry
