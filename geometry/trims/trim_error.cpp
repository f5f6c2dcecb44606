#include "geometry/trims/trim_error.h"

#include <algorithm>
#include <cmath>

#include "geometry/interval/outward_rounding.h"

namespace morvi::geometry {
namespace {

struct Bounds {
    double lo;
    double hi;
};

Bounds roundedDifference(double a, double b) {
    const double d = a - b;
    return {topology::nextBelow(d), topology::nextAbove(d)};
}

Bounds scaledBounds(double s, const Bounds& x) {
    const double p = s * x.lo;
    const double q = s * x.hi;
    if (!std::isfinite(p) || !std::isfinite(q)) topology::throwPatchProductOverflow();
    return {topology::nextBelow(std::min(p, q)), topology::nextAbove(std::max(p, q))};
}

Bounds product(const Bounds& a, const Bounds& b) {
    const double p1 = a.lo * b.lo;
    const double p2 = a.lo * b.hi;
    const double p3 = a.hi * b.lo;
    const double p4 = a.hi * b.hi;
    if (!std::isfinite(p1) || !std::isfinite(p2) || !std::isfinite(p3) || !std::isfinite(p4))
        topology::throwPatchProductOverflow();
    return {topology::nextBelow(std::min({p1, p2, p3, p4})), topology::nextAbove(std::max({p1, p2, p3, p4}))};
}

}  // namespace

bool vertexAboveRay(const ParameterPoint2& origin, double s, const ParameterPoint2& vertex) {
    const Bounds du = scaledBounds(s, roundedDifference(vertex.u, origin.u));
    const Bounds dv = roundedDifference(vertex.v, origin.v);
    const double low = topology::nextBelow(du.lo + dv.lo);
    const double high = topology::nextAbove(dv.hi + du.hi);
    if (low <= 0.0 && 0.0 <= high) throw Error("trim_ray_alignment", "Winding ray is aligned with a trim vertex");
    return low > 0.0;
}

int segmentRayCrossing(const ParameterPoint2& p0, const ParameterPoint2& p1, const ParameterPoint2& origin, double s) {
    const bool startAbove = vertexAboveRay(origin, s, p0);
    const bool endAbove = vertexAboveRay(origin, s, p1);
    if (startAbove == endAbove) return 0;
    // Orientation of the query point against the segment decides on which
    // half of the line the segment crosses.
    const Bounds left = product(roundedDifference(p1.u, p0.u), roundedDifference(origin.v, p0.v));
    const Bounds right = product(roundedDifference(origin.u, p0.u), roundedDifference(p1.v, p0.v));
    const double low = topology::nextBelow(left.lo - right.hi);
    const double high = topology::nextAbove(left.hi - right.lo);
    if (low <= 0.0 && 0.0 <= high) throw Error("trim_point_ambiguous", "Point winding is numerically unresolved");
    if (startAbove) return high < 0.0 ? -1 : 0;
    return low > 0.0 ? 1 : 0;
}

}  // namespace morvi::geometry
