#pragma once

// Closed intervals of doubles and homogeneous interval points: the numbers of
// every certified statement of the surface intersection. Each operation rounds
// to nearest and then steps its lower bound down and its upper bound up by one
// unit in the last place.

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "geometry/interval/outward_rounding.h"

namespace morvi::geometry {

class Vector3;

struct PatchInterval {
    double lo = 0.0;
    double hi = 0.0;
};

// A homogeneous point (x/w, y/w, z/w) with interval coordinates.
struct PatchPoint {
    PatchInterval x;
    PatchInterval y;
    PatchInterval z;
    PatchInterval w;
};

[[noreturn]] void throwUnresolvedPatchDenominator();

inline PatchInterval pointInterval(double x) { return {x, x}; }

// The largest absolute value the interval holds.
inline double magnitude(const PatchInterval& x) { return std::max(std::fabs(x.lo), std::fabs(x.hi)); }

inline PatchInterval operator+(const PatchInterval& a, const PatchInterval& b) {
    return {topology::nextBelow(a.lo + b.lo), topology::nextAbove(a.hi + b.hi)};
}

inline PatchInterval operator-(const PatchInterval& a, const PatchInterval& b) {
    return {topology::nextBelow(a.lo - b.hi), topology::nextAbove(a.hi - b.lo)};
}

inline PatchInterval operator-(const PatchInterval& a) {
    return {topology::nextBelow(0.0 - a.hi), topology::nextAbove(0.0 - a.lo)};
}

// x − y of two doubles, enclosed.
inline PatchInterval differenceOf(double x, double y) {
    const double d = x - y;
    return {topology::nextBelow(d), topology::nextAbove(d)};
}

inline PatchInterval operator*(const PatchInterval& a, const PatchInterval& b) {
    const double p1 = a.lo * b.lo;
    const double p2 = a.lo * b.hi;
    const double p3 = a.hi * b.lo;
    const double p4 = a.hi * b.hi;
    if (!std::isfinite(p1) || !std::isfinite(p2) || !std::isfinite(p3) || !std::isfinite(p4)) {
        topology::throwPatchProductOverflow();
    }
    return {topology::nextBelow(std::min(std::min(p1, p2), std::min(p3, p4))),
            topology::nextAbove(std::max(std::max(p1, p2), std::max(p3, p4)))};
}

// The same bounds as [s, s] * a, whose four end products are these two,
// each twice.
inline PatchInterval operator*(double s, const PatchInterval& a) {
    const double p1 = s * a.lo;
    const double p2 = s * a.hi;
    if (!std::isfinite(p1) || !std::isfinite(p2)) topology::throwPatchProductOverflow();
    return {topology::nextBelow(std::min(p1, p2)), topology::nextAbove(std::max(p1, p2))};
}

inline PatchInterval reciprocal(const PatchInterval& a) {
    if (a.lo <= 0.0 && a.hi >= 0.0) throwUnresolvedPatchDenominator();
    return {topology::nextBelow(1.0 / a.hi), topology::nextAbove(1.0 / a.lo)};
}

inline PatchInterval operator/(const PatchInterval& a, const PatchInterval& d) { return a * reciprocal(d); }

inline PatchInterval hull(const PatchInterval& a, const PatchInterval& b) {
    return {std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}

// a narrowed to b; the result is empty (lo > hi) when they are disjoint.
inline PatchInterval clampTo(const PatchInterval& a, const PatchInterval& b) {
    return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)};
}

inline bool contains(const PatchInterval& a, double x) { return a.lo <= x && x <= a.hi; }

PatchPoint hull(const PatchPoint& a, const PatchPoint& b);

// v · n with v exact and n three intervals, summed (x + y) + z.
PatchInterval vectorDotInterval(const Vector3& v, const PatchInterval (&n)[3]);

// alpha Q + (1 − alpha) P for alpha inside [0, 1], kept inside the hull of P
// and Q coordinate by coordinate (a convex combination never leaves it).
PatchPoint blendPatchPoints(const PatchPoint& p, const PatchPoint& q, const PatchInterval& alpha);

}  // namespace morvi::geometry
