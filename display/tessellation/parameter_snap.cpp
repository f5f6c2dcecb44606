#include "display/tessellation/parameter_snap.h"

#include <algorithm>
#include <cmath>

#include "geometry/primitives/parameter_domain.h"

namespace morvi::display {

double snapParameterToDomain(double x, const geometry::ParameterDomain& domain, double size) noexcept {
    const double tolerance = std::max({size, std::abs(domain.lower), std::abs(domain.upper)}) * 0x1p-44;
    if (x < domain.lower && domain.lower - x <= tolerance) return domain.lower;
    if (x > domain.upper && x - domain.upper <= tolerance) return domain.upper;
    return x;
}

}  // namespace morvi::display
