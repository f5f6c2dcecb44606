#pragma once

// Weighted points of blend section rows, and the cubic columns that carry
// one row along the edge inside a patch of a freeform blend.

#include <vector>

#include "geometry/primitives/point3.h"

namespace morvi::topology::edge_blend_detail {

// Stored premultiplied: (w x, w y, w z, w).
struct HomogeneousPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;

    [[nodiscard]] geometry::Point3 cartesian() const;
};

// Every combination checks its x, y and z stay finite.
[[nodiscard]] HomogeneousPoint operator+(const HomogeneousPoint& a, const HomogeneousPoint& b);
[[nodiscard]] HomogeneousPoint operator-(const HomogeneousPoint& a, const HomogeneousPoint& b);
[[nodiscard]] HomogeneousPoint operator*(const HomogeneousPoint& a, double s);

// A cubic Bezier over t in [0, 1] in homogeneous space.
struct ColumnCurve {
    HomogeneousPoint P0;
    HomogeneousPoint P1;
    HomogeneousPoint P2;
    HomogeneousPoint P3;

    [[nodiscard]] HomogeneousPoint at(double t) const;
    [[nodiscard]] HomogeneousPoint derivative(double t) const;
    // The polar form; blossom(t, t, t) == at(t).
    [[nodiscard]] HomogeneousPoint blossom(double a, double b, double c) const;
};

// The point at v of a section given by its rows: two rational quadratic
// arcs (rows 0-2, 2-4) when round, the segment of rows 0 and 1 when
// straight. v is not clamped.
[[nodiscard]] geometry::Point3 sectionPoint(const std::vector<HomogeneousPoint>& rows, bool round, double v);

}  // namespace morvi::topology::edge_blend_detail
