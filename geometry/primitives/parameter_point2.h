#pragma once

#include "geometry/primitives/finite.h"

namespace morvi::geometry {

// A difference or direction in a parameter plane; it has no invariant.
struct ParameterVector2 {
    double u = 0.0;
    double v = 0.0;

    friend bool operator==(const ParameterVector2&, const ParameterVector2&) = default;
};

// A point of a surface's or curve's parameter plane; both coordinates finite.
struct ParameterPoint2 {
    ParameterPoint2(double uValue, double vValue) : u(uValue), v(vValue) {
        if (!isFinite(u) || !isFinite(v)) detail::throwInvalidArgument("Parameter-space point must be finite");
    }

    double u;
    double v;

    friend bool operator==(const ParameterPoint2&, const ParameterPoint2&) = default;
};

[[nodiscard]] inline ParameterVector2 difference2d(const ParameterPoint2& a, const ParameterPoint2& b) noexcept {
    return {a.u - b.u, a.v - b.v};
}
[[nodiscard]] inline ParameterVector2 difference2d(const ParameterVector2& a, const ParameterVector2& b) noexcept {
    return {a.u - b.u, a.v - b.v};
}

[[nodiscard]] inline ParameterVector2 scaled2d(const ParameterVector2& d, double s) noexcept {
    return {d.u * s, d.v * s};
}

// The Euclidean distance between two points of one parameter plane.
[[nodiscard]] double distance2d(const ParameterPoint2& a, const ParameterPoint2& b) noexcept;

inline ParameterPoint2 operator+(const ParameterPoint2& p, const ParameterVector2& d) {
    return ParameterPoint2(p.u + d.u, p.v + d.v);
}

inline ParameterVector2 operator/(const ParameterVector2& d, double s) {
    if (!isFinite(s) || s == 0.0) detail::throwInvalidArgument("Parameter vector divisor must be finite and non-zero");
    const double reciprocal = 1.0 / s;
    return {d.u * reciprocal, d.v * reciprocal};
}

}  // namespace morvi::geometry
