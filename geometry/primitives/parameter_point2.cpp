#include "geometry/primitives/parameter_point2.h"

#include <cmath>

namespace morvi::geometry {

double distance2d(const ParameterPoint2& a, const ParameterPoint2& b) noexcept {
    return std::hypot(a.u - b.u, a.v - b.v);
}

}  // namespace morvi::geometry
