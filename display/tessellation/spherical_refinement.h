#pragma once
// A spherical face triangulated flat by the polygon path is subdivided until
// every interior edge midpoint and every triangle centroid lies within the
// chord of the sphere. Boundary edges (the shared edge samples) are never
// split, so the face still meets its neighbours exactly.

#include <cstdint>
#include <vector>

#include "display/triangulation/point2.h"
#include "display/triangulation/polygon_triangulation.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class SphericalSurface;
}

namespace morvi::display {

// Parameter points (r longitude, s r latitude), their 3-D points and the
// triangles over both; on entry every point is a boundary point in loop
// order.
struct SphericalTriangulation {
    std::vector<Point2> parameters;
    std::vector<geometry::Point3> points;
    std::vector<PolygonTriangle> triangles;
};

// Throws "Spherical tessellation parameter and point counts disagree",
// "Spherical tessellation limit exceeded", "Spherical tessellation vertex
// limit exceeded", "Spherical tessellation triangle limit exceeded" and
// "Spherical tessellation could not satisfy tolerance before its iteration
// limit". The result faces the way the face's normals point.
[[nodiscard]] SphericalTriangulation refineSphericalTriangulation(const geometry::SphericalSurface& sphere,
                                                                  SphericalTriangulation input, bool sameSense,
                                                                  double chord, std::uint64_t vertexBudget,
                                                                  std::uint64_t triangleBudget);

// The sphere's point at longitude u / r and latitude s v / r, the latitude
// clamped into the domain.
[[nodiscard]] geometry::Point3 sphericalPoint(const geometry::SphericalSurface& sphere, const Point2& parameter,
                                              bool sameSense);

}  // namespace morvi::display
