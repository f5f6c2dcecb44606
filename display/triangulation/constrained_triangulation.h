#pragma once
// A constrained Delaunay triangulation of the region bounded by closed 2-D
// loops: every loop edge is an edge of the result, "inside" is decided by
// the parity of loop edges crossed from outside (so loops need no
// orientation and holes no marking), and refinement points can be added
// afterwards while the triangulation stays Delaunay away from loop edges.
//
// Points are snapped to an integer grid of 2^22 cells across the input's
// extent so that every orientation test is exact in double arithmetic. The
// face tessellators walk `triangles` by index while they insert, so the
// lists are part of the interface: triangles are never erased, a replaced
// one is only marked dead, and new ones always get higher indices.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "display/triangulation/point2.h"

namespace morvi::display {

struct ConstrainedTriangle {
    // Counter-clockwise in grid coordinates.
    std::array<std::uint64_t, 3> vertices{};
    // neighbours[i] lies across the edge opposite vertices[i]; -1 for none.
    std::array<std::int64_t, 3> neighbours{-1, -1, -1};
    // The edge opposite vertices[i] is a loop edge.
    std::array<std::uint8_t, 3> constrained{};
    std::uint8_t alive = 1;
    std::uint8_t interior = 0;
};

struct PointLocation {
    std::uint64_t triangle = 0;
    // 0, 1, 2: on the edge opposite that vertex; 3: strictly inside.
    std::uint32_t position = 3;
    // The vertex the point coincides with, or -1.
    std::int64_t vertex = -1;
};

struct PointInsertion {
    std::uint64_t index = 0;
    bool inserted = false;
};

class ConstrainedTriangulation {
public:
    // Vertices 0 .. n-1 are the loops' points in loop order, n .. n+2 the
    // enclosing triangle, then refinement points in insertion order.
    // Unusable input throws std::invalid_argument, broken internal links
    // std::logic_error.
    explicit ConstrainedTriangulation(const std::vector<std::vector<Point2>>& loops);

    // Adds a refinement point given in model coordinates; it is stored at
    // its snapped position. Refused (nothing changes) when not finite,
    // outside the input's square, on a vertex or a loop edge, outside the
    // region, or - with checkEncroachment - within the diametral disc of a
    // loop edge it would see.
    PointInsertion insertPoint(Point2 point, bool checkEncroachment);

    // Every alive interior triangle, in triangle index order.
    [[nodiscard]] std::vector<std::array<std::uint64_t, 3>> interiorTriangles() const;

    std::vector<Point2> points;
    std::vector<Point2> gridPoints;
    std::vector<ConstrainedTriangle> triangles;
    std::vector<std::int64_t> vertexTriangle;
    std::uint64_t inputPointCount = 0;
    double originX = 0.0;
    double originY = 0.0;
    double scale = 1.0;
    std::uint64_t hint = 0;

private:
    struct EdgeSearch {
        bool found = false;
        std::uint64_t triangle = 0;
        std::uint32_t slot = 0;
    };
    struct FlipResult {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
    };

    // Step 5 of construction: no two input points on one grid point.
    void requireDistinctGridPoints() const;
    // Step 8: every input point into the enclosing triangle.
    void insertInputPoints();
    std::uint64_t addTriangle(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint8_t interior);
    void linkNeighbours(std::uint64_t t, std::uint32_t slot, std::int64_t u, std::uint8_t flag);
    [[nodiscard]] std::uint32_t vertexSlot(std::uint64_t t, std::uint64_t v) const;
    [[nodiscard]] std::uint32_t oppositeSlot(std::uint64_t t, std::uint64_t a, std::uint64_t b) const;
    // The vertex of t's neighbour across slot that is not on the shared edge.
    [[nodiscard]] std::uint64_t apexAcross(std::uint64_t t, std::uint32_t slot) const;
    [[nodiscard]] double orient(std::uint64_t p, std::uint64_t q, std::uint64_t r) const;
    [[nodiscard]] double orientToPoint(std::uint64_t p, std::uint64_t q, Point2 r) const;
    [[nodiscard]] PointLocation locate(Point2 grid) const;
    [[nodiscard]] PointLocation locationIn(std::uint64_t t, Point2 grid) const;
    [[nodiscard]] bool inCircumcircle(std::uint64_t t, Point2 d) const;
    std::uint64_t insertVertex(std::uint64_t p, const PointLocation& location);
    void legalize(std::vector<std::pair<std::uint64_t, std::uint32_t>>& stack, std::uint64_t p);
    FlipResult flipEdge(std::uint64_t t, std::uint32_t slot);
    [[nodiscard]] EdgeSearch findEdge(std::uint64_t a, std::uint64_t b) const;
    void constrainEdge(std::uint64_t t, std::uint32_t slot);
    void recoverConstraint(std::uint64_t a, std::uint64_t b);
    void restoreDelaunay();
    void markInterior();
    [[nodiscard]] bool encroachesConstraint(Point2 grid, std::uint64_t t) const;

    std::vector<std::pair<std::uint64_t, std::uint32_t>> legalizeStack_;
};

}  // namespace morvi::display
