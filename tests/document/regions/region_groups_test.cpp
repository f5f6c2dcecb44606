#include "document/regions/region_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "document/regions/region_arrangement.h"
#include "document/regions/region_curve_geometry.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/profile_sketches.h"

namespace morvi::document {
namespace region_groups_test {

using testing::circleCurve;
using testing::curveId;
using testing::failureText;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
using Indexes = std::vector<std::uint64_t>;
using std::numbers::pi;
constexpr double kTolerance = 1e-6;

SketchRegionResult regionsOf(std::vector<SketchEntity> entities) {
    return sketchRegions(planarSketch(std::move(entities)), kTolerance);
}

// Three unit squares in a row, drawn as a 3 x 1 rectangle with two
// dividers: regions left, middle and right by their centres.
SketchRegionResult threeSquares() {
    std::vector<SketchEntity> entities = polygonCurves(1, {{0, 0}, {3, 0}, {3, 1}, {0, 1}});
    entities.push_back(lineCurve(5, 1, 0, 1, 1));
    entities.push_back(lineCurve(6, 2, 0, 2, 1));
    return regionsOf(entities);
}

std::uint64_t regionAround(const SketchRegionResult& result, double x, double y) {
    for (std::size_t r = 0; r < result.regions.size(); ++r) {
        const SketchRegion& region = result.regions[r];
        bool inHole = false;
        for (const SketchRegionLoop& hole : region.holes)
            inHole = inHole || regionPolygonContains({x, y}, hole.polygon);
        if (regionPolygonContains({x, y}, region.outer.polygon) && !inHole) return r;
    }
    ADD_FAILURE() << "no region at " << x << "," << y;
    return 0;
}

std::set<SketchEntityId> entitiesOf(const SketchRegionResult& result, const SketchRegionLoop& loop) {
    std::set<SketchEntityId> entities;
    for (const SketchRegionUse& use : loop.uses) entities.insert(result.pieces.at(use.piece).entity);
    return entities;
}

TEST(SketchRegionGroups, NeighboursJoinAndTheirSharedPieceGoes) {
    const SketchRegionResult result = threeSquares();
    ASSERT_EQ(result.regions.size(), 3u);
    const std::uint64_t left = regionAround(result, 0.5, 0.5);
    const std::uint64_t middle = regionAround(result, 1.5, 0.5);
    const std::uint64_t right = regionAround(result, 2.5, 0.5);

    const std::vector<SketchRegionGroup> pair = sketchRegionGroups(result, {middle, left});
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0].regionIndexes, (Indexes{std::min(left, middle), std::max(left, middle)}));
    EXPECT_DOUBLE_EQ(pair[0].outer.area, 2.0);
    EXPECT_DOUBLE_EQ(pair[0].area, 2.0);
    EXPECT_TRUE(pair[0].holes.empty());
    // Two stretches each of the bottom and the top, the right divider and
    // the left side.
    EXPECT_EQ(pair[0].outer.uses.size(), 6u);
    EXPECT_EQ(entitiesOf(result, pair[0].outer).count(curveId(5)), 0u);
    EXPECT_EQ(entitiesOf(result, pair[0].outer).count(curveId(6)), 1u);

    // Left and right without the middle meet nowhere: two groups, each in
    // the byte order of its key.
    const std::vector<SketchRegionGroup> apart = sketchRegionGroups(result, {right, left});
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_LT(result.regions[apart[0].regionIndexes[0]].key, result.regions[apart[1].regionIndexes[0]].key);

    const std::vector<SketchRegionGroup> all = sketchRegionGroups(result, {2, 0, 1});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_DOUBLE_EQ(all[0].area, 3.0);
    EXPECT_EQ(all[0].outer.uses.size(), 8u);
}

TEST(SketchRegionGroups, SelectionOrderRepeatsAndStrayIndexesDoNotMatter) {
    const SketchRegionResult result = threeSquares();
    const std::vector<SketchRegionGroup> plain = sketchRegionGroups(result, {0, 2});
    EXPECT_EQ(sketchRegionGroups(result, {2, 0, 2, 0, 3, 99}), plain);
    EXPECT_TRUE(sketchRegionGroups(result, {3}).empty());
    EXPECT_TRUE(sketchRegionGroups(result, {}).empty());
}

TEST(SketchRegionGroups, RingAloneKeepsItsHoleAndWithTheDiscLosesIt) {
    std::vector<SketchEntity> entities = polygonCurves(1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    entities.push_back(circleCurve(5, 2, 2, 1));
    const SketchRegionResult result = regionsOf(entities);
    ASSERT_EQ(result.regions.size(), 2u);
    const std::vector<SketchRegionGroup> ring = sketchRegionGroups(result, {0});
    ASSERT_EQ(ring.size(), 1u);
    ASSERT_EQ(ring[0].holes.size(), 1u);
    EXPECT_NEAR(ring[0].area, 16 - pi, 1e-9);
    EXPECT_EQ(entitiesOf(result, ring[0].holes[0]), (std::set<SketchEntityId>{curveId(5)}));

    const std::vector<SketchRegionGroup> both = sketchRegionGroups(result, {1, 0});
    ASSERT_EQ(both.size(), 1u);
    EXPECT_TRUE(both[0].holes.empty());
    EXPECT_DOUBLE_EQ(both[0].area, 16.0);
    EXPECT_EQ(entitiesOf(result, both[0].outer),
              (std::set<SketchEntityId>{curveId(1), curveId(2), curveId(3), curveId(4)}));
}

TEST(SketchRegionGroups, SpatialRegionsStayAlone) {
    SketchRegionResult spatial;
    spatial.spatial = true;
    for (const char* key : {"chain-v1/9:1/5:2", "chain-v1/9:1/5:1"}) {
        SketchRegion region;
        region.key = key;
        region.outer.area = 3.0;
        region.area = 3.0;
        spatial.regions.push_back(region);
    }
    const std::vector<SketchRegionGroup> groups = sketchRegionGroups(spatial, {0, 1});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].regionIndexes, (Indexes{1}));
    EXPECT_EQ(groups[1].regionIndexes, (Indexes{0}));
    EXPECT_DOUBLE_EQ(groups[0].area, 3.0);
}

TEST(SketchRegionGroups, BoundariesThatDoNotMakeOneOuterLoopAreRefused) {
    const SketchRegionResult two = regionsOf({circleCurve(1, 0, 0, 1), circleCurve(2, 5, 0, 1)});
    ASSERT_EQ(two.regions.size(), 2u);

    // A crafted region whose "hole" runs counter-clockwise as well.
    SketchRegionResult doubled = two;
    SketchRegion both = doubled.regions[0];
    both.holes = {doubled.regions[1].outer};
    doubled.regions.push_back(both);
    EXPECT_EQ(failureText([&] { (void)sketchRegionGroups(doubled, {2}); }),
              "fill_loop_invalid: the joined regions have more than one outer boundary");

    // A region run clockwise has no outer boundary.
    SketchRegionResult backwards = two;
    backwards.regions[0].outer.uses[0].forward = false;
    EXPECT_EQ(failureText([&] { (void)sketchRegionGroups(backwards, {0}); }),
              "fill_loop_invalid: the joined regions have no outer boundary");

    // A ring that lost its half-edges cannot be walked.
    SketchRegionResult ringless = two;
    for (std::vector<std::uint64_t>& ring : ringless.vertexRings) ring.clear();
    EXPECT_EQ(failureText([&] { (void)sketchRegionGroups(ringless, {1}); }),
              "fill_loop_invalid: the joined regions' boundary does not close");
}

}  // namespace region_groups_test
}  // namespace morvi::document
