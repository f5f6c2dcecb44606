#pragma once

#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {

class Transform3;

// A right-handed orthonormal frame: (xDirection, yDirection, axis).
class AxisPlacement3 {
public:
    // Only the reference's component across the axis counts; it must lean
    // away from the axis by more than about 1e-12.
    AxisPlacement3(const Point3& origin, const Direction3& axis, const Direction3& referenceDirection);

    [[nodiscard]] const Point3& origin() const noexcept { return origin_; }
    [[nodiscard]] const Direction3& axis() const noexcept { return axis_; }
    [[nodiscard]] const Direction3& xDirection() const noexcept { return xDirection_; }
    [[nodiscard]] const Direction3& yDirection() const noexcept { return yDirection_; }

    // Maps local coordinates of the placement to model coordinates.
    [[nodiscard]] Transform3 toTransform() const;

    // The model point at local coordinates (u, v, w), summed in that order.
    [[nodiscard]] Point3 pointAt(double u, double v, double w) const noexcept;

    friend bool operator==(const AxisPlacement3&, const AxisPlacement3&) = default;

private:
    // A plane builds its frame itself, and must reproduce a stored frame bit
    // for bit; nothing else may bypass the construction rules.
    friend class PlanarSurface;

    AxisPlacement3(const Point3& origin, const Direction3& axis, const Direction3& xDirection,
                   const Direction3& yDirection)
        : origin_(origin), axis_(axis), xDirection_(xDirection), yDirection_(yDirection) {}

    Point3 origin_;
    Direction3 axis_;
    Direction3 xDirection_;
    Direction3 yDirection_;
};

}  // namespace morvi::geometry
