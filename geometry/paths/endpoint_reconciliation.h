#pragma once

// Moving the end control points of a clamped spline onto requested end
// points while the interior follows, knots and degree unchanged.

#include <cstdint>
#include <vector>

#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {

// std::runtime_error "Endpoint reconciliation requires clamped native curves"
// unless the end multiplicities are degree + 1 and there are two controls;
// "Endpoint reconciliation has overlapping native tangent handles" when an
// end moves on fewer than four controls.
std::vector<Point3> reconcileCurveEndpoints(const std::vector<Point3>& controls, const Point3& newStart,
                                            const Point3& newEnd, std::uint32_t degree,
                                            const std::vector<std::uint32_t>& multiplicities,
                                            const std::vector<double>& knotValues);

std::vector<ParameterPoint2> reconcileCurveEndpoints(const std::vector<ParameterPoint2>& controls,
                                                     const ParameterPoint2& newStart, const ParameterPoint2& newEnd,
                                                     std::uint32_t degree,
                                                     const std::vector<std::uint32_t>& multiplicities,
                                                     const std::vector<double>& knotValues);

}  // namespace morvi::geometry
