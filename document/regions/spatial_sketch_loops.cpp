#include "document/regions/spatial_sketch_loops.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/sketch/sketch_feature.h"
#include "document/solids/profile_model_curves.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"

namespace morvi::document {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr std::size_t kCurvedSamples = 32;
constexpr double kFlatTurn = 1e-9;
constexpr double kSameNormal = 1.0 - 1e-12;
constexpr double kDuplicateShare = 0.001;

using Polyline = std::vector<Point3>;

struct LoopPlane {
    Point3 origin;
    Vector3 normal;
};

double distanceToSegment(const Point3& p, const Point3& a, const Point3& b) {
    const Vector3 ab = b - a;
    const double length2 = geometry::dot(ab, ab);
    double t = 0.0;
    if (length2 > 0.0) t = std::clamp(geometry::dot(p - a, ab) / length2, 0.0, 1.0);
    return (p - (a + ab * t)).length();
}

double distanceToPolyline(const Point3& p, const Polyline& line) {
    double best = (p - line.front()).length();
    for (std::size_t i = 0; i + 1 < line.size(); ++i) best = std::min(best, distanceToSegment(p, line[i], line[i + 1]));
    return best;
}

double polylineLength(const Polyline& line) {
    double length = 0.0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) length += (line[i + 1] - line[i]).length();
    return length;
}

// Model-space samples of every curve, pinned to its nodes at both ends.
std::vector<Polyline> samplePolylines(const SketchFeature& sketch, const SketchChainGraph& graph) {
    std::vector<Polyline> polylines;
    polylines.reserve(graph.entities.size());
    for (std::size_t c = 0; c < graph.entities.size(); ++c) {
        const SketchEntity& entity = *graph.entities[c];
        const std::size_t samples = std::holds_alternative<SketchLineEntity>(entity) ? 1 : kCurvedSamples;
        const auto [first, last] = graph.domains[c];
        Polyline line;
        for (const topology::SplineRecord& record :
             profileModelCurves(entity, sketchEntityModelFrame(sketch, entity), first, last)) {
            for (std::size_t k = 0; k < samples; ++k) {
                const double t = std::lerp(record.knots.front(), record.knots.back(),
                                           static_cast<double>(k) / static_cast<double>(samples));
                line.push_back(topology::evaluateSplineRecord(record, t).point);
            }
        }
        line.front() = graph.nodes[graph.curveNodes[c].first];
        line.push_back(graph.nodes[graph.curveNodes[c].second]);
        polylines.push_back(std::move(line));
    }
    return polylines;
}

bool liesInPlane(const Polyline& line, const LoopPlane& plane, double tolerance) {
    return std::all_of(line.begin(), line.end(), [&](const Point3& s) {
        return std::fabs(geometry::dot(plane.normal, s - plane.origin)) <= tolerance;
    });
}

class PlanarLoopFinder {
public:
    PlanarLoopFinder(const SketchFeature& sketch, const SketchChainGraph& graph, double tolerance)
        : sketch_(sketch), graph_(graph), tolerance_(tolerance), polylines_(samplePolylines(sketch, graph)) {}

    SketchChainResult run() {
        for (const std::vector<std::size_t>& component : graph_.components) {
            const std::vector<std::uint64_t> nodes = componentNodes(component);
            const bool branched = std::any_of(nodes.begin(), nodes.end(),
                                              [&](std::uint64_t node) { return graph_.incidence[node].size() >= 3; });
            if (!branched) continue;
            for (const LoopPlane& plane : candidatePlanes(nodes)) traceFacesIn(plane, component);
        }
        std::sort(result_.chains.begin(), result_.chains.end(),
                  [](const SketchChain& a, const SketchChain& b) { return a.reference < b.reference; });
        return std::move(result_);
    }

private:
    std::vector<std::uint64_t> componentNodes(const std::vector<std::size_t>& component) const {
        std::vector<std::uint64_t> nodes;
        for (const std::size_t c : component)
            for (const std::uint64_t node : {graph_.curveNodes[c].first, graph_.curveNodes[c].second})
                if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
        return nodes;
    }

