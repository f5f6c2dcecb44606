#pragma once
// The viewport's own small vector: plain doubles with unchecked arithmetic, so
// that a degenerate view never throws in the middle of a frame. Code that
// needs a usable direction normalises and tests the length against 0.5.

#include <cmath>

namespace morvi::viewport {

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    [[nodiscard]] double length() const noexcept { return std::sqrt(x * x + y * y + z * z); }

    // Component by component: a NaN component never equals itself.
    [[nodiscard]] bool operator==(const Vec3& other) const noexcept = default;

    Vec3& operator+=(const Vec3& other) noexcept {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
};

[[nodiscard]] inline Vec3 operator+(const Vec3& a, const Vec3& b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
[[nodiscard]] inline Vec3 operator-(const Vec3& a, const Vec3& b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
[[nodiscard]] inline Vec3 operator-(const Vec3& a) noexcept { return {-a.x, -a.y, -a.z}; }
[[nodiscard]] inline Vec3 operator*(const Vec3& a, double s) noexcept { return {a.x * s, a.y * s, a.z * s}; }
[[nodiscard]] inline Vec3 operator/(const Vec3& a, double s) noexcept { return {a.x / s, a.y / s, a.z / s}; }

[[nodiscard]] inline double dot(const Vec3& a, const Vec3& b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }

[[nodiscard]] inline Vec3 cross(const Vec3& a, const Vec3& b) noexcept {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The zero vector for a zero, NaN or otherwise unusable length: the "> 0"
// comparison is false for NaN.
[[nodiscard]] inline Vec3 normalized(const Vec3& v) noexcept {
    const double length = v.length();
    if (!(length > 0.0)) return {};
    return v / length;
}

// The test that follows normalisation: the zero vector of an unusable input fails it.
[[nodiscard]] inline bool isUsableDirection(const Vec3& v) noexcept { return v.length() >= 0.5; }

// A rotation about a unit axis through the origin (Rodrigues' formula).
struct AxisRotation {
    Vec3 axis;
    double angle = 0.0;

    [[nodiscard]] Vec3 apply(const Vec3& v) const noexcept {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.0 - c));
    }
};

}  // namespace morvi::viewport
