#include "topology/boolean/polyhedral/boundary_welding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace morvi::topology::polyhedral {

namespace {

using geometry::Point3;
using geometry::Vector3;
using VertexCycle = std::vector<std::uint64_t>;

// Buckets vertices by cells as wide as the weld tolerance, so that every
// vertex within the tolerance of a point lies in the 27 cells around it.
// Coordinates too large for a cell key share one bucket that is always
// searched.
class VertexGrid {
public:
    explicit VertexGrid(double cell) : cell_(cell) {}

    void insert(const Point3& p, std::uint64_t index) { buckets_[keyOf(p)].push_back(index); }

    // The smallest index in the cells around p whose vertex passes `near`.
    template <class Near>
    std::optional<std::uint64_t> firstNear(const Point3& p, Near&& near) const {
        std::optional<std::uint64_t> best;
        auto search = [&](const Key& key) {
            const auto found = buckets_.find(key);
            if (found == buckets_.end()) return;
            for (const std::uint64_t index : found->second) {
                if ((!best || index < *best) && near(index)) best = index;
            }
        };
        const Key centre = keyOf(p);
        if (centre == overflow) {
            for (const auto& [key, bucket] : buckets_) search(key);
            return best;
        }
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) search({centre[0] + dx, centre[1] + dy, centre[2] + dz});
        search(overflow);
        return best;
    }

private:
    using Key = std::array<std::int64_t, 3>;
    static constexpr Key overflow{INT64_MIN, INT64_MIN, INT64_MIN};

    [[nodiscard]] Key keyOf(const Point3& p) const {
        Key key{};
        const double coordinates[3] = {p.x() / cell_, p.y() / cell_, p.z() / cell_};
        for (int k = 0; k < 3; ++k) {
            if (!(std::abs(coordinates[k]) < 1e15)) return overflow;
            key[static_cast<std::size_t>(k)] = static_cast<std::int64_t>(std::floor(coordinates[k]));
        }
        return key;
    }

    double cell_;
    std::map<Key, std::vector<std::uint64_t>> buckets_;
};

void rebuildPoints(BoundaryCell& cell, const VertexCycle& loop, const std::vector<Point3>& vertices) {
    cell.points.clear();
    for (const std::uint64_t index : loop) cell.points.push_back(vertices[index]);
}

// Vertex indices ascending by x, to find the vertices that can lie on an
// edge without testing every vertex.
std::vector<std::uint64_t> byX(const std::vector<Point3>& vertices) {
    std::vector<std::uint64_t> order(vertices.size());
    for (std::uint64_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint64_t p, std::uint64_t q) {
        return vertices[p].x() < vertices[q].x() || (vertices[p].x() == vertices[q].x() && p < q);
    });
    return order;
}

// Only the vertices whose x lies within the edge's span can lie on it; each
// edge is charged for its search and for those it tests (charging every
// vertex for every edge, the scan this replaces, made the count quadratic
// and refused many-edged faces long before any real work limit).
VertexCycle withTJunctions(const VertexCycle& loop, const std::vector<Point3>& vertices,
                           const std::vector<std::uint64_t>& order, PlanarUnionContext& context) {
    const double tol = context.tolerance();
    VertexCycle result;
    const std::size_t n = loop.size();
    for (std::size_t l = 0; l < n; ++l) {
        const std::uint64_t a = loop[l];
        const std::uint64_t b = loop[(l + 1) % n];
        std::uint64_t tested = 1 + static_cast<std::uint64_t>(std::bit_width(vertices.size()));
        const Vector3 e = vertices[b] - vertices[a];
        const double length2 = dot(e, e);
        const double low = std::min(vertices[a].x(), vertices[b].x()) - tol;
        const double high = std::max(vertices[a].x(), vertices[b].x()) + tol;
        auto first = std::lower_bound(order.begin(), order.end(), low,
                                      [&](std::uint64_t m, double x) { return vertices[m].x() < x; });
        std::vector<std::pair<double, std::uint64_t>> along{{0.0, a}};
        for (auto it = first; it != order.end() && vertices[*it].x() <= high; ++it) {
            const std::uint64_t m = *it;
            ++tested;
            if (m == a || m == b) continue;
            const Vector3 fromA = vertices[m] - vertices[a];
            const double t = dot(fromA, e) / length2;
            if (t > 0.0 && t < 1.0 && (fromA - e * t).length() < tol) along.emplace_back(t, m);
        }
        context.charge(tested);
        std::sort(along.begin(), along.end());
        for (const auto& [t, index] : along) result.push_back(index);
    }
    return result;
}

