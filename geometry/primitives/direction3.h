#pragma once

#include "geometry/primitives/vector3.h"

namespace morvi::geometry {

// A unit direction. Made only by normalising; nothing else writes it.
class Direction3 {
public:
    explicit Direction3(const Vector3& v) { assignNormalised(v.x(), v.y(), v.z()); }
    Direction3(double x, double y, double z) {
        requireFinite(x, y, z);
        assignNormalised(x, y, z);
    }

    [[nodiscard]] double x() const noexcept { return x_; }
    [[nodiscard]] double y() const noexcept { return y_; }
    [[nodiscard]] double z() const noexcept { return z_; }
    [[nodiscard]] Vector3 vector() const { return Vector3(x_, y_, z_); }
    operator Vector3() const { return vector(); }  // NOLINT: a direction takes part in vector formulas

    friend bool operator==(const Direction3&, const Direction3&) = default;

private:
    void assignNormalised(double x, double y, double z) {
        const double length = std::sqrt(x * x + y * y + z * z);
        if (!isFinite(length) || length <= 1e-15)
            detail::throwInvalidArgument("Direction must have non-zero magnitude");
        const Vector3 unit = Vector3(x, y, z) / length;
        x_ = unit.x();
        y_ = unit.y();
        z_ = unit.z();
    }

    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 1.0;
};

}  // namespace morvi::geometry
