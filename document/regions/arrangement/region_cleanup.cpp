// The clean-up passes of the arrangement: dangling stretches go, stretches
// of one curve split at a vertex nothing else uses are joined again, the
// half-edges at every vertex are ordered by direction, faces are traced,
// and stretches with the same face on both sides (bridges) go. Passes
// repeat while faces or bridges removed anything, at most 1024 times.

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <utility>

#include "document/regions/arrangement/arrangement_work.h"
#include "document/regions/region_arrangement.h"

namespace morvi::document::region_detail {

namespace {

using geometry::ParameterPoint2;

constexpr int kRegionPassLimit = 1024;
constexpr int kRingProbeSteps = 60;
constexpr double kJoinGap = 1e-12;

class RegionCleanup {
public:
    explicit RegionCleanup(RegionArrangementWork& work) : work_(work) {}

    void run() {
        for (int pass = 1;; ++pass) {
            removeDanglingEdges();
            joinEdges(true);
            joinEdges(false);
            if (std::none_of(work_.edges.begin(), work_.edges.end(),
                             [](const RegionWorkingEdge& edge) { return edge.active; })) {
                work_.rings.assign(work_.vertices.size(), {});
                work_.faces.clear();
                return;
            }
            buildRings();
            bool changed = false;
            if (traceFaces()) {
                changed = true;
            } else {
                changed = removeBridges();
            }
            if (!changed || pass >= kRegionPassLimit) return;
        }
    }

private:
    // Half-edges of active edges leaving each vertex, ascending.
    std::vector<std::vector<std::uint64_t>> outgoingHalfEdges() const {
        std::vector<std::vector<std::uint64_t>> outgoing(work_.vertices.size());
        for (std::size_t e = 0; e < work_.edges.size(); ++e) {
            const RegionWorkingEdge& edge = work_.edges[e];
            if (!edge.active) continue;
            outgoing[edge.startVertex].push_back(2 * e);
            outgoing[edge.endVertex].push_back(2 * e + 1);
        }
        return outgoing;
    }

    // Until no vertex holds exactly one end of an active edge (an edge from
    // a vertex to itself holds two).
    void removeDanglingEdges() {
        std::vector<std::vector<std::uint64_t>> outgoing = outgoingHalfEdges();
        std::vector<std::size_t> count(work_.vertices.size());
        std::deque<std::uint64_t> lonely;
        for (std::size_t v = 0; v < outgoing.size(); ++v) {
            count[v] = outgoing[v].size();
            if (count[v] == 1) lonely.push_back(v);
        }
        while (!lonely.empty()) {
            const std::uint64_t v = lonely.front();
            lonely.pop_front();
            if (count[v] != 1) continue;
            for (const std::uint64_t h : outgoing[v]) {
                RegionWorkingEdge& edge = work_.edges[h / 2];
                if (!edge.active) continue;
                edge.active = false;
                for (const std::uint64_t end : {edge.startVertex, edge.endVertex}) {
                    if (--count[end] == 1) lonely.push_back(end);
                }
                break;
            }
        }
    }

    // At a vertex where exactly two stretches of one curve meet, one ending
    // and one starting there, the two become one. The first sweep keeps the
    // seams of closed curves; the second joins across them.
    void joinEdges(bool keepSeams) {
        std::vector<std::vector<std::uint64_t>> outgoing = outgoingHalfEdges();
        for (std::size_t v = 0; v < outgoing.size(); ++v) {
            std::vector<std::uint64_t>& leaving = outgoing[v];
            if (leaving.size() != 2 || (leaving[0] & 1) == (leaving[1] & 1)) continue;
            const std::uint64_t ending = (leaving[0] & 1) ? leaving[0] : leaving[1];
            const std::uint64_t starting = (leaving[0] & 1) ? leaving[1] : leaving[0];
            RegionWorkingEdge& a = work_.edges[ending / 2];
            RegionWorkingEdge& b = work_.edges[starting / 2];
            if (ending / 2 == starting / 2 || a.curve != b.curve) continue;
            if (keepSeams && (a.to == 1.0 || b.from == 0.0)) continue;
            const bool acrossSeam = a.to >= 1.0 && work_.curves[a.curve].closed;
            const double x = acrossSeam ? a.to - 1.0 : a.to;
            if (!(std::fabs(x - b.from) <= kJoinGap)) continue;
            a.to = b.to + (acrossSeam ? 1.0 : 0.0);
            a.endVertex = b.endVertex;
            b.active = false;
            leaving.clear();
            std::vector<std::uint64_t>& atEnd = outgoing[b.endVertex];
            std::replace(atEnd.begin(), atEnd.end(), starting + 1, ending);
        }
    }