bool samePlane(const BoundaryCell& x, const BoundaryCell& y, double tol) {
    return (x.normal - y.normal).length() <= 1e-12 && std::abs(x.offset - y.offset) <= tol;
}

// Whether y runs along some edge of x the other way: the one way two cells
// of a face share an edge. Cheaper than building the edge set, which most
// pairs on one plane never need.
bool shareAnEdge(const VertexCycle& x, const VertexCycle& y) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::uint64_t a = x[i];
        const std::uint64_t b = x[(i + 1) % x.size()];
        for (std::size_t j = 0; j < y.size(); ++j) {
            if (y[j] == b && y[(j + 1) % y.size()] == a) return true;
        }
    }
    return false;
}

// The one cycle left when the shared edges of two loops cancel, or none.
std::optional<VertexCycle> mergedCycle(const VertexCycle& x, const VertexCycle& y) {
    if (!shareAnEdge(x, y)) return std::nullopt;
    std::set<std::pair<std::uint64_t, std::uint64_t>> edges;
    bool shared = false;
    for (const VertexCycle* loop : {&x, &y}) {
        for (std::size_t l = 0; l < loop->size(); ++l) {
            const std::uint64_t a = (*loop)[l];
            const std::uint64_t b = (*loop)[(l + 1) % loop->size()];
            if (edges.erase({b, a}) != 0) {
                shared = true;
            } else {
                edges.insert({a, b});
            }
        }
    }
    if (!shared || edges.size() <= 2) return std::nullopt;
    std::map<std::uint64_t, std::uint64_t> successor;
    for (const auto& [from, to] : edges) {
        if (!successor.emplace(from, to).second) return std::nullopt;
    }
    VertexCycle walk;
    const std::uint64_t start = successor.begin()->first;
    std::uint64_t current = start;
    do {
        walk.push_back(current);
        if (walk.size() > edges.size()) return std::nullopt;
        const auto next = successor.find(current);
        if (next == successor.end()) return std::nullopt;
        current = next->second;
    } while (current != start);
    if (walk.size() != edges.size()) return std::nullopt;
    return walk;
}

// The first mergeable pair in pass order over the cells still alive
// (positions in `alive`), given that every pair before `cursor` that does not
// involve `dirty` is known not to merge. `visited` counts the rows skipped
// and the pairs tested: the work done.
std::optional<std::pair<std::size_t, std::size_t>> firstMergeablePair(const std::vector<BoundaryCell>& cells,
                                                                      const std::vector<VertexCycle>& loops,
                                                                      const std::vector<std::size_t>& alive,
                                                                      std::optional<std::size_t> dirty,
                                                                      std::pair<std::size_t, std::size_t> cursor,
                                                                      double tol, std::optional<VertexCycle>& walk,
                                                                      std::uint64_t& visited) {
    const std::size_t c = alive.size();
    auto mergeable = [&](std::size_t x, std::size_t y) {
        ++visited;
        const std::size_t a = alive[x];
        const std::size_t b = alive[y];
        if (!samePlane(cells[a], cells[b], tol)) return false;
        walk = mergedCycle(loops[a], loops[b]);
        return walk.has_value();
    };
    for (std::size_t x = 0; x < c; ++x) {
        ++visited;
        const bool isDirty = dirty && *dirty == x;
        if (x < cursor.first && !isDirty) {
            if (dirty && *dirty > x && mergeable(x, *dirty)) return std::pair{x, *dirty};
            continue;
        }
        for (std::size_t y = x + 1; y < c; ++y) {
            const bool known = x == cursor.first && y < cursor.second && !isDirty && !(dirty && *dirty == y);
            if (!known && mergeable(x, y)) return std::pair{x, y};
        }
    }
    return std::nullopt;
}

