#pragma once

// A point or vector of a prism's cross-section: coordinates along the two
// section directions of the prismatic Boolean's frame.

#include <cmath>

namespace morvi::topology::prismatic {

struct SectionPoint {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const SectionPoint&, const SectionPoint&) = default;
};

inline SectionPoint operator+(SectionPoint a, SectionPoint b) noexcept { return {a.x + b.x, a.y + b.y}; }
inline SectionPoint operator-(SectionPoint a, SectionPoint b) noexcept { return {a.x - b.x, a.y - b.y}; }
inline SectionPoint operator*(SectionPoint a, double s) noexcept { return {a.x * s, a.y * s}; }
inline SectionPoint operator*(double s, SectionPoint a) noexcept { return {a.x * s, a.y * s}; }

[[nodiscard]] inline double dot(SectionPoint a, SectionPoint b) noexcept { return a.x * b.x + a.y * b.y; }
// The z component of the cross product: positive when b turns left of a.
[[nodiscard]] inline double crossZ(SectionPoint a, SectionPoint b) noexcept { return a.x * b.y - a.y * b.x; }
[[nodiscard]] inline double length(SectionPoint a) noexcept { return std::sqrt(a.x * a.x + a.y * a.y); }
[[nodiscard]] inline double distance(SectionPoint a, SectionPoint b) noexcept { return length(a - b); }

}  // namespace morvi::topology::prismatic
