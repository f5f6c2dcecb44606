#include "topology/copy/native_seam_rejoin.h"

#include <algorithm>
#include <stdexcept>

#include "topology/brep/brep.h"
#include "topology/copy/native_body_substitution.h"

namespace morvi::topology {

namespace {

struct SourceUse {
    EdgeUseId id;
    EdgeId edge;
    VertexId startVertex;
};

std::vector<SourceUse> resolveUses(const Brep& source, const Loop& loop) {
    std::vector<SourceUse> uses;
    uses.reserve(loop.edgeUses.size());
    for (const EdgeUseId& id : loop.edgeUses) {
        const EdgeUse* use = source.findEdgeUse(id);
        const Edge* edge = use != nullptr ? source.findEdge(use->edge) : nullptr;
        if (edge == nullptr) throw std::invalid_argument("Native body reference does not resolve");
        uses.push_back({id, use->edge, use->orientation ? edge->start : edge->end});
    }
    return uses;
}

std::ptrdiff_t pieceIndex(const NativeSeamRejoin& rejoin, const EdgeId& edge) {
    const auto found = std::find(rejoin.pieces.begin(), rejoin.pieces.end(), edge);
    return found == rejoin.pieces.end() ? -1 : found - rejoin.pieces.begin();
}

[[noreturn]] void refuse(const char* message) { throw std::invalid_argument(message); }

}  // namespace

std::optional<RejoinedLoop> rejoinSeamOfLoop(
    const Brep& source, const Loop& loop, const std::vector<NativeSeamRejoin>& rejoins,
    const std::map<EdgeUseId, EdgeUseId>& copiedUses,
    const std::function<EdgeUseId(std::size_t rejoinIndex, bool forward)>& addSeamUse) {
    const std::vector<SourceUse> uses = resolveUses(source, loop);

    std::size_t rejoinIndex = rejoins.size();
    for (std::size_t r = 0; r < rejoins.size() && rejoinIndex == rejoins.size(); ++r) {
        for (const SourceUse& use : uses) {
            if (pieceIndex(rejoins[r], use.edge) >= 0) {
                rejoinIndex = r;
                break;
            }
        }
    }
    if (rejoinIndex == rejoins.size()) return std::nullopt;
    const NativeSeamRejoin& rejoin = rejoins[rejoinIndex];
    const std::size_t k = rejoin.pieces.size();
    const std::size_t n = uses.size();

    const auto pieceUses = std::count_if(uses.begin(), uses.end(),
                                         [&](const SourceUse& use) { return pieceIndex(rejoin, use.edge) >= 0; });
    if (static_cast<std::size_t>(pieceUses) != 2 * k)
        refuse("A rejoined seam's pieces are not each used twice by one loop");

    const auto runStart = std::find_if(uses.begin(), uses.end(), [&](const SourceUse& use) {
        return use.edge == rejoin.pieces.front() && use.startVertex == rejoin.start;
    });
    if (runStart == uses.end()) refuse("A rejoined seam's run has no start");
    const std::size_t first = static_cast<std::size_t>(runStart - uses.begin());

    RejoinedLoop result;
    const std::size_t junctions = k - 1;
    std::vector<std::vector<EdgeUseId>> forwardHoles(junctions);
    std::vector<std::vector<EdgeUseId>> backwardHoles(junctions);
    auto copied = [&](const SourceUse& use) -> const EdgeUseId* {
        const auto found = copiedUses.find(use.id);
        return found == copiedUses.end() ? nullptr : &found->second;
    };

    std::size_t i = 0;
    while (i < n) {
        const SourceUse& opening = uses[(first + i) % n];
        ++i;
        if (pieceIndex(rejoin, opening.edge) < 0) {
            if (const EdgeUseId* use = copied(opening)) result.mainList.push_back(*use);
            continue;
        }
        const bool forward = opening.edge == rejoin.pieces.front() && opening.startVertex == rejoin.start;
        const bool backward = opening.edge == rejoin.pieces.back() && opening.startVertex == rejoin.end;
        if (!forward && !backward) refuse("A rejoined seam's run starts inside it");
        result.mainList.push_back(addSeamUse(rejoinIndex, forward));

        std::size_t met = 1;
        while (met < k) {
            if (i >= n) refuse("A rejoined seam's run does not end");
            const SourceUse& use = uses[(first + i) % n];
            ++i;
            if (pieceIndex(rejoin, use.edge) >= 0) {
                const EdgeId& expected = forward ? rejoin.pieces[met] : rejoin.pieces[k - 1 - met];
                if (use.edge != expected) refuse("A rejoined seam's pieces are out of order");
                ++met;
                continue;
            }
            const EdgeUseId* hole = copied(use);
            if (hole == nullptr) refuse("A rejoined seam's hole edge was left out");
            if (forward) {
                forwardHoles[met - 1].push_back(*hole);
            } else {
                backwardHoles[k - 1 - met].push_back(*hole);
            }
        }
    }

    for (std::size_t j = 0; j < junctions; ++j) {
        if (forwardHoles[j].empty() || backwardHoles[j].empty()) refuse("A rejoined seam's hole lies on one side only");
        std::vector<EdgeUseId> extra = std::move(forwardHoles[j]);
        extra.insert(extra.end(), backwardHoles[j].begin(), backwardHoles[j].end());
        result.extraLoops.push_back(std::move(extra));
    }
    return result;
}

}  // namespace morvi::topology