// Repeated passes over all pairs, each restarting after its first merge. A
// pass re-tests only the pairs a merge can have changed, and is charged for
// what it tests: charging every pair a naive restart would visit made the
// count grow with the cube of the cells, and many-celled faces (a star prism
// through a polygon prism) ran out of budget in milliseconds. Merged-away
// cells leave the list at the end.
void mergeCoplanarCells(std::vector<BoundaryCell>& cells, std::vector<VertexCycle>& loops,
                        const std::vector<Point3>& vertices, PlanarUnionContext& context) {
    std::vector<std::size_t> alive(cells.size());
    for (std::size_t i = 0; i < alive.size(); ++i) alive[i] = i;
    std::optional<std::size_t> dirty;
    std::pair<std::size_t, std::size_t> cursor{0, 1};
    for (;;) {
        std::optional<VertexCycle> walk;
        std::uint64_t visited = 0;
        const auto found = firstMergeablePair(cells, loops, alive, dirty, cursor, context.tolerance(), walk, visited);
        context.charge(visited);
        if (!found) break;
        const std::size_t x = alive[found->first];
        const std::size_t y = alive[found->second];
        loops[x] = std::move(*walk);
        rebuildPoints(cells[x], loops[x], vertices);
        std::vector<FaceSource>& sources = cells[x].sources;
        sources.insert(sources.end(), cells[y].sources.begin(), cells[y].sources.end());
        std::sort(sources.begin(), sources.end());
        sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
        alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(found->second));
        dirty = found->first;
        cursor = *found;
    }
    std::vector<BoundaryCell> keptCells;
    std::vector<VertexCycle> keptLoops;
    for (const std::size_t i : alive) {
        keptCells.push_back(std::move(cells[i]));
        keptLoops.push_back(std::move(loops[i]));
    }
    cells = std::move(keptCells);
    loops = std::move(keptLoops);
}

std::set<std::uint64_t> cornerSet(const std::vector<VertexCycle>& loops, const std::vector<Point3>& vertices,
                                  double tol) {
    std::set<std::uint64_t> corners;
    for (const VertexCycle& loop : loops) {
        const std::size_t n = loop.size();
        for (std::size_t l = 0; l < n; ++l) {
            const Point3& prev = vertices[loop[(l + n - 1) % n]];
            const Point3& cur = vertices[loop[l]];
            const Point3& next = vertices[loop[(l + 1) % n]];
            const Vector3 in = cur - prev;
            const Vector3 out = next - cur;
            if (cross(in, out).length() > (out.length() + in.length()) * tol) corners.insert(loop[l]);
        }
    }
    return corners;
}

}  // namespace

std::size_t findWeldVertex(const std::vector<Point3>& vertices, const Point3& point, PlanarUnionContext& context) {
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        context.charge(1);
        if ((vertices[i] - point).length() < context.tolerance()) return i;
    }
    return vertices.size();
}

WeldedBoundary weldBoundaryCells(std::vector<BoundaryCell>& cells, PlanarUnionContext& context) {
    const double tol = context.tolerance();
    std::vector<Point3> vertices;
    std::vector<VertexCycle> loops;
    VertexGrid grid(tol);
    for (const BoundaryCell& cell : cells) {
        VertexCycle loop;
        for (const Point3& p : cell.points) {
            // Charged for the lookup and the candidates the grid offers, the
            // work done; charging the linear scan the grid replaces made the
            // count quadratic in the vertices.
            std::uint64_t tested = 1;
            const std::optional<std::uint64_t> found = grid.firstNear(p, [&](std::uint64_t i) {
                ++tested;
                return (vertices[i] - p).length() < tol;
            });
            context.charge(tested);
            if (!found) {
                grid.insert(p, vertices.size());
                vertices.push_back(p);
            }
            loop.push_back(found ? *found : vertices.size() - 1);
        }
        loops.push_back(std::move(loop));
    }
    const std::vector<std::uint64_t> order = byX(vertices);
    for (VertexCycle& loop : loops) loop = withTJunctions(loop, vertices, order, context);
    mergeCoplanarCells(cells, loops, vertices, context);

    const std::set<std::uint64_t> corners = cornerSet(loops, vertices, context.tolerance());
    std::map<std::uint64_t, std::uint64_t> renumbered;
    WeldedBoundary welded;
    for (const std::uint64_t index : corners) {
        renumbered.emplace(index, welded.vertices.size());
        welded.vertices.push_back(vertices[index]);
    }
    for (std::size_t i = 0; i < loops.size(); ++i) {
        VertexCycle kept;
        for (const std::uint64_t index : loops[i]) {
            if (const auto found = renumbered.find(index); found != renumbered.end()) kept.push_back(found->second);
        }
        rebuildPoints(cells[i], kept, welded.vertices);
        welded.loops.push_back(std::move(kept));
    }
    return welded;
}

}  // namespace morvi::topology::polyhedral
