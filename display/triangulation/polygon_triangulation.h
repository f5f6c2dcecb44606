#pragma once
// Triangulation of plane polygons by index: ear clipping (shortest diagonal
// first, so the result does not depend on where the polygon starts beyond
// ties), holes bridged into their outer polygon, the centroid fan of a
// convex polygon, and a constrained region accepted only when it covers its
// loops exactly. A companion list (3-D points, input numbers) travels with
// the 2-D points through every reversal and merge.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/triangulation/point2.h"

namespace morvi::geometry {
class Point3;
}

namespace morvi::display {

using PolygonTriangle = std::array<std::uint64_t, 3>;

// Orientation dead band of the polygon predicates.
inline constexpr double kPolygonDeadBand = 1e-12;

// Shoelace area, positive counter-clockwise.
[[nodiscard]] double signedArea(const std::vector<Point2>& polygon);
// (b - a) x (c - a).
[[nodiscard]] double turn(const Point2& a, const Point2& b, const Point2& c);
// Proper crossings, and touching within the dead band, both count.
[[nodiscard]] bool segmentsIntersect(const Point2& p0, const Point2& p1, const Point2& q0, const Point2& q1);
// Even-odd crossings; an empty polygon contains nothing.
[[nodiscard]] bool pointInPolygon(const Point2& point, const std::vector<Point2>& polygon);

// Throws "Display polygon has fewer than three vertices" and "Planar display
// polygon cannot be triangulated deterministically" (std::invalid_argument).
// Triangles are counter-clockwise whatever the polygon's orientation.
[[nodiscard]] std::vector<PolygonTriangle> earClipTriangles(const std::vector<Point2>& polygon);

// Merges one hole into the outer polygon (both lists changed in place)
// along the shortest visible bridge from an outer vertex to the hole's
// rightmost point; `pending` are the holes not yet merged, which the bridge
// must not cross. Throws "Planar display hole has no visible bridge".
void bridgeHoles(std::vector<Point2>& outer, std::vector<geometry::Point3>& outerCompanion, std::vector<Point2> hole,
                 std::vector<geometry::Point3> holeCompanion, const std::vector<std::vector<Point2>>& pending);
void bridgeHoles(std::vector<Point2>& outer, std::vector<std::uint64_t>& outerCompanion, std::vector<Point2> hole,
                 std::vector<std::uint64_t> holeCompanion, const std::vector<std::vector<Point2>>& pending);

// For at least 8 strictly convex points: appends the centroid to both lists
// and returns the fan around it; otherwise nothing.
[[nodiscard]] std::optional<std::vector<PolygonTriangle>> fanFromCentroid(std::vector<Point2>& polygon,
                                                                          std::vector<geometry::Point3>& points);

// The constrained triangulation's inside triangles over the concatenated
// loop points when they cover the loops exactly; otherwise nothing.
[[nodiscard]] std::optional<std::vector<PolygonTriangle>> constrainedRegionTriangles(
    const std::vector<std::vector<Point2>>& loops);

// Ear clipping of a copy; failures propagate.
[[nodiscard]] std::vector<PolygonTriangle> triangulatePolygon(const std::vector<Point2>& polygon);

// The fill of a profile region (outer loop first, then holes), as triangles
// over the concatenated loop points; empty when the region cannot be
// triangulated. Never throws for a bad region.
[[nodiscard]] std::vector<PolygonTriangle> triangulatePlanarRegion(const std::vector<std::vector<Point2>>& loops);

}  // namespace morvi::display
