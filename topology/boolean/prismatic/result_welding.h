#pragma once

// Shared vertices and edges of the prismatic Boolean's result. Each result
// face is built on its own; the welders make its vertices and edges the
// same entities as those of its neighbours: a vertex within the tolerance is
// reused, and an edge with the same end vertices and midpoint is reused
// (two halves of a circle between the same vertices stay two edges).

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/boolean/prismatic/section_arc.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class BrepBuilder;
}

namespace morvi::topology::prismatic {

class Engine;

class VertexWelder {
public:
    // `hashing`: search the 27 grid cells around a point instead of every
    // vertex.
    VertexWelder(Engine& engine, BrepBuilder& builder, bool hashing);

    // The smallest index of a vertex within the tolerance of p, or a new one.
    [[nodiscard]] std::uint64_t vertexAt(const geometry::Point3& p);

    [[nodiscard]] const std::vector<geometry::Point3>& points() const noexcept { return points_; }
    [[nodiscard]] const std::vector<VertexId>& ids() const noexcept { return ids_; }

private:
    struct CellKey {
        std::int64_t x;
        std::int64_t y;
        std::int64_t z;
        friend bool operator==(const CellKey&, const CellKey&) = default;
    };
    struct CellHash {
        std::size_t operator()(const CellKey& key) const noexcept;
    };

    Engine& engine_;
    BrepBuilder& builder_;
    bool hashing_;
    std::unordered_map<CellKey, std::vector<std::uint64_t>, CellHash> cells_;
    std::vector<geometry::Point3> points_;
    std::vector<VertexId> ids_;
};

struct ResultEdge {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    geometry::Point3 midpoint{0, 0, 0};
    EdgeId id;
    // The result faces that use the edge, by face index.
    std::vector<std::uint64_t> faces;
};

class EdgeWelder {
public:
    EdgeWelder(Engine& engine, BrepBuilder& builder, VertexWelder& vertices, bool hashing);

    // An edge use from start to end: of the existing edge between the two
    // vertices with the same midpoint, or of a new edge following `arc` at
    // `depth` (a straight edge without an arc or for a line). The face is
    // recorded as a user of the edge.
    [[nodiscard]] EdgeUseId edgeUse(const geometry::Point3& start, const geometry::Point3& end,
                                    const geometry::Point3& midpoint, const Arc* arc, double depth,
                                    std::uint64_t faceIndex);

    // The index of the edge of the latest edgeUse.
    [[nodiscard]] std::uint64_t lastEdge() const noexcept { return lastEdge_; }
    [[nodiscard]] const std::vector<ResultEdge>& edges() const noexcept { return edges_; }

private:
    [[nodiscard]] std::pair<CurveId, bool> curveFor(const geometry::Point3& start, const geometry::Point3& end,
                                                    const Arc* arc, double depth);

    Engine& engine_;
    BrepBuilder& builder_;
    VertexWelder& vertices_;
    bool hashing_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::uint64_t>> byVertices_;
    std::vector<ResultEdge> edges_;
    std::uint64_t lastEdge_ = 0;
};

// The p-curves of the vertical edges of one side face: the side surface's u
// is chosen by the face, its v is the absolute depth along the axis.
class SideEdgeCurves {
public:
    SideEdgeCurves(const Engine& engine, BrepBuilder& builder, const VertexWelder& vertices, const EdgeWelder& edges,
                   SurfaceId surface, double lower, double upper)
        : engine_(engine),
          builder_(builder),
          vertices_(vertices),
          edges_(edges),
          surface_(surface),
          lower_(lower),
          upper_(upper) {}

    // The line from (u, start depth) up or down the slab for the edge.
    void add(std::uint64_t edgeIndex, double u);

private:
    const Engine& engine_;
    BrepBuilder& builder_;
    const VertexWelder& vertices_;
    const EdgeWelder& edges_;
    SurfaceId surface_;
    double lower_;
    double upper_;
};

// Sorted depths with every depth closer than the tolerance to the last kept
// one removed (the first of a cluster survives).
void mergeLevels(std::vector<double>& depths, double tolerance);

struct KnotMultiplicities {
    std::vector<double> values;
    std::vector<std::uint32_t> multiplicities;
};

// Distinct knot values (by exact comparison) with their multiplicities.
[[nodiscard]] KnotMultiplicities knotMultiplicities(const std::vector<double>& knots);

}  // namespace morvi::topology::prismatic
