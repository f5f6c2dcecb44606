#pragma once

// Small helpers shared by the closed-form seeds: frames as vectors, angle
// copies in a range, and the clipping of parameter boxes.

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::geometry::closed_form {

struct Frame {
    Vector3 origin;
    Vector3 axis;
    Vector3 x;
    Vector3 y;
};

inline Frame frameOf(const AxisPlacement3& p) {
    return {toVector(p.origin()), p.axis().vector(), p.xDirection().vector(), p.yDirection().vector()};
}

// The angle of a point about a frame's axis, from x toward y.
inline double angleAbout(const Frame& f, const Vector3& point) {
    const Vector3 d = point - f.origin;
    return std::atan2(dot(d, f.y), dot(d, f.x));
}

// Every copy α + 2πk inside [lo, hi], with a 1e-12 allowance at both ends.
inline std::vector<double> angleCopies(double alpha, double lo, double hi) {
    std::vector<double> copies;
    double k = std::ceil((lo - alpha) / twoPi - 1e-12);
    for (int guard = 0; guard < 64; ++guard, k += 1.0) {
        const double copy = alpha + twoPi * k;
        if (copy > hi + 1e-12) break;
        copies.push_back(copy);
    }
    return copies;
}

// The copy of α nearest to `reference`.
inline double nearestCopy(double alpha, double reference) {
    return alpha + twoPi * std::round((reference - alpha) / twoPi);
}

inline double clampTo(double x, const PatchInterval& range) { return std::min(std::max(x, range.lo), range.hi); }

inline PatchInterval clipped(double lo, double hi, const PatchInterval& range) {
    return {std::max(lo, range.lo), std::min(hi, range.hi)};
}

inline bool within(double x, const PatchInterval& range) { return range.lo <= x && x <= range.hi; }

inline PatchInterval intersectionOf(const PatchInterval& a, const ParameterDomain& b) {
    return {std::max(a.lo, b.lower), std::min(a.hi, b.upper)};
}

}  // namespace morvi::geometry::closed_form
