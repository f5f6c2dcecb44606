#include "document/profiles/sketch_chains.h"

#include <algorithm>
#include <numeric>

#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/profile_model_curves.h"
#include "geometry/ids/stable_id_text.h"

namespace morvi::document {

namespace {

constexpr std::size_t kChainCurveLimit = 512;

// Which curves of a planar sketch cross themselves or others, and whether
// that answer covers every curve.
struct ChainCrossingCheck {
    std::vector<SketchEntityId> crossing;   // ascending
    std::vector<SketchEntityId> unchecked;  // ascending
    bool complete = true;
};

void collectProfileCrossings(const SketchProfileResult& profile, ChainCrossingCheck& check) {
    for (const SketchDiagnostic& diagnostic : profile.diagnostics) {
        if (diagnostic.code != "self_intersection" && diagnostic.code != "crossing_or_touching_geometry") continue;
        check.crossing.insert(check.crossing.end(), diagnostic.entities.begin(), diagnostic.entities.end());
    }
}

// The profile's crossing search, charged pair by pair against all segment
// pairs, stops at about 2,828 segments; a search that stopped has tested
// only some pairs. It is then run again charging only the pairs its sweep
// meets, with the widest limits, and a search that still stops leaves
// every set unchecked rather than clean.
ChainCrossingCheck chainCrossingCheck(const SketchFeature& sketch, double tolerance) {
    ChainCrossingCheck check;
    SketchProfileOptions options;
    options.topologyTolerance = tolerance;
    options.chargeAllSegmentPairs = true;
    SketchProfileResult profile = sketchProfile(sketch, options);
    if (!profile.stoppedBy.empty()) {
        options.chargeAllSegmentPairs = false;
        options.segmentLimit = 65536;
        options.workLimit = 16000000;
        profile = sketchProfile(sketch, options);
    }
    check.complete = profile.stoppedBy.empty();
    collectProfileCrossings(profile, check);
    check.unchecked = profile.skippedEntities;
    std::sort(check.crossing.begin(), check.crossing.end());
    return check;
}

bool containsAny(const std::vector<SketchEntityId>& sorted, const std::vector<SketchEntityId>& ids) {
    return std::any_of(ids.begin(), ids.end(), [&sorted](const SketchEntityId& id) {
        return std::binary_search(sorted.begin(), sorted.end(), id);
    });
}

class ChainWalk {
public:
    ChainWalk(const SketchChainGraph& graph, const std::vector<std::size_t>& component)
        : graph_(graph), component_(component) {}

