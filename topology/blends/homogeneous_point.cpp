#include "topology/blends/homogeneous_point.h"

#include "geometry/primitives/finite.h"

namespace morvi::topology::edge_blend_detail {

namespace {

HomogeneousPoint checkedPoint(double x, double y, double z, double w) {
    geometry::requireFinite(x, y, z);
    return {x, y, z, w};
}

HomogeneousPoint interpolated(const HomogeneousPoint& a, const HomogeneousPoint& b, double t) {
    return a * (1.0 - t) + b * t;
}

}  // namespace

geometry::Point3 HomogeneousPoint::cartesian() const {
    if (!geometry::isFinite(w) || w == 0.0)
        geometry::detail::throwInvalidArgument("Vector divisor must be finite and non-zero");
    return geometry::Point3(x / w, y / w, z / w);
}

HomogeneousPoint operator+(const HomogeneousPoint& a, const HomogeneousPoint& b) {
    return checkedPoint(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

HomogeneousPoint operator-(const HomogeneousPoint& a, const HomogeneousPoint& b) {
    return checkedPoint(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

HomogeneousPoint operator*(const HomogeneousPoint& a, double s) {
    return checkedPoint(a.x * s, a.y * s, a.z * s, a.w * s);
}

HomogeneousPoint ColumnCurve::at(double t) const {
    const double s = 1.0 - t;
    return P0 * (s * s * s) + P1 * (3.0 * s * s * t) + P2 * (3.0 * s * t * t) + P3 * (t * t * t);
}

HomogeneousPoint ColumnCurve::derivative(double t) const {
    const double s = 1.0 - t;
    return (P1 - P0) * (3.0 * s * s) + (P2 - P1) * (6.0 * s * t) + (P3 - P2) * (3.0 * t * t);
}

HomogeneousPoint ColumnCurve::blossom(double a, double b, double c) const {
    const HomogeneousPoint q0 = interpolated(P0, P1, a);
    const HomogeneousPoint q1 = interpolated(P1, P2, a);
    const HomogeneousPoint q2 = interpolated(P2, P3, a);
    const HomogeneousPoint r0 = interpolated(q0, q1, b);
    const HomogeneousPoint r1 = interpolated(q1, q2, b);
    return interpolated(r0, r1, c);
}

geometry::Point3 sectionPoint(const std::vector<HomogeneousPoint>& rows, bool round, double v) {
    if (!round) return interpolated(rows[0], rows[1], v).cartesian();
    const bool firstArc = v <= 0.5;
    const std::size_t first = firstArc ? 0 : 2;
    const double b = firstArc ? 2.0 * v : 2.0 * v - 1.0;
    const HomogeneousPoint p = rows[first] * ((1.0 - b) * (1.0 - b)) + rows[first + 1] * (2.0 * b * (1.0 - b)) +
                               rows[first + 2] * (b * b);
    return p.cartesian();
}

}  // namespace morvi::topology::edge_blend_detail
