#pragma once

// Section arcs for the prismatic engine's step tests.

#include <cmath>
#include <memory>

#include "topology/boolean/prismatic/section_arc.h"
#include "topology/boolean/prismatic/section_spline.h"

namespace morvi::topology::prismatic::testing {

inline Arc lineArc(SectionPoint a, SectionPoint b, std::uint64_t operand = 0) {
    Arc arc;
    arc.start = a;
    arc.end = b;
    arc.operand = operand;
    return arc;
}

inline Arc circleArc(SectionPoint centre, double radius, double startAngle, double sweep, std::uint64_t operand = 0) {
    Arc arc;
    arc.centre = centre;
    arc.radius = radius;
    arc.startAngle = startAngle;
    arc.sweep = sweep;
    arc.operand = operand;
    arc.start = arc.pointAt(0.0);
    arc.end = arc.pointAt(1.0);
    return arc;
}

inline Arc splineArc(std::shared_ptr<const SectionSpline> spline, double t0, double t1, std::uint64_t operand = 0) {
    Arc arc;
    arc.spline = std::move(spline);
    arc.splineStart = t0;
    arc.splineEnd = t1;
    arc.operand = operand;
    arc.start = arc.pointAt(0.0);
    arc.end = arc.pointAt(1.0);
    return arc;
}

// The arch y = x (2 - x) / 2 over [0, 2] as a quadratic.
inline std::shared_ptr<const SectionSpline> archSpline() {
    return std::make_shared<const SectionSpline>(2, std::vector<double>{0, 0, 0, 1, 1, 1},
                                                 std::vector<SectionPoint>{{0, 0}, {1, 1}, {2, 0}},
                                                 std::vector<double>{});
}

}  // namespace morvi::topology::prismatic::testing
