#pragma once

// Certified charts of the straight line where two planes meet, split into
// more pieces until every piece certifies.

#include <optional>
#include <utility>
#include <vector>

#include "geometry/intersection/intersection_chart.h"

namespace morvi::geometry {

class AnalyticSurface;
class PlanarSurface;
class Point3;
class Vector3;

// Absent when the surfaces are not two planes, are parallel, or no piece
// count up to 64 certifies; present and empty when the line misses the boxes.
std::optional<std::vector<SurfaceIntersectionChart>> planePlaneCharts(const AnalyticSurface& plane1,
                                                                      const PatchRectangle& box1,
                                                                      const AnalyticSurface& plane2,
                                                                      const PatchRectangle& box2);

// (offset, rate) of one plane coordinate along the line P0 + t·d.
std::pair<double, double> lineCoordinate(const Point3& linePoint, const Vector3& lineDirection,
                                         const PlanarSurface& plane, bool alongY);

}  // namespace morvi::geometry