    // Planes spanned by two curves meeting at a node and holding both.
    std::vector<LoopPlane> candidatePlanes(const std::vector<std::uint64_t>& nodes) const {
        std::vector<LoopPlane> planes;
        for (const std::uint64_t node : nodes) {
            const Point3& p = graph_.nodes[node];
            const std::vector<std::size_t>& meeting = graph_.incidence[node];
            for (std::size_t j = 0; j < meeting.size(); ++j) {
                for (std::size_t k = j + 1; k < meeting.size(); ++k) {
                    if (meeting[j] == meeting[k]) continue;
                    const std::optional<LoopPlane> plane =
                        planeOfPair(p, polylines_[meeting[j]], polylines_[meeting[k]]);
                    if (!plane || !liesInPlane(polylines_[meeting[j]], *plane, tolerance_) ||
                        !liesInPlane(polylines_[meeting[k]], *plane, tolerance_))
                        continue;
                    const bool known = std::any_of(planes.begin(), planes.end(), [&](const LoopPlane& q) {
                        return std::fabs(geometry::dot(q.normal, plane->normal)) >= kSameNormal &&
                               std::fabs(geometry::dot(q.normal, p - q.origin)) <= tolerance_;
                    });
                    if (!known) planes.push_back(*plane);
                }
            }
        }
        return planes;
    }

    static std::optional<LoopPlane> planeOfPair(const Point3& p, const Polyline& a, const Polyline& b) {
        Point3 far = p;
        double farthest = 0.0;
        for (const Point3& s : a) {
            const double d = (s - p).length();
            if (d > farthest) {
                farthest = d;
                far = s;
            }
        }
        const Vector3 toFar = far - p;
        Vector3 widest(0, 0, 0);
        double widestLength = 0.0;
        double reach = 0.0;
        for (const Point3& s : b) {
            const Vector3 w = geometry::cross(toFar, s - p);
            const double length = w.length();
            if (length > widestLength) {
                widestLength = length;
                widest = w;
            }
            reach = std::max(reach, (s - p).length());
        }
        if (widestLength == 0.0 || widestLength <= kFlatTurn * toFar.length() * reach) return std::nullopt;
        return LoopPlane{p, widest / widestLength};
    }

    // The component's curves in the plane, each stretch once.
    std::vector<std::size_t> inPlaneCurves(const LoopPlane& plane, const std::vector<std::size_t>& component) const {
        std::vector<std::size_t> taken;
        for (const std::size_t c : component) {
            if (!liesInPlane(polylines_[c], plane, tolerance_)) continue;
            if (std::none_of(taken.begin(), taken.end(), [&](std::size_t t) { return duplicates(c, t); }))
                taken.push_back(c);
        }
        return taken;
    }

    bool duplicates(std::size_t candidate, std::size_t taken) const {
        const auto [a0, a1] = graph_.curveNodes[candidate];
        const auto [b0, b1] = graph_.curveNodes[taken];
        if (!((a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0))) return false;
        const Polyline& kept = polylines_[taken];
        if (kept.size() < 2) return false;
        const double reach = std::max(kDuplicateShare * polylineLength(kept), tolerance_);
        return std::all_of(polylines_[candidate].begin(), polylines_[candidate].end(),
                           [&](const Point3& s) { return distanceToPolyline(s, kept) <= reach; });
    }

    // Curves with an end that nothing else in the plane meets go, until
    // every node holds two ends or none.
    std::vector<std::size_t> pruned(std::vector<std::size_t> curves) const {
        for (;;) {
            std::vector<std::size_t> ends(graph_.nodes.size(), 0);
            for (const std::size_t c : curves) {
                ++ends[graph_.curveNodes[c].first];
                ++ends[graph_.curveNodes[c].second];
            }
            const auto before = curves.size();
            curves.erase(std::remove_if(curves.begin(), curves.end(),
                                        [&](std::size_t c) {
                                            return ends[graph_.curveNodes[c].first] < 2 ||
                                                   ends[graph_.curveNodes[c].second] < 2;
                                        }),
                         curves.end());
            if (curves.size() == before) return curves;
        }
    }

