#pragma once

#include "geometry/ids/stable_id.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {

// u is the angle about the axis, v the slant length along the generating
// line from the reference circle; the cone widens toward +z.
class ConicalSurface {
public:
    ConicalSurface(SurfaceId id, const AxisPlacement3& placement, double referenceRadius, double semiAngle,
                   const SurfaceParameterDomain& domain);

    [[nodiscard]] SurfaceId id() const noexcept { return id_; }
    [[nodiscard]] const AxisPlacement3& placement() const noexcept { return placement_; }
    [[nodiscard]] double referenceRadius() const noexcept { return referenceRadius_; }
    [[nodiscard]] double semiAngle() const noexcept { return semiAngle_; }
    [[nodiscard]] const SurfaceParameterDomain& domain() const noexcept { return domain_; }

    [[nodiscard]] SurfaceEvaluation evaluate(double u, double v) const;
    [[nodiscard]] SurfaceEvaluation evaluatePeriodic(double u, double v) const;

    // The v of the cone point at the height of p.
    [[nodiscard]] double axialParameterOf(const Point3& p) const;
    [[nodiscard]] double radiusAt(double v) const;
    [[nodiscard]] Direction3 normalAt(const Point3& p) const;
    [[nodiscard]] double signedDistance(const Point3& p) const;

    [[nodiscard]] ConicalSurface withId(SurfaceId id) const;

    friend bool operator==(const ConicalSurface&, const ConicalSurface&) = default;

private:
    SurfaceId id_;
    AxisPlacement3 placement_;
    double referenceRadius_;
    double semiAngle_;
    SurfaceParameterDomain domain_;
};

}  // namespace morvi::geometry
