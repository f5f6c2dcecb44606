// Nodes joined into vertices, the marks of vertices where a curve ends
// freely or a sketch point lies, and the working edges between consecutive
// nodes with doubled stretches removed.
//
// Joining compares only nodes in neighbouring cells of a grid whose cells
// are as wide as the working distance, and overlaps only edges between the
// same two vertices. The union keeps every set's smallest node as its root,
// so the vertices and their order are those of comparing every pair.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

#include "document/regions/arrangement/arrangement_work.h"
#include "document/regions/smallest_root_union.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::document::region_detail {

namespace {

using geometry::ParameterPoint2;

constexpr std::array<double, 3> kOverlapFractions{0.25, 0.5, 0.75};
// Cell coordinates stay well inside 64-bit integers.
constexpr double kRegionCellBound = 4.0e18;

// Points bucketed by cells of the working distance; any two points within
// that distance lie in the same or neighbouring cells.
class RegionPointGrid {
public:
    explicit RegionPointGrid(double cell) : cell_(cell > 0.0 && std::isfinite(cell) ? cell : 1.0) {}

    template <class Visit>
    void forNeighbours(const ParameterPoint2& p, Visit&& visit) const {
        const auto [cx, cy] = cellOf(p);
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto found = cells_.find(key(cx + dx, cy + dy));
                if (found == cells_.end()) continue;
                for (const std::size_t index : found->second) visit(index);
            }
        }
    }

    void insert(const ParameterPoint2& p, std::size_t index) {
        const auto [cx, cy] = cellOf(p);
        cells_[key(cx, cy)].push_back(index);
    }

private:
    struct CellKey {
        std::int64_t x = 0;
        std::int64_t y = 0;
        friend bool operator==(const CellKey&, const CellKey&) = default;
    };
    struct CellKeyHash {
        std::size_t operator()(const CellKey& k) const noexcept {
            return std::hash<std::int64_t>()(k.x) * 0x9e3779b97f4a7c15ULL ^ std::hash<std::int64_t>()(k.y);
        }
    };

    static CellKey key(std::int64_t x, std::int64_t y) { return {x, y}; }

    std::pair<std::int64_t, std::int64_t> cellOf(const ParameterPoint2& p) const {
        const auto axis = [this](double value) {
            return static_cast<std::int64_t>(
                std::clamp(std::floor(value / cell_), -kRegionCellBound, kRegionCellBound));
        };
        return {axis(p.u), axis(p.v)};
    }

    double cell_;
    std::unordered_map<CellKey, std::vector<std::size_t>, CellKeyHash> cells_;
};

}  // namespace

void joinRegionNodes(RegionArrangementWork& work) {
    SmallestRootUnion nodes(work.nodes.size());
    std::unordered_map<std::uint64_t, std::size_t> firstWithGroup;
    for (std::size_t n = 0; n < work.nodes.size(); ++n) {
        const std::uint64_t group = work.nodes[n].group;
        if (group == kNoRegionGroup) continue;
        const auto [at, inserted] = firstWithGroup.emplace(group, n);
        if (!inserted) nodes.unite(n, at->second);
    }
    RegionPointGrid grid(work.eps);
    for (std::size_t m = 0; m < work.nodes.size(); ++m) {
        const ParameterPoint2& position = work.nodes[m].position;
        grid.forNeighbours(position, [&](std::size_t l) {
            if (regionPointDistance(work.nodes[l].position, position) <= work.eps) nodes.unite(l, m);
        });
        grid.insert(position, m);
    }

    work.nodeVertex.assign(work.nodes.size(), 0);
    work.vertices.clear();
    std::vector<std::uint64_t> vertexOfRoot(work.nodes.size(), ~std::uint64_t{0});
    for (std::size_t n = 0; n < work.nodes.size(); ++n) {
        const std::size_t root = nodes.find(n);
        if (vertexOfRoot[root] == ~std::uint64_t{0}) {
            vertexOfRoot[root] = work.vertices.size();
            work.vertices.push_back(work.nodes[root].position);
        }
        work.nodeVertex[n] = vertexOfRoot[root];
    }

    work.markedVertices.assign(work.vertices.size(), 0);
    for (std::size_t c = 0; c < work.curves.size(); ++c) {
        if (work.curves[c].closed) continue;
        work.markedVertices[work.nodeVertex[work.firstNodeOfCurve[c]]] = 1;
        work.markedVertices[work.nodeVertex[work.firstNodeOfCurve[c + 1] - 1]] = 1;
    }
    RegionPointGrid vertexGrid(work.eps);
    for (std::size_t v = 0; v < work.vertices.size(); ++v) vertexGrid.insert(work.vertices[v], v);
    for (const SketchEntity& entity : work.sketch->entities) {
        const auto* point = std::get_if<SketchPointEntity>(&entity);
        if (point == nullptr) continue;
        vertexGrid.forNeighbours(point->position, [&](std::size_t v) {
            if (regionPointDistance(work.vertices[v], point->position) <= work.eps) work.markedVertices[v] = 1;
        });
    }
}

void buildRegionWorkingEdges(RegionArrangementWork& work) {
    work.edges.clear();
    for (std::size_t c = 0; c < work.curves.size(); ++c) {
        for (std::size_t n = work.firstNodeOfCurve[c]; n + 1 < work.firstNodeOfCurve[c + 1]; ++n) {
            RegionWorkingEdge edge{
                c,   work.nodes[n].parameter, work.nodes[n + 1].parameter, work.nodeVertex[n], work.nodeVertex[n + 1],
                true};
            if (edge.startVertex == edge.endVertex &&
                regionPointDistance(curvePointAt(work.curves[c], 0.5 * (edge.from + edge.to)),
                                    work.vertices[edge.startVertex]) <= work.eps)
                continue;
            work.edges.push_back(edge);
        }
    }

    // A stretch drawn twice between the same two vertices: the later edge
    // goes when the earlier one lies along its curve.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::size_t>> byVertexPair;
    for (std::size_t e = 0; e < work.edges.size(); ++e) {
        const RegionWorkingEdge& edge = work.edges[e];
        byVertexPair[std::minmax(edge.startVertex, edge.endVertex)].push_back(e);
    }
    const double reach = work.tolerance + 4.0 * work.eps;
    for (const auto& [vertexPair, group] : byVertexPair) {
        if (group.size() < 2) continue;
        for (std::size_t li = 0; li < group.size(); ++li) {
            const RegionWorkingEdge& l = work.edges[group[li]];
            for (std::size_t mi = li + 1; mi < group.size() && l.active; ++mi) {
                RegionWorkingEdge& m = work.edges[group[mi]];
                if (!m.active || m.curve == l.curve) continue;
                const bool along = std::all_of(kOverlapFractions.begin(), kOverlapFractions.end(), [&](double f) {
                    const ParameterPoint2 at = curvePointAt(work.curves[l.curve], std::lerp(l.from, l.to, f));
                    return closestCurvePoint(work.curves[m.curve], at).distance <= reach;
                });
                if (along) m.active = false;
            }
        }
    }
}

}  // namespace morvi::document::region_detail
