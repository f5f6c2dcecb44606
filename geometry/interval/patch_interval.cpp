#include "geometry/interval/patch_interval.h"

#include "geometry/primitives/vector3.h"

namespace morvi::topology {

void throwNonFinitePatchArithmetic() { throw std::runtime_error("Non-finite patch arithmetic"); }

void throwPatchProductOverflow() { throw std::runtime_error("Patch product overflow"); }

geometry::PatchInterval intervalProduct(const geometry::PatchInterval& a, const geometry::PatchInterval& b) {
    return a * b;
}

}  // namespace morvi::topology

namespace morvi::geometry {

void throwUnresolvedPatchDenominator() { throw std::runtime_error("Unresolved patch denominator"); }

PatchPoint hull(const PatchPoint& a, const PatchPoint& b) {
    return {hull(a.x, b.x), hull(a.y, b.y), hull(a.z, b.z), hull(a.w, b.w)};
}

PatchInterval vectorDotInterval(const Vector3& v, const PatchInterval (&n)[3]) {
    return (v.x() * n[0] + v.y() * n[1]) + v.z() * n[2];
}

namespace {

// x * y for 0 <= x.lo <= x.hi and y.lo <= y.hi: the signs say which two of
// the four end products are the extremes, and rounding to nearest is
// monotone, so the bounds are the very doubles the general product takes;
// the two computed include the largest in magnitude, so an overflow of any
// end product is an overflow of one of them.
[[gnu::always_inline]] inline PatchInterval nonNegativeTimes(const PatchInterval& x, const PatchInterval& y) {
    double lo;
    double hi;
    if (y.lo >= 0.0) {
        lo = x.lo * y.lo;
        hi = x.hi * y.hi;
    } else if (y.hi <= 0.0) {
        lo = x.hi * y.lo;
        hi = x.lo * y.hi;
    } else {
        lo = x.hi * y.lo;
        hi = x.hi * y.hi;
    }
    if (!std::isfinite(lo) || !std::isfinite(hi)) topology::throwPatchProductOverflow();
    return {topology::nextBelow(lo), topology::nextAbove(hi)};
}

bool ordered(const PatchInterval& a) { return a.lo <= a.hi; }

[[gnu::always_inline]] inline PatchInterval blendProduct(const PatchInterval& weight, const PatchInterval& y) {
    if (weight.lo >= 0.0 && ordered(weight) && ordered(y)) return nonNegativeTimes(weight, y);
    return weight * y;
}

PatchInterval blendCoordinate(const PatchInterval& p, const PatchInterval& q, const PatchInterval& alpha,
                              const PatchInterval& oneMinus) {
    // Equal point ends (unit weights, the zero coordinates of profiles and
    // heights) blend to themselves exactly: the clamp below would return them.
    if (p.lo == p.hi && q.lo == q.hi && p.lo == q.lo) return p;
    const PatchInterval s = blendProduct(alpha, q) + blendProduct(oneMinus, p);
    return {std::max(std::min(p.lo, q.lo), s.lo), std::min(std::max(p.hi, q.hi), s.hi)};
}

}  // namespace

PatchPoint blendPatchPoints(const PatchPoint& p, const PatchPoint& q, const PatchInterval& alpha) {
    const PatchInterval oneMinus{topology::nextBelow(1.0 - alpha.hi), topology::nextAbove(1.0 - alpha.lo)};
    return {blendCoordinate(p.x, q.x, alpha, oneMinus), blendCoordinate(p.y, q.y, alpha, oneMinus),
            blendCoordinate(p.z, q.z, alpha, oneMinus), blendCoordinate(p.w, q.w, alpha, oneMinus)};
}

}  // namespace morvi::geometry
