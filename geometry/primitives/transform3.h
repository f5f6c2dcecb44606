#pragma once

#include <array>

#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {

// A finite, affine, invertible and orientation-preserving 4 x 4 matrix,
// stored row by row and applied to column vectors.
class Transform3 {
public:
    static Transform3 identity() noexcept;
    static Transform3 fromMatrix(const std::array<double, 16>& rowMajor);
    static Transform3 fromAxes(const Vector3& xColumn, const Vector3& yColumn, const Vector3& zColumn,
                               const Point3& origin);

    [[nodiscard]] double at(int row, int column) const noexcept {
        return m_[static_cast<std::size_t>(4 * row + column)];
    }
    [[nodiscard]] const std::array<double, 16>& entries() const noexcept { return m_; }

    // Determinant of the linear part, expanded along the first row.
    [[nodiscard]] double determinant() const noexcept;

    [[nodiscard]] Point3 applyToPoint(const Point3& p) const;
    [[nodiscard]] Vector3 applyToVector(const Vector3& v) const;
    [[nodiscard]] Direction3 applyToDirection(const Direction3& d) const;
    [[nodiscard]] Transform3 inverse() const;

    // Exact comparison entry by entry (so -0.0 equals 0.0).
    friend bool operator==(const Transform3& a, const Transform3& b) noexcept;

private:
    explicit Transform3(const std::array<double, 16>& m) : m_(m) {}
    static Transform3 validated(const std::array<double, 16>& m);

    std::array<double, 16> m_;
};

// a x b: applied to a point, b acts first.
Transform3 operator*(const Transform3& a, const Transform3& b);

}  // namespace morvi::geometry
