#pragma once

#include <vector>

#include "geometry/primitives/plane_point.h"

namespace morvi::geometry {

class AnalyticSurface;
class Point3;

// Raw surface parameters of points (angles continuous along the list) and
// the factors that develop them into lengths: radius for cylinder angles,
// reference radius for cones, radius for both sphere parameters, major and
// minor radius for tori, 1 otherwise.
struct FaceParameterCoordinates {
    BoundPolygon parameters;
    double scaleU = 1.0;
    double scaleV = 1.0;
};

[[nodiscard]] FaceParameterCoordinates faceParameterCoordinates(const std::vector<geometry::Point3>& points,
                                                                const geometry::AnalyticSurface& surface);

}  // namespace morvi::geometry
