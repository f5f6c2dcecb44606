#pragma once

// Which features each feature of a state depends on, which depend on it, and
// an order in which every feature follows its dependencies. Built as a value
// by the feature refresh services, then shared by pointer to const between
// the states whose graphs are equal.

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

class FeatureDependencyGraph {
public:
    FeatureDependencyGraph();
    FeatureDependencyGraph(const FeatureDependencyGraph&);
    // Takes over both maps and the order; the source is left empty and usable.
    FeatureDependencyGraph(FeatureDependencyGraph&& other) noexcept;
    FeatureDependencyGraph& operator=(const FeatureDependencyGraph&);
    FeatureDependencyGraph& operator=(FeatureDependencyGraph&& other) noexcept;
    ~FeatureDependencyGraph();

    std::map<FeatureId, std::vector<FeatureId>> dependencies;
    std::map<FeatureId, std::vector<FeatureId>> dependents;
    std::vector<FeatureId> order;

    // The recorded list; empty when the feature has none.
    [[nodiscard]] const std::vector<FeatureId>& dependenciesOf(const FeatureId& feature) const;
    [[nodiscard]] const std::vector<FeatureId>& dependentsOf(const FeatureId& feature) const;

    // The given features and everything that depends on them, directly or not,
    // in the graph's order, each once; identities not in the order are
    // ignored. Throws std::out_of_range when a dependent is missing from the
    // order (an inconsistent graph).
    [[nodiscard]] std::vector<FeatureId> affectedFeatures(std::span<const FeatureId> features) const;

    // The three members, exactly: the same dependency lists in the same order.
    friend bool operator==(const FeatureDependencyGraph&, const FeatureDependencyGraph&);
};

// Moves the graph into one shared allocation; the argument is left empty.
[[nodiscard]] std::shared_ptr<const FeatureDependencyGraph> makeSharedDependencyGraph(FeatureDependencyGraph&& graph);

}  // namespace morvi::document
