#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/parameter_point2.h"
#include "step/ap242/ap242_brep_builder.h"
#include "topology/brep/brep.h"

namespace morvi::application {
namespace {

using SeamPCurveKey = std::pair<topology::EdgeId, topology::SurfaceId>;

// Beyond this many seams in one loop the file's order is kept rather than
// trying every pairing.
constexpr std::size_t maxSeamsPairedPerLoop = 10;

// One use of a loop as the pairing sees it: the candidate p-curves (pending
// positions, file order), which one this use takes without an exchange, and
// the seam it belongs to when its edge is a seam of this loop.
struct SeamPairingUse {
    const std::vector<std::size_t>* candidates = nullptr;
    std::size_t occurrence = 0;
    bool forward = true;
    std::size_t seam = std::numeric_limits<std::size_t>::max();
};

double seamParameterGap(const geometry::ParameterPoint2& a, const geometry::ParameterPoint2& b) {
    return std::hypot(a.u - b.u, a.v - b.v);
}

}  // namespace

std::set<SeamPCurveKey> Ap242BrepBuilder::seamPCurvesToExchange() const {
    std::map<SeamPCurveKey, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < pendingPCurves.size(); ++i)
        groups[{pendingPCurves[i].edge, pendingPCurves[i].surface}].push_back(i);
    std::set<SeamPCurveKey> exchanged;
    if (std::none_of(groups.begin(), groups.end(), [](const auto& group) { return group.second.size() == 2; }))
        return exchanged;

    const topology::BrepStorage& storage = builder.brep().storage;
    std::map<topology::EdgeId, const topology::Edge*> edges;
    for (const topology::Edge& edge : storage.edges) edges.emplace(edge.id, &edge);
    std::map<topology::EdgeUseId, const topology::EdgeUse*> uses;
    for (const topology::EdgeUse& use : storage.edgeUses) uses.emplace(use.id, &use);
    std::map<topology::LoopId, const topology::Loop*> loops;
    for (const topology::Loop& loop : storage.loops) loops.emplace(loop.id, &loop);
    std::map<topology::FaceBoundId, const topology::FaceBound*> bounds;
    for (const topology::FaceBound& bound : storage.faceBounds) bounds.emplace(bound.id, &bound);

    for (const topology::Face& face : storage.faces) {
        for (const topology::FaceBoundId& boundId : face.bounds) {
            const auto bound = bounds.find(boundId);
            const auto loop = bound != bounds.end() ? loops.find(bound->second->loop) : loops.end();
            if (loop == loops.end()) continue;
            std::vector<SeamPairingUse> ring;
            std::map<topology::EdgeId, std::size_t> seen;
            std::map<topology::EdgeId, std::size_t> useCounts;
            for (const topology::EdgeUseId& useId : loop->second->edgeUses) {
                const auto use = uses.find(useId);
                if (use != uses.end()) ++useCounts[use->second->edge];
            }
            std::vector<SeamPCurveKey> seams;
            for (const topology::EdgeUseId& useId : loop->second->edgeUses) {
                const auto use = uses.find(useId);
                const auto edge = use != uses.end() ? edges.find(use->second->edge) : edges.end();
                if (edge == edges.end()) {
                    ring.push_back({});
                    continue;
                }
                SeamPairingUse entry;
                entry.occurrence = seen[edge->first]++;
                // Like the validator: a use runs along its p-curve when its
                // orientation agrees with the edge's sense.
                entry.forward = use->second->orientation == edge->second->sameSense;
                const SeamPCurveKey key{edge->first, face.surface};
                const auto group = groups.find(key);
                if (group != groups.end() && entry.occurrence < group->second.size())
                    entry.candidates = &group->second;
                if (entry.candidates != nullptr && group->second.size() == 2 && useCounts[edge->first] == 2) {
                    const auto known = std::find(seams.begin(), seams.end(), key);
                    entry.seam = static_cast<std::size_t>(known - seams.begin());
                    if (known == seams.end()) seams.push_back(key);
                }
                ring.push_back(entry);
            }
            if (seams.empty() || seams.size() > maxSeamsPairedPerLoop) continue;

            // Each use must start where the one before it ends in the face's
            // parameter plane; the pairing that leaves the smallest total gap
            // is the loop's own, and the file's order wins a tie.
            const auto endsOf = [&](const SeamPairingUse& entry, std::uint32_t mask) {
                std::size_t pick = entry.occurrence;
                if (entry.seam < seams.size() && ((mask >> entry.seam) & 1U) != 0U) pick = 1 - pick;
                const geometry::ParametricCurve& curve = pendingPCurves[(*entry.candidates)[pick]].curve;
                const geometry::ParameterDomain domain = curve.domain();
                const geometry::ParameterPoint2 lower = curve.pointAt(domain.lower);
                const geometry::ParameterPoint2 upper = curve.pointAt(domain.upper);
                return entry.forward ? std::pair{lower, upper} : std::pair{upper, lower};
            };
            const auto totalGap = [&](std::uint32_t mask) {
                double total = 0.0;
                for (std::size_t i = 0; i < ring.size(); ++i) {
                    const SeamPairingUse& current = ring[i];
                    const SeamPairingUse& next = ring[(i + 1) % ring.size()];
                    if (current.candidates == nullptr || next.candidates == nullptr) continue;
                    total += seamParameterGap(endsOf(current, mask).second, endsOf(next, mask).first);
                }
                return total;
            };
            std::uint32_t bestMask = 0;
            double bestGap = totalGap(0);
            for (std::uint32_t mask = 1; mask < (1U << seams.size()); ++mask) {
                const double gap = totalGap(mask);
                if (gap < bestGap - 1e-9 * (1.0 + bestGap)) {
                    bestGap = gap;
                    bestMask = mask;
                }
            }
            for (std::size_t s = 0; s < seams.size(); ++s)
                if (((bestMask >> s) & 1U) != 0U) exchanged.insert(seams[s]);
        }
    }
    return exchanged;
}

const step::Part21Instance* Ap242BrepBuilder::addPendingPCurves() {
    std::vector<std::size_t> order(pendingPCurves.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::set<SeamPCurveKey> exchanged = seamPCurvesToExchange();
    if (!exchanged.empty()) {
        std::map<SeamPCurveKey, std::vector<std::size_t>> positions;
        for (std::size_t i = 0; i < pendingPCurves.size(); ++i) {
            const SeamPCurveKey key{pendingPCurves[i].edge, pendingPCurves[i].surface};
            if (exchanged.contains(key)) positions[key].push_back(i);
        }
        for (const auto& [key, at] : positions) std::swap(order[at[0]], order[at[1]]);
    }
    for (const std::size_t index : order) {
        PendingPCurve& pending = pendingPCurves[index];
        if (!builder.addPCurve(pending.edge, pending.surface, std::move(pending.curve), pending.tag).isValid())
            return pending.surfaceCurve;
    }
    pendingPCurves.clear();
    return nullptr;
}

}  // namespace morvi::application
