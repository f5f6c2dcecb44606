#pragma once

#include "geometry/primitives/finite.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::geometry {

// A closed parameter interval shared by every curve.
struct ParameterDomain {
    double lower = 0.0;
    double upper = 0.0;

    // Throws "Curve parameter domain must be finite and increasing".
    void validate() const {
        if (!isFinite(lower) || !isFinite(upper) || !(lower < upper))
            detail::throwInvalidArgument("Curve parameter domain must be finite and increasing");
    }

    [[nodiscard]] bool contains(double t) const noexcept { return isFinite(t) && lower <= t && t <= upper; }
    [[nodiscard]] double width() const noexcept { return upper - lower; }

    friend bool operator==(const ParameterDomain&, const ParameterDomain&) = default;
};

// Width of one period plus the tolerance every angular domain is allowed.
inline constexpr double maximumAngularDomainWidth = twoPi + 1e-12;

}  // namespace morvi::geometry
