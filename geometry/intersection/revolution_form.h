#pragma once

// Every surface swept by turning a profile about an axis in one shape: its
// frame, its domain, its distance from the axis along the profile, its
// point, and the profile parameters where the profile's pieces join.

#include <functional>
#include <optional>
#include <vector>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {

class AnalyticSurface;

struct Revolution {
    AxisPlacement3 frame;
    SurfaceParameterDomain domain;
    std::function<double(double)> radiusAt;
    std::function<Point3(double, double)> pointAt;
    std::vector<double> profileBreaks;
};

// A cylinder, cone, sphere, torus or surface of revolution; nothing for a
// plane or a spline surface (even one shaped like a revolution).
std::optional<Revolution> revolution(const AnalyticSurface& surface);

}  // namespace morvi::geometry