    ParameterPoint2 halfEdgePoint(std::uint64_t h, double fraction) const {
        const RegionWorkingEdge& edge = work_.edges[h / 2];
        const double parameter =
            (h & 1) ? std::lerp(edge.to, edge.from, fraction) : std::lerp(edge.from, edge.to, fraction);
        return curvePointAt(work_.curves[edge.curve], parameter);
    }

    // The direction in which the half-edge leaves the small circle around
    // its vertex; the circle is small against the nearest half-edge middle.
    double leavingDirection(std::uint64_t h, const ParameterPoint2& centre, double radius) const {
        double outside = 0.5;
        double inside = -1.0;
        double f = 0.5;
        for (int i = 0; i < kRingProbeSteps; ++i) {
            f *= 0.5;
            if (regionPointDistance(halfEdgePoint(h, f), centre) < radius) {
                inside = f;
                break;
            }
            outside = f;
        }
        if (inside >= 0.0) {
            for (int i = 0; i < kRingProbeSteps; ++i) {
                const double middle = 0.5 * (inside + outside);
                if (regionPointDistance(halfEdgePoint(h, middle), centre) >= radius) {
                    outside = middle;
                } else {
                    inside = middle;
                }
            }
        }
        const ParameterPoint2 at = halfEdgePoint(h, outside);
        return std::atan2(at.v - centre.v, at.u - centre.u);
    }

    void buildRings() {
        const std::vector<std::vector<std::uint64_t>> outgoing = outgoingHalfEdges();
        work_.rings.assign(work_.vertices.size(), {});
        for (std::size_t v = 0; v < outgoing.size(); ++v) {
            if (outgoing[v].empty()) continue;
            const ParameterPoint2& centre = work_.vertices[v];
            double nearest = std::numeric_limits<double>::infinity();
            for (const std::uint64_t h : outgoing[v])
                nearest = std::min(nearest, regionPointDistance(halfEdgePoint(h, 0.5), centre));
            const double radius = std::min(0.25 * nearest, std::max(8.0 * work_.eps, 0.001 * nearest));
            std::vector<std::pair<double, std::uint64_t>> directed;
            for (const std::uint64_t h : outgoing[v]) directed.emplace_back(halfEdgePointAngle(h, centre, radius), h);
            std::sort(directed.begin(), directed.end());
            for (const auto& [angle, h] : directed) work_.rings[v].push_back(h);
        }
    }

    double halfEdgePointAngle(std::uint64_t h, const ParameterPoint2& centre, double radius) const {
        // The point at 0.5 is at least four radii away: the probe starts
        // outside the circle.
        if (!(regionPointDistance(halfEdgePoint(h, 0.5), centre) >= radius)) {
            const ParameterPoint2 at = halfEdgePoint(h, 0.5);
            return std::atan2(at.v - centre.v, at.u - centre.u);
        }
        return leavingDirection(h, centre, radius);
    }

    // True when a walk failed and deactivated an edge (the pass ends there).
    bool traceFaces() {
        std::vector<RegionFaceEdge> faceEdges;
        faceEdges.reserve(work_.edges.size());
        for (const RegionWorkingEdge& edge : work_.edges) faceEdges.push_back({edge.startVertex, edge.endVertex});
        const auto usable = [this](std::uint64_t h) { return work_.edges[h / 2].active; };
        faceOf_.assign(2 * work_.edges.size(), -1);
        work_.faces.clear();
        for (std::uint64_t h = 0; h < 2 * work_.edges.size(); ++h) {
            if (!work_.edges[h / 2].active || faceOf_[h] >= 0) continue;
            std::vector<std::uint64_t> cycle = traceRegionFace(h, faceEdges, work_.rings, usable);
            if (cycle.empty()) {
                work_.edges[h / 2].active = false;
                return true;
            }
            const auto face = static_cast<std::int64_t>(work_.faces.size());
            for (const std::uint64_t member : cycle) faceOf_[member] = face;
            work_.faces.push_back(std::move(cycle));
        }
        return false;
    }

    bool removeBridges() {
        bool removed = false;
        for (std::size_t e = 0; e < work_.edges.size(); ++e) {
            RegionWorkingEdge& edge = work_.edges[e];
            if (!edge.active) continue;
            if (faceOf_[2 * e] >= 0 && faceOf_[2 * e] != faceOf_[2 * e + 1]) continue;
            edge.active = false;
            removed = true;
        }
        return removed;
    }

    RegionArrangementWork& work_;
    std::vector<std::int64_t> faceOf_;
};

}  // namespace

void runRegionCleanupPasses(RegionArrangementWork& work) { RegionCleanup(work).run(); }

}  // namespace morvi::document::region_detail
