#pragma once

// The failure every native trim step raises, and the side test of a trim
// vertex against a winding ray.

#include "geometry/kernel/coded_failure.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::geometry {

// A trim failure: a snake_case status code beside its sentence (`what()`).
// The trim entry points turn it into a result; inside the module a few steps
// catch it by code and try another way.
class Error : public CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

// True when `vertex` lies certainly above the line of the ray from `origin`
// with parameter `s` (the line where (P.v - q.v) + s (P.u - q.u) = 0).
// Throws Error "trim_ray_alignment" when rounding cannot decide the side.
[[nodiscard]] bool vertexAboveRay(const ParameterPoint2& origin, double s, const ParameterPoint2& vertex);

// The signed crossing (-1, 0, +1) of the directed segment p0 -> p1 with the
// counted half of the ray from `origin` with parameter `s`.
[[nodiscard]] int segmentRayCrossing(const ParameterPoint2& p0, const ParameterPoint2& p1,
                                     const ParameterPoint2& origin, double s);

}  // namespace morvi::geometry
