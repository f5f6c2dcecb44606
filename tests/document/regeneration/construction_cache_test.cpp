// The thread's window of eight constructions: first in, first out; entries
// whose result or operand died are pruned; keys compare operands by object.

#include "document/regeneration/construction_cache.h"

#include <gtest/gtest.h>

#include <thread>

#include "document/features/feature_record.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

ConstructionKey keyNumbered(int n, const std::shared_ptr<const topology::Brep>& operand) {
    ConstructionKey key;
    key.feature = FeatureId(7, 100 + std::uint64_t(n));
    key.extent = {0.0, 10.0};
    key.operands.push_back({topology::IdentityWords{7, 5}, topology::BodyId(7, 1), operand, {}});
    return key;
}

TEST(ConstructionCache, KeepsTheLastEightAndForgetsWhatDied) {
    clearConstructionCache();
    const auto operand = testing::boxesBrep(1);
    std::vector<std::shared_ptr<const topology::Brep>> results;
    for (int n = 0; n < 9; ++n) {
        results.push_back(testing::boxesBrep(1));
        addConstruction(keyNumbered(n, operand), {results.back(), {}, {}, {}, {}, {}});
    }
    EXPECT_EQ(constructionCacheSize(), 8u);
    EXPECT_FALSE(findConstruction(keyNumbered(0, operand)));
    for (int n = 1; n < 9; ++n) EXPECT_EQ(findConstruction(keyNumbered(n, operand))->result, results[std::size_t(n)]);

    // A released result is pruned on the next lookup and frees its place.
    results[3].reset();
    EXPECT_FALSE(findConstruction(keyNumbered(3, operand)));
    pruneConstructionCache();
    EXPECT_EQ(constructionCacheSize(), 7u);

    // The same key over another operand object of equal content misses.
    EXPECT_FALSE(findConstruction(keyNumbered(4, testing::boxesBrep(1))));
    ConstructionKey otherTolerance = keyNumbered(4, operand);
    otherTolerance.tolerance.sewing *= 2;
    EXPECT_FALSE(findConstruction(otherTolerance));

    // Entries are the thread's own.
    bool seenElsewhere = true;
    std::thread([&] { seenElsewhere = findConstruction(keyNumbered(4, operand)).has_value(); }).join();
    EXPECT_FALSE(seenElsewhere);
}

TEST(ConstructionCache, ExpiredEqualEntryIsSkippedForALaterLiveOne) {
    clearConstructionCache();
    const auto operand = testing::boxesBrep(1);
    auto dead = testing::boxesBrep(1);
    const auto live = testing::boxesBrep(1);
    addConstruction(keyNumbered(1, operand), {dead, {}, {}, {}, {}, {}});
    addConstruction(keyNumbered(1, operand), {live, {}, {}, {}, {}, {}});
    dead.reset();
    EXPECT_EQ(findConstruction(keyNumbered(1, operand))->result, live);
}

// The cache holds no B-rep alive: once a document lets go of its operands and
// results, nothing of them stays.
TEST(ConstructionCache, HoldsNoBrepAlive) {
    clearConstructionCache();
    auto operand = testing::boxesBrep(1);
    auto result = testing::boxesBrep(1);
    const std::weak_ptr<const topology::Brep> watchOperand = operand;
    const std::weak_ptr<const topology::Brep> watchResult = result;
    addConstruction(keyNumbered(1, operand), {result, {}, {}, {}, {}, {}});
    operand.reset();
    EXPECT_TRUE(watchOperand.expired());
    EXPECT_FALSE(findConstruction(keyNumbered(1, testing::boxesBrep(1))));
    pruneConstructionCache();
    EXPECT_EQ(constructionCacheSize(), 0u);
    result.reset();
    EXPECT_TRUE(watchResult.expired());
}

TEST(ConstructionCache, FindsTheRecordsOwnPreviousConstruction) {
    clearConstructionCache();
    ExtrusionFeature extrude;
    extrude.header.id = FeatureId(7, 101);
    extrude.header.setVersion({3, 20, 11});
    extrude.brep = testing::boxesBrep(1);
    ConstructionKey key = keyNumbered(1, testing::boxesBrep(1));
    key.version = {3, 20, 11};
    addConstruction(key, {extrude.brep, {}, {}, {{topology::FaceId(1, 1), {7, 5}, topology::FaceId(1, 2)}}, {}, {}});
    const auto previous = findPreviousConstruction(extrude.header.id, FeatureRecord(extrude));
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->value.faceEvidence.size(), 1u);
    extrude.brep = testing::boxesBrep(1);
    EXPECT_FALSE(findPreviousConstruction(extrude.header.id, FeatureRecord(extrude)));
}

}  // namespace
}  // namespace morvi::document
