#pragma once

// Certified height ranges of curves, face bounds and faces along a direction:
// every point p of the entity has d . (p - o) inside the range. Conservative
// (an arc counts as its whole circle, a spline as its control points), cheap,
// charged to the run, and refused for surfaces without a safe closed form.

#include <limits>
#include <optional>

#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class AnalyticCurve;
class ConicalSurface;
class ToroidalSurface;
}  // namespace morvi::geometry

namespace morvi::topology {
class Brep;
struct Face;
struct FaceBound;
}  // namespace morvi::topology

namespace morvi::topology::planar_contact_detail {

class Bounds;

// [lower, upper]; empty is [+inf, -inf], so merging an empty bound into
// another gives [-inf, +inf].
struct SupportBound {
    double lower = std::numeric_limits<double>::infinity();
    double upper = -std::numeric_limits<double>::infinity();

    void merge(double value) noexcept;
    void merge(const SupportBound& other) noexcept;
};

// The signed height d . (p - o); throws "Geometry coordinates must be finite".
[[nodiscard]] double heightAlong(const geometry::Point3& p, const geometry::Point3& origin,
                                 const geometry::Vector3& direction);

// Charges 1 unit, then the curve's bound (1 more per spline control point).
[[nodiscard]] SupportBound curveSupportBound(Bounds& bounds, const geometry::AnalyticCurve& curve,
                                             const geometry::Point3& origin, const geometry::Vector3& direction);
// The union of the curve bounds of the bound's loop, 1 unit per edge use.
[[nodiscard]] SupportBound loopSupportBound(Bounds& bounds, const Brep& brep, const FaceBound& bound,
                                            const geometry::Point3& origin, const geometry::Vector3& direction);
// Charges 1 unit, then the face's bound. Conical, spherical and toroidal
// faces need `curvedSupport`, and surfaces of revolution are never bounded:
// both throw ("union_contact_unresolved", "Contact support bound is
// unavailable").
[[nodiscard]] SupportBound faceSupportBound(Bounds& bounds, const Brep& brep, const Face& face,
                                            const geometry::Point3& origin, const geometry::Vector3& direction);

// The v range a conical face covers, from its edges' heights along the axis;
// the cone's own v domain when the edges tell nothing inside it.
[[nodiscard]] geometry::ParameterDomain conicalFaceParameterRange(Bounds& bounds, const Brep& brep, const Face& face,
                                                                  const geometry::ConicalSurface& cone);
// The exact height range of a cylindrical face bounded by lines, circles and
// ellipses (the extremes of a height over a cylinder lie on its boundary);
// empty for another surface or another edge kind.
[[nodiscard]] std::optional<SupportBound> cylindricalFaceHeightRange(Bounds& bounds, const Brep& brep, const Face& face,
                                                                     const geometry::Point3& origin,
                                                                     const geometry::Vector3& direction);
// The distances from the torus axis a toroidal face covers; empty when its
// edges are not circles about the axis or meridians of the tube.
[[nodiscard]] std::optional<SupportBound> toroidalFaceRadialRange(Bounds& bounds, const Brep& brep, const Face& face,
                                                                  const geometry::ToroidalSurface& torus);

}  // namespace morvi::topology::planar_contact_detail
