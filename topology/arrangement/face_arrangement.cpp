#include "topology/arrangement/face_arrangement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/arrangement/face_arrangement_work.h"
#include "topology/arrangement/junction_order.h"

namespace morvi::topology {

namespace {

using geometry::NativeTrimLoop;
using geometry::NativeTrimOccurrence;
using geometry::ParameterPoint2;
using geometry::TrimLocation;

using HalfEdgeKey =
    std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, bool>;

class Arrangement {
public:
    explicit Arrangement(ArrangementWork& work) : work_(work) {}

    std::vector<FaceArrangementRegion> run() {
        checkInput();
        enterFragments();
        orderJunctions();
        traceCycles();
        canonicalise();
        for (std::size_t j = 0; j < work_.cycles.size(); ++j) certifyCycleWitness(work_, j);
        checkCoverage();
        buildRegions();
        attachHoles();
        for (const FaceArrangementRegion& region : regions_) checkRegion(region);
        return std::move(regions_);
    }

private:
    void checkInput() {
        if (!(work_.tolerance > 0.0) || !std::isfinite(work_.tolerance) || work_.fragments.empty() ||
            work_.faceTrims.empty())
            failArrangement("face_arrangement_invalid", "Expected a finite tolerance and complete face trim graph");
        if (work_.fragments.size() > work_.limits.maxFragments)
            failArrangement("face_arrangement_budget", "Face arrangement fragment limit exceeded");
    }

    void enterJunction(std::uint64_t id, const ParameterPoint2& point) {
        if (id == 0) failArrangement("face_arrangement_junction", "Zero junction occurrence");
        const auto [entry, inserted] = work_.junctions.emplace(id, point);
        if (inserted) return;
        if (std::hypot(entry->second.u - point.u, entry->second.v - point.v) > work_.tolerance)
            failArrangement("face_arrangement_junction", "One UV junction occurrence has inconsistent endpoints");
    }

    void enterFragments() {
        for (std::size_t b = 0; b < work_.fragments.size(); ++b) {
            work_.charge();
            const NativeFaceArrangementFragment& f = work_.fragments[b];
            if (!identities_.emplace(f.identity, b).second)
                failArrangement("face_arrangement_identity",
                                "Repeated already-split native edge/p-curve fragment identity");
            const geometry::ParameterDomain domain = f.pcurve.domain();
            if (!(f.last > f.first) || !(domain.lower <= f.first) || !(f.last <= domain.upper))
                failArrangement("face_arrangement_invalid", "Fragment lies outside its native UV domain");
            const ParameterPoint2 atFirst = f.pcurve.evaluate(f.first).point;
            const ParameterPoint2 atLast = f.pcurve.evaluate(f.last).point;
            enterJunction(f.startJunction, f.sameSense ? atFirst : atLast);
            enterJunction(f.endJunction, f.sameSense ? atLast : atFirst);

            const geometry::SurfaceParameterDomain bounds = geometry::parameterBounds(f.pcurve, {f.first, f.last});
            work_.fragmentBoxes.push_back({{bounds.u.lower, bounds.u.upper}, {bounds.v.lower, bounds.v.upper}});
            work_.scale = std::max({work_.scale, bounds.u.width(), bounds.v.width()});

            work_.halfEdges.push_back({b, false, f.startJunction, f.endJunction});
            work_.halfEdges.push_back({b, true, f.endJunction, f.startJunction});
            work_.outgoing[f.startJunction].push_back(2 * b);
            work_.outgoing[f.endJunction].push_back(2 * b + 1);
        }
    }

    void orderJunctions() {
        for (auto& [junction, list] : work_.outgoing) {
            work_.charge();
            if (list.size() < 2) failArrangement("face_arrangement_open", "Unconnected cut endpoint");
            orderJunction(work_, list);
        }
    }

    std::size_t successor(std::size_t i) const {
        const std::vector<std::size_t>& list = work_.outgoing.at(work_.halfEdges[i].to);
        const std::size_t n = list.size();
        const std::size_t twin = i ^ 1u;
        const std::size_t position = static_cast<std::size_t>(std::find(list.begin(), list.end(), twin) - list.begin());
        return list[(position + n - 1) % n];
    }

    NativeTrimOccurrence occurrenceOf(std::size_t h) const {
        const ArrangementHalfEdge& edge = work_.halfEdges[h];
        const NativeFaceArrangementFragment& f = work_.fragmentOf(edge);
        return {h + 1, f.pcurve, f.first, f.last, edge.reversed != f.sameSense};
    }

