#pragma once
// The polygon path of the body driver: planar faces with and without holes,
// and the faces every surface-specific tessellator declined. The face's
// loops are projected into a plane (the plane's own frame, or the developed
// parameters of a curved surface) and triangulated by index; the 3-D points
// travel alongside.

#include <optional>
#include <vector>

#include "display/triangulation/point2.h"
#include "display/triangulation/polygon_triangulation.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::display {

struct TessellationContext;

struct PolygonFace {
    // The projected points, index-aligned with `points`.
    std::vector<Point2> flat;
    std::vector<geometry::Point3> points;
    std::vector<PolygonTriangle> triangles;
};

// The loop in the face's plane: a plane's in-plane coordinates, a curved
// surface's developed parameters; the second coordinate is mirrored when
// sameSense is false, so counter-clockwise stays counter-clockwise about
// the face's outward normal.
[[nodiscard]] std::vector<Point2> projectLoop(const std::vector<geometry::Point3>& points,
                                              const geometry::AnalyticSurface& surface, bool sameSense);

// The face's points and triangles (counter-clockwise in the projection), or
// nothing when the face is a sliver narrower than the chord and is skipped.
// Throws FaceTriangulationError when no triangulation is found.
[[nodiscard]] std::optional<PolygonFace> triangulateFacePolygon(const TessellationContext& context,
                                                                std::vector<geometry::Point3> outerPoints);

}  // namespace morvi::display
