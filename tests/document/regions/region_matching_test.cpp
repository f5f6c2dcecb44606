#include "document/regions/region_matching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "document/profiles/sketch_chains.h"
#include "document/regions/region_arrangement.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/profile_sketches.h"

namespace morvi::document {
namespace region_matching_test {

using geometry::ParameterPoint2;
using testing::arcCurve;
using testing::circleCurve;
using testing::curveId;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
using Keys = std::vector<std::string>;
using std::numbers::pi;
constexpr double kTolerance = 1e-6;

// A square with a circle inside: the ring (index 0) and the disc (1).
SketchFeature squareAroundCircle() {
    std::vector<SketchEntity> entities = polygonCurves(1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    entities.push_back(circleCurve(5, 2, 2, 1));
    return planarSketch(entities);
}

std::string chainKeyHolding(const SketchFeature& sketch, const SketchEntityId& entity) {
    for (const SketchChain& chain : classifySketchChains(sketch, kTolerance).chains)
        for (const SketchChainMember& member : chain.members)
            if (member.entity == entity) return chain.reference;
    ADD_FAILURE() << "no chain holds the entity";
    return {};
}

TEST(RegionKeyMatch, SortedFoundAndMissing) {
    const SketchRegionResult result = sketchRegions(squareAroundCircle(), kTolerance);
    ASSERT_EQ(result.regions.size(), 2u);
    const std::string& a = std::min(result.regions[0].key, result.regions[1].key);
    const std::string& b = std::max(result.regions[0].key, result.regions[1].key);
    const std::uint64_t aIndex = result.regions[0].key == a ? 0 : 1;
    const RegionKeyMatch match = matchRegionKeys(result, {b, a, b, "region-v1/9:1/zz"});
    EXPECT_EQ(match.indexes, (std::vector<std::uint64_t>{aIndex, 1 - aIndex}));
    EXPECT_EQ(match.missing, (Keys{"region-v1/9:1/zz"}));
    EXPECT_EQ(matchRegionKeys(result, {}), RegionKeyMatch{});
}

TEST(RegionContainingPoint, HolesExcludeAndShortPolygonsHoldNothing) {
    SketchRegionResult result = sketchRegions(squareAroundCircle(), kTolerance);
    EXPECT_EQ(regionContainingPoint(result, {0.5, 0.5}), std::optional<std::uint64_t>(0));
    EXPECT_EQ(regionContainingPoint(result, {2.2, 1.9}), std::optional<std::uint64_t>(1));
    EXPECT_EQ(regionContainingPoint(result, {5, 2}), std::nullopt);
    // A hole of two points holds nothing, so the ring takes the disc's middle.
    std::vector<ParameterPoint2>& hole = result.regions[0].holes[0].polygon;
    hole.erase(hole.begin() + 2, hole.end());
    EXPECT_EQ(regionContainingPoint(result, {2, 2}), std::optional<std::uint64_t>(0));
    std::vector<ParameterPoint2>& outer = result.regions[0].outer.polygon;
    outer.erase(outer.begin() + 2, outer.end());
    EXPECT_EQ(regionContainingPoint(result, {0.5, 0.5}), std::nullopt);
}

TEST(RegionSamplePoints, PointsLieInsideTheRegion) {
    const SketchRegionResult result = sketchRegions(squareAroundCircle(), kTolerance);
    const std::vector<ParameterPoint2> ring = regionSamplePoints(result.regions[0]);
    // Five scan lines; the three middle ones pass the hole and give two
    // stretches each.
    EXPECT_EQ(ring.size(), 3u * (2 + 2 * 3));
    for (const ParameterPoint2& p : ring) {
        EXPECT_GT(std::hypot(p.u - 2, p.v - 2), 1.0);
        EXPECT_TRUE(p.u > 0 && p.u < 4 && p.v > 0 && p.v < 4);
    }
    const std::vector<ParameterPoint2> disc = regionSamplePoints(result.regions[1]);
    EXPECT_EQ(disc.size(), 15u);
    for (const ParameterPoint2& p : disc) EXPECT_LT(std::hypot(p.u - 2, p.v - 2), 1.0);
    // The first scan line is just above the middle: its middle point.
    EXPECT_NEAR(disc[1].u, 2.0, 1e-3);

    SketchRegion flat;
    flat.outer.polygon = {{0, 1}, {3, 1}, {5, 1}};
    EXPECT_TRUE(regionSamplePoints(flat).empty());
    SketchRegion sliver;
    sliver.outer.polygon = {{1, 0}, {1 + 1e-12, 0}, {1 + 1e-12, 4}, {1, 4}};
    EXPECT_TRUE(regionSamplePoints(sliver).empty());
}

TEST(RegionKeysOfChain, AClosedChainTakesTheRegionsInsideIt) {
    const SketchFeature sketch = planarSketch({circleCurve(1, 0, 0, 3), circleCurve(2, 0.5, 0, 1)});
    const SketchRegionResult result = sketchRegions(sketch, kTolerance);
    ASSERT_EQ(result.regions.size(), 2u);
    const Keys keys = regionKeysOfChain(sketch, result, chainKeyHolding(sketch, curveId(1)), kTolerance);
    EXPECT_EQ(keys, sortedUniqueKeys({result.regions[0].key, result.regions[1].key}));
    // The inner circle alone bounds the disc.
    EXPECT_EQ(regionKeysOfChain(sketch, result, chainKeyHolding(sketch, curveId(2)), kTolerance),
              (Keys{result.regions[1].key}));
}

TEST(RegionKeysOfChain, ChainsThatBoundNoSingleSetGiveNothing) {
    // An open chain.
    const SketchFeature open = planarSketch({arcCurve(1, 0, 0, 1, 0, 3)});
    EXPECT_TRUE(regionKeysOfChain(open, sketchRegions(open, kTolerance), chainKeyHolding(open, curveId(1)), kTolerance)
                    .empty());

    // A circle split by a chord ending on it: no region runs along the
    // circle alone.
    const SketchFeature split = planarSketch({circleCurve(1, 0, 0, 1), lineCurve(2, -1, 0, 1, 0)});
    const SketchRegionResult halves = sketchRegions(split, kTolerance);
    ASSERT_EQ(halves.regions.size(), 2u);
    EXPECT_TRUE(regionKeysOfChain(split, halves, sketchChainKey(split, {curveId(1)}), kTolerance).empty());

    // Unknown keys and a key of another sketch.
    const SketchFeature ring = squareAroundCircle();
    const SketchRegionResult ringRegions = sketchRegions(ring, kTolerance);
    EXPECT_TRUE(regionKeysOfChain(ring, ringRegions, "chain-v1/9:1/5:77", kTolerance).empty());
    EXPECT_TRUE(regionKeysOfChain(ring, ringRegions, "not a key", kTolerance).empty());
    // The square's chain bounds the ring with the disc inside: one group
    // without holes.
    EXPECT_EQ(regionKeysOfChain(ring, ringRegions, chainKeyHolding(ring, curveId(1)), kTolerance),
              sortedUniqueKeys({ringRegions.regions[0].key, ringRegions.regions[1].key}));
}

TEST(RegionKeysOfChain, SpatialResultsMatchByChainReference) {
    SketchRegionResult spatial;
    spatial.spatial = true;
    const SketchFeature sketch = planarSketch({circleCurve(1, 0, 0, 3)});
    const std::string key = chainKeyHolding(sketch, curveId(1));
    SketchRegion region;
    region.key = key;
    spatial.regions.push_back(region);
    EXPECT_EQ(regionKeysOfChain(sketch, spatial, key, kTolerance), (Keys{key}));
    spatial.regions[0].key = "chain-v1/9:1/5:9";
    EXPECT_TRUE(regionKeysOfChain(sketch, spatial, key, kTolerance).empty());
}

}  // namespace region_matching_test
}  // namespace morvi::document