    void traceCycles() {
        std::vector<bool> visited(work_.halfEdges.size(), false);
        for (std::size_t j = 0; j < work_.halfEdges.size(); ++j) {
            if (visited[j]) continue;
            ArrangementCycle cycle;
            std::size_t h = j;
            do {
                work_.charge();
                if (visited[h]) failArrangement("face_arrangement_graph", "Noncyclic half-edge successor");
                visited[h] = true;
                cycle.halfEdges.push_back(h);
                cycle.loop.occurrences.push_back(occurrenceOf(h));
                h = successor(h);
            } while (h != j);
            work_.cycles.push_back(std::move(cycle));
            if (work_.cycles.size() > 2 * work_.limits.maxRegions + 2)
                failArrangement("face_arrangement_budget", "Face arrangement cycle limit exceeded");
        }
    }

    HalfEdgeKey keyOf(std::size_t h) const {
        const ArrangementHalfEdge& edge = work_.halfEdges[h];
        const FragmentIdentity& id = work_.fragmentOf(edge).identity;
        return {id[0], id[1], id[2], id[3], edge.from, edge.to, edge.reversed};
    }

    void canonicalise() {
        for (ArrangementCycle& cycle : work_.cycles) {
            const auto smallest = std::min_element(cycle.halfEdges.begin(), cycle.halfEdges.end(),
                                                   [&](std::size_t a, std::size_t b) { return keyOf(a) < keyOf(b); });
            const auto shift = smallest - cycle.halfEdges.begin();
            std::rotate(cycle.halfEdges.begin(), smallest, cycle.halfEdges.end());
            std::rotate(cycle.loop.occurrences.begin(), cycle.loop.occurrences.begin() + shift,
                        cycle.loop.occurrences.end());
            cycle.box = work_.fragmentBoxes[work_.halfEdges[cycle.halfEdges.front()].fragment];
            for (std::size_t h : cycle.halfEdges) {
                const ArrangementBox& b = work_.fragmentBoxes[work_.halfEdges[h].fragment];
                cycle.box.u = geometry::hull(cycle.box.u, b.u);
                cycle.box.v = geometry::hull(cycle.box.v, b.v);
            }
        }
        std::sort(work_.cycles.begin(), work_.cycles.end(), [&](const ArrangementCycle& a, const ArrangementCycle& b) {
            return keyOf(a.halfEdges.front()) < keyOf(b.halfEdges.front());
        });
        // Both sides of a fragment are copies of its p-curve over its range.
        for (const ArrangementCycle& cycle : work_.cycles) {
            for (std::size_t i = 0; i < cycle.halfEdges.size(); ++i)
                work_.loopCache.shareCurve(cycle.loop.occurrences[i],
                                           work_.fragmentOf(work_.halfEdges[cycle.halfEdges[i]]).pcurve);
        }
    }

    void checkCoverage() const {
        std::vector<int> count(work_.fragments.size(), 0);
        for (const ArrangementCycle& cycle : work_.cycles)
            if (cycle.material)
                for (std::size_t h : cycle.halfEdges) ++count[work_.halfEdges[h].fragment];
        for (std::size_t b = 0; b < work_.fragments.size(); ++b) {
            if (count[b] == (work_.fragments[b].faceBoundary ? 1 : 2)) continue;
            failArrangement("face_arrangement_coverage",
                            "Original boundary or interior cut has inconsistent material-side incidence");
        }
    }

    std::uint64_t freshOccurrence() {
        if (!occurrenceCounter_) occurrenceCounter_ = work_.junctions.rbegin()->first;
        if (*occurrenceCounter_ == std::numeric_limits<std::uint64_t>::max())
            failArrangement("face_arrangement_junction", "Junction occurrence identifiers exhausted");
        return ++*occurrenceCounter_;
    }

    FaceArrangementLoop loopOf(const ArrangementCycle& cycle, std::uint32_t role) {
        FaceArrangementLoop loop;
        loop.role = role;
        loop.orientation = true;
        std::set<std::uint64_t> seen;
        for (std::size_t h : cycle.halfEdges) {
            const ArrangementHalfEdge& edge = work_.halfEdges[h];
            const NativeFaceArrangementFragment& f = work_.fragmentOf(edge);
            FaceArrangementLoopEdge loopEdge{f.identity, f.direction != edge.reversed, edge.from, 0};
            if (!seen.insert(loopEdge.fromOccurrence).second) {
                loopEdge.fromOccurrence = freshOccurrence();
                seen.insert(loopEdge.fromOccurrence);
            }
            loop.edges.push_back(loopEdge);
        }
        for (std::size_t i = 0; i < loop.edges.size(); ++i)
            loop.edges[i].toOccurrence = loop.edges[(i + 1) % loop.edges.size()].fromOccurrence;
        return loop;
    }

