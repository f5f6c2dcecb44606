#include "geometry/intersection/patch_interval.h"

#include "geometry/vector3.h"

namespace morvi::topology {

void throwNonFinitePatchArithmetic() { throw std::runtime_error("Non-finite patch arithmetic"); }

void throwPatchProductOverflow() { throw std::runtime_error("Patch product overflow"); }

geometry::PatchInterval intervalProduct(const geometry::PatchInterval& a,
                                        const geometry::PatchInterval& b) {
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

PatchInterval blendCoordinate(const PatchInterval& p, const PatchInterval& q,
                              const PatchInterval& alpha, const PatchInterval& oneMinus) {
  // Equal point ends (unit weights, the zero coordinates of profiles and
  // heights) blend to themselves exactly: the clamp below would return them.
  if (p.lo == p.hi && q.lo == q.hi && p.lo == q.lo) return p;
  const PatchInterval s = alpha * q + oneMinus * p;
  return {std::max(std::min(p.lo, q.lo), s.lo), std::min(std::max(p.hi, q.hi), s.hi)};
}

}  // namespace

PatchPoint blendPatchPoints(const PatchPoint& p, const PatchPoint& q, const PatchInterval& alpha) {
  const PatchInterval oneMinus{topology::nextBelow(1.0 - alpha.hi), topology::nextAbove(1.0 - alpha.lo)};
  return {blendCoordinate(p.x, q.x, alpha, oneMinus), blendCoordinate(p.y, q.y, alpha, oneMinus),
          blendCoordinate(p.z, q.z, alpha, oneMinus), blendCoordinate(p.w, q.w, alpha, oneMinus)};
}

}  // namespace morvi::geometry
