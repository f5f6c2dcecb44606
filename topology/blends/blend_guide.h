#pragma once

// The spine of a freeform blend: a C2 cubic through points of the blended
// edge or tangent chain, parametrised by chord length and continued past its
// ends along its end curvature. Its parameter is the blend's edge parameter.

#include <functional>
#include <vector>

#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class AnalyticCurve;
}

namespace morvi::topology::edge_blend_detail {

struct Guide {
    geometry::Point3 point;
    // With respect to the guide's parameter.
    geometry::Vector3 derivative;
};

struct EdgeGuide {
    // Immutable once built; copies share nothing mutable.
    std::function<Guide(double)> evaluate;
    // The parameters of the points the guide interpolates, from 0 upwards.
    std::vector<double> parameters;
};

// At least two points. Only the directions of the end tangents matter.
[[nodiscard]] EdgeGuide guideThrough(std::vector<geometry::Point3> points, const geometry::Vector3& startDirection,
                                     const geometry::Vector3& endDirection);

// The guide through the curve's points at these parameters, leaving and
// arriving along the curve's own derivatives there.
[[nodiscard]] EdgeGuide guideAlongCurve(const geometry::AnalyticCurve& curve,
                                        const std::vector<double>& curveParameters);

}  // namespace morvi::topology::edge_blend_detail