    // The chain's members in traversal order, or none when the walk could
    // not take every curve.
    std::optional<std::vector<SketchChainMember>> members(const std::vector<std::uint64_t>& openEnds) const {
        const bool closed = openEnds.empty();
        const auto isOpenEnd = [&openEnds](std::uint64_t node) {
            return std::find(openEnds.begin(), openEnds.end(), node) != openEnds.end();
        };
        std::optional<std::size_t> start;
        for (const std::size_t c : component_) {
            const auto& [startNode, endNode] = graph_.curveNodes[c];
            if (!closed && !isOpenEnd(startNode) && !isOpenEnd(endNode)) continue;
            if (!start || graph_.curves[c].entity < graph_.curves[*start].entity) start = c;
        }
        std::uint64_t node = graph_.curveNodes[*start].first;
        if (!closed && !isOpenEnd(node)) node = graph_.curveNodes[*start].second;

        std::vector<bool> taken(graph_.curves.size(), false);
        std::vector<SketchChainMember> members;
        for (std::size_t k = 0; k < component_.size(); ++k) {
            std::optional<std::size_t> curve;
            if (k == 0) {
                curve = start;
            } else {
                const std::vector<std::size_t>& meeting = graph_.incidence[node];
                for (auto it = meeting.rbegin(); it != meeting.rend(); ++it) {
                    if (taken[*it]) continue;
                    curve = *it;
                    break;
                }
            }
            if (!curve) return std::nullopt;
            taken[*curve] = true;
            const auto& [startNode, endNode] = graph_.curveNodes[*curve];
            const bool reversed = node != startNode;
            const auto& [first, last] = graph_.domains[*curve];
            members.push_back({graph_.curves[*curve].entity, first, last, reversed});
            node = reversed ? startNode : endNode;
        }
        return members;
    }

private:
    const SketchChainGraph& graph_;
    const std::vector<std::size_t>& component_;
};

}  // namespace

std::optional<SketchChainGraph> buildSketchChainGraph(const SketchFeature& sketch, double tolerance) {
    SketchChainGraph graph;
    for (const SketchEntity& entity : sketch.entities)
        if (!isConstruction(entity) && !std::holds_alternative<SketchPointEntity>(entity))
            graph.entities.push_back(&entity);
    std::stable_sort(graph.entities.begin(), graph.entities.end(), [](const SketchEntity* a, const SketchEntity* b) {
        return sketchEntityId(*a) < sketchEntityId(*b);
    });
    if (graph.entities.size() > kChainCurveLimit) return std::nullopt;

    for (const SketchEntity* entity : graph.entities) {
        const SketchParameterRange domain = sketchEntityDomain(*entity);
        const std::vector<topology::SplineRecord> records =
            profileModelCurves(*entity, sketchEntityModelFrame(sketch, *entity), domain.start, domain.end);
        graph.curves.push_back(SketchChainCurve{sketchEntityId(*entity), records.front().controlPoints.front(),
                                                records.back().controlPoints.back()});
        graph.domains.emplace_back(domain.start, domain.end);
    }
    EndpointGraph ends = buildEndpointGraph(sketch, graph.curves, tolerance);
    graph.nodes = std::move(ends.nodes);
    graph.curveNodes = std::move(ends.curveNodes);
    graph.stretchedNodes = std::move(ends.stretchedNodes);

    graph.incidence.assign(graph.nodes.size(), {});
    for (std::size_t c = 0; c < graph.curves.size(); ++c) {
        graph.incidence[graph.curveNodes[c].first].push_back(c);
        graph.incidence[graph.curveNodes[c].second].push_back(c);
    }
    std::vector<bool> visited(graph.curves.size(), false);
    for (std::size_t first = 0; first < graph.curves.size(); ++first) {
        if (visited[first]) continue;
        std::vector<std::size_t> component{first};
        visited[first] = true;
        for (std::size_t i = 0; i < component.size(); ++i) {
            const auto [startNode, endNode] = graph.curveNodes[component[i]];
            for (const std::uint64_t node : {startNode, endNode}) {
                for (const std::size_t next : graph.incidence[node]) {
                    if (visited[next]) continue;
                    visited[next] = true;
                    component.push_back(next);
                }
            }
        }
        graph.components.push_back(std::move(component));
    }
    return graph;
}

SketchChainResult classifySketchChains(const SketchFeature& sketch, double tolerance) {
    SketchChainResult result;
    const std::optional<SketchChainGraph> graph = buildSketchChainGraph(sketch, tolerance);
    if (!graph) {
        result.diagnostics.push_back({"entity_limit", {}});
        return result;
    }
    const bool planar = !sketch.isSpatial();
    const ChainCrossingCheck crossings = planar ? chainCrossingCheck(sketch, tolerance) : ChainCrossingCheck{};

    for (const std::vector<std::size_t>& component : graph->components) {
        std::vector<SketchEntityId> identities;
        std::vector<std::uint64_t> nodes;
        for (const std::size_t c : component) {
            identities.push_back(graph->curves[c].entity);
            for (const std::uint64_t node : {graph->curveNodes[c].first, graph->curveNodes[c].second})
                if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
        }
        std::sort(identities.begin(), identities.end());
        bool branched = false;
        bool stretched = false;
        std::vector<std::uint64_t> openEnds;
        for (const std::uint64_t node : nodes) {
            const std::size_t degree = graph->incidence[node].size();
            branched = branched || degree >= 3;
            if (degree == 1) openEnds.push_back(node);
            stretched =
                stretched || std::binary_search(graph->stretchedNodes.begin(), graph->stretchedNodes.end(), node);
        }
        const bool crossing = containsAny(crossings.crossing, identities);
        const char* refusal = nullptr;
        if (branched) {
            refusal = "branched_chain";
        } else if (crossing) {
            refusal = "crossing_chain";
        } else if (stretched) {
            refusal = "joined_ends_apart";
        } else if (!crossings.complete || containsAny(crossings.unchecked, identities)) {
            refusal = "crossing_check_incomplete";
        }
        if (refusal != nullptr) {
            result.diagnostics.push_back({refusal, std::move(identities)});
            continue;
        }
        std::optional<std::vector<SketchChainMember>> members = ChainWalk(*graph, component).members(openEnds);
        if (!members) continue;
        result.chains.push_back({sketchChainKey(sketch, std::move(identities)), std::move(*members), openEnds.empty()});
    }
    std::sort(result.chains.begin(), result.chains.end(),
              [](const SketchChain& a, const SketchChain& b) { return a.reference < b.reference; });
    return result;
}

std::string sketchChainKey(const SketchFeature& sketch, std::vector<SketchEntityId> identities) {
    std::sort(identities.begin(), identities.end());
    std::string key = "chain-v1/";
    geometry::appendStableIdText(key, sketch.identifiers);
    for (const SketchEntityId& id : identities) {
        key += '/';
        geometry::appendStableIdText(key, id);
    }
    return key;
}

}  // namespace morvi::document
