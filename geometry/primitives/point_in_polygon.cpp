#include "geometry/primitives/point_in_polygon.h"

namespace morvi::geometry {

bool pointInPolygon(const ParameterPoint2& point, const std::vector<ParameterPoint2>& polygon) noexcept {
    bool inside = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const ParameterPoint2& a = polygon[j];
        const ParameterPoint2& b = polygon[i];
        if ((a.v > point.v) == (b.v > point.v)) continue;
        const double crossingU = a.u + (point.v - a.v) * (b.u - a.u) / (b.v - a.v);
        if (crossingU > point.u) inside = !inside;
    }
    return inside;
}

}  // namespace morvi::geometry
