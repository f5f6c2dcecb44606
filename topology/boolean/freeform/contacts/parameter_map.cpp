#include "topology/boolean/freeform/contacts/parameter_map.h"

#include <type_traits>
#include <vector>

#include "geometry/primitives/two_pi.h"

namespace morvi::topology::freeform_detail {

namespace {

std::vector<geometry::ParameterPoint2> mappedControls(const ParameterMap& map,
                                                      const std::vector<geometry::ParameterPoint2>& points) {
    std::vector<geometry::ParameterPoint2> mapped;
    mapped.reserve(points.size());
    for (const geometry::ParameterPoint2& p : points) mapped.push_back(map.mapPoint(p));
    return mapped;
}

}  // namespace

geometry::ParameterPoint2 ParameterMap::mapPoint(const geometry::ParameterPoint2& point) const {
    if (forward)
        return geometry::ParameterPoint2(point.u * uScale + uOffset + turns * geometry::twoPi,
                                         point.v * vScale + vOffset);
    return geometry::ParameterPoint2((point.u - uOffset) * uScale + turns * geometry::twoPi,
                                     (point.v - vOffset) * vScale);
}

geometry::ParametricCurve ParameterMap::mapCurve(const geometry::ParametricCurve& curve) const {
    return std::visit(
        [&](const auto& c) -> geometry::ParametricCurve {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, geometry::ParameterLine>) {
                return geometry::ParameterLine(mapPoint(c.origin()),
                                               {uScale * c.direction().u, vScale * c.direction().v}, c.domain());
            } else if constexpr (std::is_same_v<T, geometry::ParameterBSplineCurve>) {
                return geometry::ParameterBSplineCurve(c.degree(), mappedControls(*this, c.controlPoints()),
                                                       c.knotValues(), c.multiplicities(), c.closed(), c.periodic());
            } else if constexpr (std::is_same_v<T, geometry::ParameterRationalBSplineCurve>) {
                const geometry::ParameterBSplineCurve& n = c.numerator();
                return geometry::ParameterRationalBSplineCurve(n.degree(), mappedControls(*this, c.controlPoints()),
                                                               n.knotValues(), n.multiplicities(), c.weights(),
                                                               n.closed(), n.periodic());
            } else {
                return T(mapPoint(c.centre()), {uScale * c.xAxis().u, vScale * c.xAxis().v},
                         {uScale * c.yAxis().u, vScale * c.yAxis().v}, c.domain());
            }
        },
        curve.value());
}

}  // namespace morvi::topology::freeform_detail