    void traceFacesIn(const LoopPlane& plane, const std::vector<std::size_t>& component) {
        const std::vector<std::size_t> curves = pruned(inPlaneCurves(plane, component));
        const bool enough = curves.size() >= 2 || (curves.size() == 1 && graph_.curveNodes[curves[0]].first ==
                                                                             graph_.curveNodes[curves[0]].second);
        if (!enough) return;

        Vector3 u = geometry::cross(plane.normal, Vector3(1, 0, 0));
        if (u.length() < 0.5) u = geometry::cross(plane.normal, Vector3(0, 1, 0));
        u = u / u.length();
        const Vector3 v = geometry::cross(plane.normal, u);

        const std::size_t halfEdges = 2 * curves.size();
        const auto curveOf = [&](std::uint64_t h) { return curves[h / 2]; };
        const auto startNode = [&](std::uint64_t h) {
            const auto [first, second] = graph_.curveNodes[curveOf(h)];
            return (h & 1) ? second : first;
        };
        const auto endNode = [&](std::uint64_t h) { return startNode(h ^ 1); };

        // Leaving half-edges by the direction of their first segment; equal
        // directions by half-edge number so that every run agrees.
        std::vector<std::vector<std::uint64_t>> leaving(graph_.nodes.size());
        std::vector<double> angle(halfEdges);
        for (std::uint64_t h = 0; h < halfEdges; ++h) {
            const Polyline& line = polylines_[curveOf(h)];
            const Vector3 d = (h & 1) ? line[line.size() - 2] - line.back() : line[1] - line.front();
            angle[h] = std::atan2(geometry::dot(d, v), geometry::dot(d, u));
            leaving[startNode(h)].push_back(h);
        }
        for (std::vector<std::uint64_t>& ring : leaving)
            std::sort(ring.begin(), ring.end(), [&](std::uint64_t a, std::uint64_t b) {
                return angle[a] != angle[b] ? angle[a] < angle[b] : a < b;
            });

        std::vector<char> visited(halfEdges, 0);
        for (std::uint64_t h0 = 0; h0 < halfEdges; ++h0) {
            if (visited[h0]) continue;
            std::vector<std::uint64_t> loop;
            std::uint64_t h = h0;
            for (;;) {
                loop.push_back(h);
                visited[h] = 1;
                const std::vector<std::uint64_t>& ring = leaving[endNode(h)];
                const auto twin = std::find(ring.begin(), ring.end(), h ^ 1);
                const std::size_t at = static_cast<std::size_t>(twin - ring.begin());
                h = ring[(at + ring.size() - 1) % ring.size()];
                if (h == h0 || loop.size() > halfEdges) break;
            }
            if (!(signedArea(loop, curves, plane, u, v) > 0.0) || !simple(loop, curves, startNode)) continue;
            appendChain(normalForm(loop), curves);
        }
    }

    double signedArea(const std::vector<std::uint64_t>& loop, const std::vector<std::size_t>& curves,
                      const LoopPlane& plane, const Vector3& u, const Vector3& v) const {
        double twice = 0.0;
        for (const std::uint64_t h : loop) {
            Polyline line = polylines_[curves[h / 2]];
            if (h & 1) std::reverse(line.begin(), line.end());
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                const Vector3 a = line[i] - plane.origin;
                const Vector3 b = line[i + 1] - plane.origin;
                twice += geometry::dot(a, u) * geometry::dot(b, v) - geometry::dot(a, v) * geometry::dot(b, u);
            }
        }
        return twice;
    }

    template <class StartNode>
    static bool simple(const std::vector<std::uint64_t>& loop, const std::vector<std::size_t>& curves,
                       const StartNode& startNode) {
        std::set<std::uint64_t> nodes;
        std::set<std::size_t> used;
        for (const std::uint64_t h : loop)
            if (!nodes.insert(startNode(h)).second || !used.insert(curves[h / 2]).second) return false;
        return true;
    }

    // Begins with the loop's lowest curve, run forward.
    static std::vector<std::uint64_t> normalForm(std::vector<std::uint64_t> loop) {
        const auto lowest =
            std::min_element(loop.begin(), loop.end(), [](std::uint64_t a, std::uint64_t b) { return a / 2 < b / 2; });
        std::rotate(loop.begin(), lowest, loop.end());
        if ((loop.front() & 1) == 0) return loop;
        std::reverse(loop.begin() + 1, loop.end());
        for (std::uint64_t& h : loop) h ^= 1;
        return loop;
    }

    void appendChain(const std::vector<std::uint64_t>& loop, const std::vector<std::size_t>& curves) {
        SketchChain chain;
        chain.closed = true;
        std::vector<SketchEntityId> identities;
        for (const std::uint64_t h : loop) {
            const std::size_t c = curves[h / 2];
            const auto [first, last] = graph_.domains[c];
            chain.members.push_back({graph_.curves[c].entity, first, last, (h & 1) != 0});
            identities.push_back(graph_.curves[c].entity);
        }
        chain.reference = sketchChainKey(sketch_, std::move(identities));
        if (!references_.insert(chain.reference).second) return;
        result_.chains.push_back(std::move(chain));
    }

    const SketchFeature& sketch_;
    const SketchChainGraph& graph_;
    double tolerance_;
    std::vector<Polyline> polylines_;
    std::set<std::string> references_;
    SketchChainResult result_;
};

}  // namespace

SketchChainResult spatialSketchLoops(const SketchFeature& sketch, double tolerance) {
    if (!sketch.isSpatial()) return {};
    const std::optional<SketchChainGraph> graph = buildSketchChainGraph(sketch, tolerance);
    if (!graph) return {};
    return PlanarLoopFinder(sketch, *graph, tolerance).run();
}

}  // namespace morvi::document
