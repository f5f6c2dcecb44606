#pragma once

// The rational circles that sketch points trace about the revolve axis: the
// closed nine-point circle of a full turn and the quadratic arc of one
// segment of at most a quarter turn.

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"

namespace morvi::topology {

class RevolveModelFrame;

// Knots 0, 1/4, 1/2, 3/4, 1 with multiplicities 3, 2, 2, 2, 3; weights 1 and
// cos(pi/4) alternating.
struct FullTurnCircleKnots {
    std::vector<double> values;
    std::vector<std::uint32_t> multiplicities;
    std::array<double, 9> weights;
};

[[nodiscard]] FullTurnCircleKnots fullTurnCircleKnots();

// Q_i = Rot(p, sigma 2 pi i / 8), sigma -1 for a reversed turn, the odd ones
// pushed out from the axis by 1 / cos(pi/4); Q_8 is Q_0.
[[nodiscard]] std::array<geometry::Point3, 9> fullTurnCircleNet(const RevolveModelFrame& frame,
                                                                const geometry::ParameterPoint2& p);

// The arc of p from angle a to angle b (at most a quarter turn apart):
// Rot(p, a), the middle point pushed out by 1 / h, Rot(p, b), with weights
// 1, h, 1 and h = cos((b - a) / 2).
struct SegmentArc {
    std::array<geometry::Point3, 3> controls;
    double middleWeight = 1.0;
};

[[nodiscard]] SegmentArc segmentArc(const RevolveModelFrame& frame, const geometry::ParameterPoint2& p, double a,
                                    double b);

}  // namespace morvi::topology
