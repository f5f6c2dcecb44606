#pragma once

namespace morvi::geometry {
struct ParameterDomain;
}

namespace morvi::display {

// A parameter that floating-point arithmetic put a hair outside its closed
// domain (by at most max(size, |lower|, |upper|) x 2^-44) moves onto the
// nearer end; any other value, inside or truly outside, is returned unchanged
// so that the evaluation's own domain check still sees it. size (at least 1)
// lets a surface whose coordinates are larger than its parameters widen the
// hair.
[[nodiscard]] double snapParameterToDomain(double x, const geometry::ParameterDomain& domain,
                                           double size = 1.0) noexcept;

}  // namespace morvi::display
