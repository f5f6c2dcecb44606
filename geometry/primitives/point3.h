#pragma once

#include "geometry/primitives/vector3.h"

namespace morvi::geometry {

// A point of model space (millimetres); never holds a NaN or an infinity.
class Point3 {
public:
    Point3(double x, double y, double z) : x_(x), y_(y), z_(z) { requireFinite(x, y, z); }

    [[nodiscard]] double x() const noexcept { return x_; }
    [[nodiscard]] double y() const noexcept { return y_; }
    [[nodiscard]] double z() const noexcept { return z_; }

    friend bool operator==(const Point3&, const Point3&) = default;

private:
    double x_;
    double y_;
    double z_;
};

// The vector from b to a.
inline Vector3 operator-(const Point3& a, const Point3& b) {
    return Vector3(a.x() - b.x(), a.y() - b.y(), a.z() - b.z());
}

inline Point3 operator+(const Point3& p, const Vector3& v) {
    return Point3(p.x() + v.x(), p.y() + v.y(), p.z() + v.z());
}

inline Point3 operator-(const Point3& p, const Vector3& v) {
    return Point3(p.x() - v.x(), p.y() - v.y(), p.z() - v.z());
}

[[nodiscard]] inline Vector3 toVector(const Point3& p) { return Vector3(p.x(), p.y(), p.z()); }

}  // namespace morvi::geometry
