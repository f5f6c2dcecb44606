#pragma once

#include "geometry/direction3.h"
#include "geometry/point3.h"

namespace morvi::geometry {

class Transform3;

// A right-handed orthonormal frame: (xDirection, yDirection, axis).
class AxisPlacement3 {
public:
    // Only the reference's component across the axis counts; it must lean
    // away from the axis by more than about 1e-12.
    AxisPlacement3(const Point3& origin, const Direction3& axis, const Direction3& referenceDirection);

    // The placement's frame as given, for callers that have already built an
    // orthonormal frame (the plane read back from storage).
    static AxisPlacement3 fromOrthonormalFrame(const Point3& origin, const Direction3& axis,
                                               const Direction3& xDirection, const Direction3& yDirection) {
        return AxisPlacement3(origin, axis, xDirection, yDirection);
    }

    [[nodiscard]] const Point3& origin() const noexcept { return origin_; }
    [[nodiscard]] const Direction3& axis() const noexcept { return axis_; }
    [[nodiscard]] const Direction3& xDirection() const noexcept { return xDirection_; }
    [[nodiscard]] const Direction3& yDirection() const noexcept { return yDirection_; }

    // Maps local coordinates of the placement to model coordinates.
    [[nodiscard]] Transform3 toTransform() const;

    friend bool operator==(const AxisPlacement3&, const AxisPlacement3&) = default;

private:
    AxisPlacement3(const Point3& origin, const Direction3& axis, const Direction3& xDirection,
                   const Direction3& yDirection)
        : origin_(origin), axis_(axis), xDirection_(xDirection), yDirection_(yDirection) {}

    Point3 origin_;
    Direction3 axis_;
    Direction3 xDirection_;
    Direction3 yDirection_;
};

}  // namespace morvi::geometry
