#include "document/profiles/endpoint_graph.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "document/sketch/sketch_feature.h"

namespace morvi::document {

namespace {

constexpr double kEndpointSnapFactor = 10.0;

double pointDistance(const geometry::Point3& a, const geometry::Point3& b) { return (a - b).length(); }

// One curve end: the curve's index and whether it is the start.
struct GraphCurveEnd {
    std::size_t curve = 0;
    bool start = true;
};

class EndpointMerger {
public:
    EndpointMerger(const std::vector<SketchChainCurve>& curves, EndpointGraph& graph)
        : curves_(curves), graph_(graph) {}

    std::optional<std::size_t> curveOf(const SketchEntityId& entity) const {
        for (std::size_t i = 0; i < curves_.size(); ++i)
            if (curves_[i].entity == entity) return i;
        return std::nullopt;
    }

    void addEnd(const SketchEntityId& entity, bool start) {
        if (const std::optional<std::size_t> curve = curveOf(entity)) group_.push_back({*curve, start});
    }

    void mergeGroup() {
        std::vector<std::uint64_t> collected;
        for (const GraphCurveEnd& end : group_) {
            const auto& nodes = graph_.curveNodes[end.curve];
            collected.push_back(end.start ? nodes.first : nodes.second);
        }
        group_.clear();
        if (collected.size() < 2) return;
        const std::uint64_t target = *std::min_element(collected.begin(), collected.end());
        for (auto& [startNode, endNode] : graph_.curveNodes) {
            if (std::find(collected.begin(), collected.end(), startNode) != collected.end()) startNode = target;
            if (std::find(collected.begin(), collected.end(), endNode) != collected.end()) endNode = target;
        }
    }

private:
    const std::vector<SketchChainCurve>& curves_;
    EndpointGraph& graph_;
    std::vector<GraphCurveEnd> group_;
};

double curveExtent(const std::vector<SketchChainCurve>& curves) {
    double extent = 0.0;
    for (const SketchChainCurve& q : curves)
        for (const SketchChainCurve& r : curves)
            extent = std::max({extent, pointDistance(q.start, r.end), pointDistance(q.start, r.start)});
    return extent;
}

std::uint64_t nodeFor(EndpointGraph& graph, const geometry::Point3& point) {
    for (std::size_t i = 0; i < graph.nodes.size(); ++i)
        if (pointDistance(graph.nodes[i], point) <= graph.mergeDistance) return i;
    graph.nodes.push_back(point);
    return graph.nodes.size() - 1;
}

std::vector<std::uint64_t> stretchedNodesOf(const std::vector<SketchChainCurve>& curves, const EndpointGraph& graph) {
    std::vector<std::vector<geometry::Point3>> ends(graph.nodes.size());
    for (std::size_t c = 0; c < curves.size(); ++c) {
        ends[graph.curveNodes[c].first].push_back(curves[c].start);
        ends[graph.curveNodes[c].second].push_back(curves[c].end);
    }
    const double limit = endpointSnapLimit(graph.mergeDistance);
    std::vector<std::uint64_t> stretched;
    for (std::size_t node = 0; node < ends.size(); ++node) {
        const std::vector<geometry::Point3>& at = ends[node];
        bool apart = false;
        for (std::size_t i = 0; i < at.size() && !apart; ++i)
            for (std::size_t j = i + 1; j < at.size() && !apart; ++j) apart = !(pointDistance(at[i], at[j]) <= limit);
        if (apart) stretched.push_back(node);
    }
    return stretched;
}

}  // namespace

double endpointSnapLimit(double mergeDistance) noexcept { return kEndpointSnapFactor * mergeDistance; }

EndpointGraph buildEndpointGraph(const SketchFeature& sketch, const std::vector<SketchChainCurve>& curves,
                                 double tolerance) {
    EndpointGraph graph;
    graph.mergeDistance = std::max(1e-9 * curveExtent(curves), tolerance);
    for (const SketchChainCurve& curve : curves) {
        const std::uint64_t start = nodeFor(graph, curve.start);
        const std::uint64_t end = nodeFor(graph, curve.end);
        graph.curveNodes.emplace_back(start, end);
    }

    EndpointMerger merger(curves, graph);
    for (const JoinedEndpointGroup& group : sketch.joinedEndpoints) {
        for (const SketchEndpointReference& member : group) merger.addEnd(member.entity, member.end == 1);
        merger.mergeGroup();
    }
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        const auto* relation = std::get_if<SketchConstraint>(&entry);
        if (relation == nullptr || relation->kind != SketchConstraintKind::coincident) continue;
        for (const SketchSelectionReference& member : relation->members) {
            if (member.part == SketchReferencePart::start || member.part == SketchReferencePart::end)
                merger.addEnd(member.entity, member.part == SketchReferencePart::start);
        }
        merger.mergeGroup();
    }
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        const auto* coincidence = std::get_if<SketchCoincidence>(&entry);
        if (coincidence == nullptr || coincidence->target.kind != 1) continue;
        const SketchEntityId targetEntity = retagged<geometry::SketchEntityIdTag>(coincidence->target.entity);
        const std::optional<std::size_t> subject = merger.curveOf(coincidence->subject.entity);
        const std::optional<std::size_t> target = merger.curveOf(targetEntity);
        if (!subject || !target) continue;
        const bool subjectStart = coincidence->subject.end == 1;
        const geometry::Point3& point = subjectStart ? curves[*subject].start : curves[*subject].end;
        const bool targetStart =
            pointDistance(curves[*target].start, point) <= pointDistance(curves[*target].end, point);
        merger.addEnd(coincidence->subject.entity, subjectStart);
        merger.addEnd(targetEntity, targetStart);
        merger.mergeGroup();
    }
    graph.stretchedNodes = stretchedNodesOf(curves, graph);
    return graph;
}

}  // namespace morvi::document
