#pragma once

#include "geometry/ids/stable_id.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {

// A planar profile in (radius, height) coordinates turned about the
// placement's axis: S(u, v) = O + max(r, 0) R(u) + h A.
class RevolutionSurface {
public:
    RevolutionSurface(SurfaceId id, const AxisPlacement3& placement, ParametricCurve profile,
                      const SurfaceParameterDomain& domain);

    [[nodiscard]] SurfaceId id() const noexcept { return id_; }
    [[nodiscard]] const AxisPlacement3& placement() const noexcept { return placement_; }
    [[nodiscard]] const ParametricCurve& profile() const noexcept { return profile_; }
    // The v interval is stored clamped into the profile's domain.
    [[nodiscard]] const SurfaceParameterDomain& domain() const noexcept { return domain_; }

    [[nodiscard]] SurfaceEvaluation evaluate(double u, double v) const;
    [[nodiscard]] SurfaceEvaluation evaluatePeriodic(double u, double v) const;

    [[nodiscard]] ParameterPoint2 radialAxialOf(const Point3& point) const;
    [[nodiscard]] double profileParameterOf(const Point3& point) const;
    [[nodiscard]] SurfaceProjection project(const Point3& point) const;
    [[nodiscard]] Direction3 normalAt(const Point3& point) const;
    // Positive to the right of the profile's direction of travel in the
    // (radius, height) half-plane.
    [[nodiscard]] double signedDistance(const Point3& point) const;

    [[nodiscard]] RevolutionSurface withId(SurfaceId id) const;

    friend bool operator==(const RevolutionSurface&, const RevolutionSurface&) = default;

private:
    SurfaceId id_;
    AxisPlacement3 placement_;
    ParametricCurve profile_;
    SurfaceParameterDomain domain_;
};

}  // namespace morvi::geometry
