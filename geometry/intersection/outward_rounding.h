#pragma once

// One-ulp outward steps of the certified arithmetic. The processor's rounding
// mode is never touched: every bound is computed in round-to-nearest and then
// pushed one representable double away from the exact result.

#include <cmath>
#include <limits>

namespace morvi::geometry {
struct PatchInterval;
}

namespace morvi::topology {

[[noreturn]] void throwNonFinitePatchArithmetic();
[[noreturn]] void throwPatchProductOverflow();

// The next double below x; 0 gives the negative smallest subnormal.
inline double nextBelow(double x) {
  if (!std::isfinite(x)) throwNonFinitePatchArithmetic();
  return std::nextafter(x, -std::numeric_limits<double>::infinity());
}

// The next double above x; 0 gives the smallest positive subnormal.
inline double nextAbove(double x) {
  if (!std::isfinite(x)) throwNonFinitePatchArithmetic();
  return std::nextafter(x, std::numeric_limits<double>::infinity());
}

// Product of two closed intervals from its four end products, refused when any
// of them is infinite or not a number.
geometry::PatchInterval intervalProduct(const geometry::PatchInterval& a,
                                        const geometry::PatchInterval& b);

}  // namespace morvi::topology
