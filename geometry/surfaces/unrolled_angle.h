#pragma once
// Angles about a surface's axis taken off the circle onto the line: the first
// into the surface's angular domain, each later one within half a turn of
// the one before, so that a loop around a whole revolution unrolls into one
// period instead of jumping back at the seam.

#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

class UnrolledAngle {
public:
    explicit UnrolledAngle(const ParameterDomain& domain) noexcept : domain_(domain) {}

    // The next angle of a polyline, given in [0, 2 pi) (any finite value is
    // accepted).
    [[nodiscard]] double next(double angle) noexcept;

private:
    ParameterDomain domain_;
    bool started_ = false;
    double previous_ = 0.0;
};

}  // namespace morvi::geometry
