#pragma once

// One piece of a revolve profile in sketch coordinates, and the axis it
// turns about. A piece is a (rational) B-spline with its exact ends; parts of
// circles also keep their centre, radius and angles so that they can become
// spheres and tori.

#include <cstdint>
#include <vector>

#include "geometry/primitives/parameter_point2.h"

namespace morvi::topology {

struct RevolvePiece {
    std::vector<geometry::ParameterPoint2> controlPoints;
    std::vector<double> weights;  // one per control point; empty when not rational
    std::vector<double> knots;    // distinct, increasing
    std::vector<std::uint32_t> multiplicities;
    std::uint32_t degree = 1;
    // The spline's parameters at the traversal's start and end; `from` above
    // `to` marks control points that run against the traversal.
    double from = 0.0;
    double to = 1.0;
    geometry::ParameterPoint2 start{0.0, 0.0};
    geometry::ParameterPoint2 end{0.0, 0.0};
    bool isArc = false;
    geometry::ParameterPoint2 center{0.0, 0.0};
    double radius = 0.0;
    // Angles of `start` and `end` on the circle, in traversal order.
    double startAngle = 0.0;
    double endAngle = 0.0;

    [[nodiscard]] bool isLine() const noexcept { return degree == 1 && controlPoints.size() == 2; }
};

// The axis in sketch coordinates: origin o and unit direction d; the in-plane
// normal n = (d.v, -d.u) measures the signed distance from it.
struct RevolveSketchAxis {
    geometry::ParameterPoint2 origin{0.0, 0.0};
    geometry::ParameterPoint2 direction{1.0, 0.0};

    [[nodiscard]] double signedDistance(const geometry::ParameterPoint2& p) const noexcept {
        return (p.u - origin.u) * direction.v - (p.v - origin.v) * direction.u;
    }
    [[nodiscard]] double height(const geometry::ParameterPoint2& p) const noexcept {
        return (p.u - origin.u) * direction.u + (p.v - origin.v) * direction.v;
    }
};

}  // namespace morvi::topology
