#pragma once

#include <vector>

#include "geometry/primitives/plane_point.h"

namespace morvi::geometry {
class AnalyticSurface;
class Point3;
}  // namespace morvi::geometry

namespace morvi::display {

// Surface parameters of closed 3-D polylines, angles kept continuous along
// each polyline, and the factors that turn them into lengths on the surface.
struct ParameterLift {
    bool ok = false;
    std::vector<geometry::BoundPolygon> parameters;
    double scaleU = 1.0;
    double scaleV = 1.0;
};

// Cylinders, cones, spheres, tori and (rational) B-spline surfaces; planes
// and surfaces of revolution are refused.
[[nodiscard]] ParameterLift liftPolylinesToParameterSpace(const geometry::AnalyticSurface& surface,
                                                          const std::vector<std::vector<geometry::Point3>>& polylines,
                                                          bool sameSense);

}  // namespace morvi::display
