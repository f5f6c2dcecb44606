#include "document/state/feature_dependency_graph.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/document/fixtures/id_printer.h"

namespace morvi::document {
namespace {

const FeatureId f1(5, 1), f2(5, 2), f3(5, 3), f4(5, 4), f5(5, 5);

// f1 <- f2 <- f4, f1 <- f3, f5 alone; listed in the order f1 f3 f2 f5 f4.
FeatureDependencyGraph diamond() {
    FeatureDependencyGraph graph;
    graph.dependencies = {{f1, {}}, {f2, {f1}}, {f3, {f1}}, {f4, {f2}}, {f5, {}}};
    graph.dependents = {{f1, {f2, f3}}, {f2, {f4}}, {f3, {}}, {f4, {}}, {f5, {}}};
    graph.order = {f1, f3, f2, f5, f4};
    return graph;
}

TEST(FeatureDependencyGraphTest, AffectedFeaturesFollowDependentsInGraphOrder) {
    const FeatureDependencyGraph graph = diamond();
    EXPECT_EQ(graph.affectedFeatures(std::vector<FeatureId>{f2}), (std::vector<FeatureId>{f2, f4}));
    EXPECT_EQ(graph.affectedFeatures(std::vector<FeatureId>{f4, f1, f4}), (std::vector<FeatureId>{f1, f3, f2, f4}));
    EXPECT_EQ(graph.affectedFeatures(std::vector<FeatureId>{FeatureId(5, 99), f5}), std::vector<FeatureId>{f5});
    EXPECT_TRUE(graph.affectedFeatures({}).empty());

    FeatureDependencyGraph broken = diamond();
    broken.order = {f1, f3, f5, f4};  // f2 depends on f1 but is not ordered
    EXPECT_THROW((void)broken.affectedFeatures(std::vector<FeatureId>{f1}), std::out_of_range);
}

TEST(FeatureDependencyGraphTest, ListsOfUnknownFeaturesAreEmpty) {
    const FeatureDependencyGraph graph = diamond();
    EXPECT_EQ(graph.dependenciesOf(f4), std::vector<FeatureId>{f2});
    EXPECT_EQ(graph.dependentsOf(f1), (std::vector<FeatureId>{f2, f3}));
    EXPECT_TRUE(graph.dependenciesOf(FeatureId(5, 99)).empty());
    EXPECT_TRUE(graph.dependentsOf(FeatureId()).empty());
}

TEST(FeatureDependencyGraphTest, MovingLeavesTheSourceEmptyAndUsable) {
    FeatureDependencyGraph source = diamond();
    const auto shared = makeSharedDependencyGraph(std::move(source));
    EXPECT_EQ(*shared, diamond());
    EXPECT_TRUE(source.dependencies.empty());
    EXPECT_TRUE(source.dependents.empty());
    EXPECT_TRUE(source.order.empty());
    source.order.push_back(f1);  // still usable
    EXPECT_EQ(source.affectedFeatures(std::vector<FeatureId>{f1}), std::vector<FeatureId>{f1});

    FeatureDependencyGraph target;
    FeatureDependencyGraph other = diamond();
    target = std::move(other);
    EXPECT_EQ(target, diamond());
    EXPECT_TRUE(other.order.empty() && other.dependencies.empty() && other.dependents.empty());
}

}  // namespace
}  // namespace morvi::document