    void buildRegions() {
        for (std::size_t j = 0; j < work_.cycles.size(); ++j) {
            const ArrangementCycle& cycle = work_.cycles[j];
            if (!cycle.outer || !cycle.material) continue;
            if (regions_.size() + 1 > work_.limits.maxRegions)
                failArrangement("face_arrangement_budget", "Face arrangement region limit exceeded");
            regions_.push_back({{loopOf(cycle, 0)}, *cycle.witness});
            regionCycles_.push_back(j);
        }
    }

    TrimLocation locate(const NativeTrimLoop& loop, const ParameterPoint2& point) {
        work_.charge();
        const geometry::TrimPointClassification c =
            geometry::classifyTrimPoint(std::span<const NativeTrimLoop>(&loop, 1), point, work_.tolerance,
                                        work_.limits.trim, work_.latchCallback(), &work_.loopCache);
        work_.poll();
        return c.location;
    }

    void attachHoles() {
        for (const ArrangementCycle& hole : work_.cycles) {
            if (!hole.material || hole.outer) continue;
            std::vector<std::size_t> candidates;
            for (std::size_t r = 0; r < regions_.size(); ++r) {
                const TrimLocation where = locate(work_.cycles[regionCycles_[r]].loop, *hole.witness);
                if (where == TrimLocation::unresolved)
                    failArrangement("face_arrangement_hole", "Ambiguous hole containment");
                if (where == TrimLocation::inside) candidates.push_back(r);
            }
            std::optional<std::size_t> owner;
            for (std::size_t r : candidates) {
                bool innermost = true;
                for (std::size_t other : candidates) {
                    if (other == r) continue;
                    if (locate(work_.cycles[regionCycles_[other]].loop, regions_[r].witness) != TrimLocation::inside)
                        innermost = false;
                    if (!innermost) break;
                }
                if (!innermost) continue;
                if (owner) failArrangement("face_arrangement_hole", "Multiple innermost hole owners");
                owner = r;
            }
            if (!owner) failArrangement("face_arrangement_hole", "Hole has no unique outer component");
            regions_[*owner].loops.push_back(loopOf(hole, 1));
        }
    }

    void checkRegion(const FaceArrangementRegion& region) {
        std::vector<NativeTrimLoop> loops;
        std::uint64_t index = 0;
        for (const FaceArrangementLoop& loop : region.loops) {
            NativeTrimLoop trim;
            trim.inner = loop.role == 1;
            for (const FaceArrangementLoopEdge& edge : loop.edges) {
                const auto found = identities_.find(edge.identity);
                if (found == identities_.end())
                    failArrangement("face_arrangement_graph", "Lost native fragment identity");
                const NativeFaceArrangementFragment& f = work_.fragments[found->second];
                trim.occurrences.push_back(
                    {++index, f.pcurve, f.first, f.last, (edge.direction == f.direction) == f.sameSense});
            }
            loops.push_back(std::move(trim));
        }
        work_.charge();
        const geometry::TrimPointClassification c = geometry::classifyTrimPoint(
            loops, region.witness, work_.tolerance, work_.limits.trim, work_.latchCallback());
        work_.poll();
        if (c.location != TrimLocation::inside)
            failArrangement("face_arrangement_witness", "Region witness is not inside its final outer and hole trims");
    }

    ArrangementWork& work_;
    std::map<FragmentIdentity, std::size_t> identities_;
    std::vector<FaceArrangementRegion> regions_;
    std::vector<std::size_t> regionCycles_;
    std::optional<std::uint64_t> occurrenceCounter_;
};

}  // namespace

NativeFaceArrangement reconstructNativeFaceArrangement(std::span<const NativeFaceArrangementFragment> fragments,
                                                       std::span<const geometry::NativeTrimLoop> faceTrims,
                                                       double tolerance, FaceArrangementLimits limits,
                                                       std::function<bool()> cancel) {
    NativeFaceArrangement result;
    try {
        ArrangementWork work(fragments, faceTrims, tolerance, limits, std::move(cancel));
        result.regions = Arrangement(work).run();
        result.code = "face_arrangement_ready";
        result.message = "Native split-face cycles and interior witnesses reconstructed";
    } catch (const FaceArrangementFailure& failure) {
        result.regions.clear();
        result.code = failure.code;
        result.message = failure.what();
    } catch (const std::exception& error) {
        result.regions.clear();
        result.code = "face_arrangement_invalid";
        result.message = error.what();
    }
    return result;
}

}  // namespace morvi::topology
