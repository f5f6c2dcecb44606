#pragma once

#include <cmath>

#include "geometry/primitives/finite.h"

namespace morvi::geometry {

// A vector of model space; never holds a NaN or an infinity.
class Vector3 {
public:
    Vector3(double x, double y, double z) : x_(x), y_(y), z_(z) { requireFinite(x, y, z); }

    [[nodiscard]] double x() const noexcept { return x_; }
    [[nodiscard]] double y() const noexcept { return y_; }
    [[nodiscard]] double z() const noexcept { return z_; }

    // Unchecked: an overflowing square gives an infinity.
    [[nodiscard]] double length() const noexcept { return std::sqrt(x_ * x_ + y_ * y_ + z_ * z_); }

    friend bool operator==(const Vector3&, const Vector3&) = default;

private:
    double x_;
    double y_;
    double z_;
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) {
    return Vector3(a.x() + b.x(), a.y() + b.y(), a.z() + b.z());
}

inline Vector3 operator-(const Vector3& a, const Vector3& b) {
    return Vector3(a.x() - b.x(), a.y() - b.y(), a.z() - b.z());
}

inline Vector3 operator-(const Vector3& a) { return Vector3(-a.x(), -a.y(), -a.z()); }

inline Vector3 operator*(const Vector3& a, double s) { return Vector3(a.x() * s, a.y() * s, a.z() * s); }

inline Vector3 operator*(double s, const Vector3& a) { return a * s; }

inline Vector3 operator/(const Vector3& a, double s) {
    if (!isFinite(s) || s == 0.0) detail::throwInvalidArgument("Vector divisor must be finite and non-zero");
    const double reciprocal = 1.0 / s;
    return Vector3(a.x() * reciprocal, a.y() * reciprocal, a.z() * reciprocal);
}

[[nodiscard]] inline double dot(const Vector3& a, const Vector3& b) noexcept {
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}

[[nodiscard]] inline Vector3 cross(const Vector3& a, const Vector3& b) {
    return Vector3(a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x());
}

}  // namespace morvi::geometry
