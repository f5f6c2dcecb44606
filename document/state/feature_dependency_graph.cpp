#include "document/state/feature_dependency_graph.h"

#include <algorithm>
#include <stdexcept>

namespace morvi::document {

namespace {

const std::vector<FeatureId>& listOf(const std::map<FeatureId, std::vector<FeatureId>>& map, const FeatureId& feature) {
    static const std::vector<FeatureId> none;
    const auto found = map.find(feature);
    return found == map.end() ? none : found->second;
}

}  // namespace

FeatureDependencyGraph::FeatureDependencyGraph() = default;
FeatureDependencyGraph::FeatureDependencyGraph(const FeatureDependencyGraph&) = default;
FeatureDependencyGraph& FeatureDependencyGraph::operator=(const FeatureDependencyGraph&) = default;
FeatureDependencyGraph::~FeatureDependencyGraph() = default;

FeatureDependencyGraph::FeatureDependencyGraph(FeatureDependencyGraph&& other) noexcept
    : dependencies(std::move(other.dependencies)),
      dependents(std::move(other.dependents)),
      order(std::move(other.order)) {
    other.dependencies.clear();
    other.dependents.clear();
    other.order.clear();
}

FeatureDependencyGraph& FeatureDependencyGraph::operator=(FeatureDependencyGraph&& other) noexcept {
    dependencies = std::move(other.dependencies);
    dependents = std::move(other.dependents);
    order = std::move(other.order);
    other.dependencies.clear();
    other.dependents.clear();
    other.order.clear();
    return *this;
}

bool operator==(const FeatureDependencyGraph& a, const FeatureDependencyGraph& b) {
    return a.dependencies == b.dependencies && a.dependents == b.dependents && a.order == b.order;
}

const std::vector<FeatureId>& FeatureDependencyGraph::dependenciesOf(const FeatureId& feature) const {
    return listOf(dependencies, feature);
}

const std::vector<FeatureId>& FeatureDependencyGraph::dependentsOf(const FeatureId& feature) const {
    return listOf(dependents, feature);
}

std::vector<FeatureId> FeatureDependencyGraph::affectedFeatures(std::span<const FeatureId> features) const {
    if (features.empty()) return {};
    std::map<FeatureId, std::size_t> position;
    for (std::size_t i = 0; i < order.size(); ++i) position.emplace(order[i], i);
    std::vector<bool> reached(order.size(), false);
    std::vector<FeatureId> pending;
    for (const FeatureId& feature : features) {
        const auto at = position.find(feature);
        if (at == position.end() || reached[at->second]) continue;
        reached[at->second] = true;
        pending.push_back(feature);
    }
    while (!pending.empty()) {
        const FeatureId feature = pending.back();
        pending.pop_back();
        for (const FeatureId& dependent : dependentsOf(feature)) {
            const auto at = position.find(dependent);
            if (at == position.end()) throw std::out_of_range("Feature dependency graph is inconsistent");
            if (reached[at->second]) continue;
            reached[at->second] = true;
            pending.push_back(dependent);
        }
    }
    std::vector<FeatureId> affected;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (reached[i]) affected.push_back(order[i]);
    }
    return affected;
}

std::shared_ptr<const FeatureDependencyGraph> makeSharedDependencyGraph(FeatureDependencyGraph&& graph) {
    return std::make_shared<const FeatureDependencyGraph>(std::move(graph));
}

}  // namespace morvi::document
