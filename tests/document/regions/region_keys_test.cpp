#include "document/regions/region_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "document/regions/region_arrangement.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/profile_sketches.h"

namespace morvi::document {
namespace region_keys_test {

using testing::circleCurve;
using testing::curveId;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
constexpr double kTolerance = 1e-6;

SketchRegionResult regionsOf(std::vector<SketchEntity> entities) {
    return sketchRegions(planarSketch(std::move(entities)), kTolerance);
}

// Region keys by the region's area rounded to a thousandth (the tests keep
// areas apart), so that two arrangements can be compared region by region.
std::map<long long, std::string> keysByArea(const SketchRegionResult& result) {
    std::map<long long, std::string> keys;
    for (const SketchRegion& region : result.regions) keys[std::llround(region.area * 1000)] = region.key;
    return keys;
}

std::set<std::string> keySet(const SketchRegionResult& result) {
    std::set<std::string> keys;
    for (const SketchRegion& region : result.regions) keys.insert(region.key);
    return keys;
}

TEST(RegionKeys, DigestOfKnownTexts) {
    EXPECT_EQ(regionKeyDigest("abc"), "e71fa2190541574bef3e541585dce052");
    EXPECT_EQ(regionKeyDigest(""), "cbf29ce4842223259e3779b97f4a7c15");
    // Every byte counts, high bytes as unsigned.
    EXPECT_NE(regionKeyDigest("ab\xff"), regionKeyDigest("ab\x7f"));
}

TEST(RegionKeys, OneCircleInSketchOneTwo) {
    SketchFeature sketch = planarSketch({SketchCircleEntity{SketchEntityId(7, 3), {4, -1}, 2.5, false}});
    sketch.identifiers = EntityId(1, 2);
    const SketchRegionResult result = sketchRegions(sketch, kTolerance);
    ASSERT_EQ(result.pieces.size(), 1u);
    const std::string reference = "7:3(7:3.e+7:3.s>7:3.e+7:3.s)";
    EXPECT_EQ(result.pieces[0].reference, reference);
    ASSERT_EQ(result.regions.size(), 1u);
    EXPECT_EQ(result.regions[0].key, "region-v1/1:2/" + regionKeyDigest(reference + ";"));
}

TEST(RegionKeys, PieceReferencesNameHowCurvesMeet) {
    // A rectangle with a bridge: the bridge's ends are interior split points
    // of the bottom and the top.
    std::vector<SketchEntity> bridged = polygonCurves(1, {{0, 0}, {4, 0}, {4, 2}, {0, 2}});
    bridged.push_back(lineCurve(5, 1, 0, 1, 2));
    const SketchRegionResult result = regionsOf(bridged);
    std::set<std::string> references;
    for (const SketchRegionPiece& piece : result.pieces) references.insert(piece.reference);
    EXPECT_EQ(references, (std::set<std::string>{"5:1(5:1.s+5:4.e>5:1.i+5:5.s)", "5:1(5:1.i+5:5.s>5:1.e+5:2.s)",
                                                 "5:2(5:1.e+5:2.s>5:2.e+5:3.s)", "5:3(5:2.e+5:3.s>5:3.i+5:5.e)",
                                                 "5:3(5:3.i+5:5.e>5:3.e+5:4.s)", "5:4(5:3.e+5:4.s>5:1.s+5:4.e)",
                                                 "5:5(5:1.i+5:5.s>5:3.i+5:5.e)"}));

    // The two crossings of two circles, each marked by a sketch point, hold
    // the same records; the turn from one circle to the other tells them
    // apart. The circles' two pieces each run between the same vertices in
    // opposite directions.
    const double h = std::sqrt(3.0) / 2;
    const SketchRegionResult circles =
        regionsOf({circleCurve(1, 0, 0, 1), circleCurve(2, 1, 0, 1), SketchPointEntity{curveId(3), {0.5, h}, false},
                   SketchPointEntity{curveId(4), {0.5, -h}, false}});
    ASSERT_EQ(circles.pieces.size(), 4u);
    std::set<std::string> circleReferences;
    for (const SketchRegionPiece& piece : circles.pieces) circleReferences.insert(piece.reference);
    EXPECT_EQ(circleReferences,
              (std::set<std::string>{"5:1(5:1.i+5:2.i/+>5:1.i+5:2.i/-)", "5:1(5:1.i+5:2.i/->5:1.i+5:2.i/+)",
                                     "5:2(5:1.i+5:2.i/+>5:1.i+5:2.i/-)", "5:2(5:1.i+5:2.i/->5:1.i+5:2.i/+)"}));
}

TEST(RegionKeys, AlikeVerticesAreRankedAlongTheirCurve) {
    // A cubic crossing a line three times: the first and the third crossing
    // hold the same records and turn the same way, so their rank along the
    // spline (the lowest open curve there) tells them apart.
    const SketchRegionResult result =
        regionsOf({testing::splineCurve(1, {{0, -1}, {1, 3}, {2, -3}, {3, 1}}), lineCurve(2, -1, 0, 4, 0)});
    std::set<std::string> references;
    for (const SketchRegionPiece& piece : result.pieces) references.insert(piece.reference);
    EXPECT_EQ(references,
              (std::set<std::string>{"5:1(5:1.i+5:2.i/-#1>5:1.i+5:2.i/+)", "5:1(5:1.i+5:2.i/+>5:1.i+5:2.i/-#2)",
                                     "5:2(5:1.i+5:2.i/-#1>5:1.i+5:2.i/+)", "5:2(5:1.i+5:2.i/+>5:1.i+5:2.i/-#2)"}));
    EXPECT_EQ(result.crossings.size(), 3u);
}

TEST(RegionKeys, KeysSurviveGeometryEditsAndFollowIdentities) {
    // A rectangle split by a bridge; moving the bridge and the corners keeps
    // every key on the same side.
    const auto bridged = [](double x, double width, double height) {
        std::vector<SketchEntity> entities = polygonCurves(1, {{0, 0}, {width, 0}, {width, height}, {0, height}});
        entities.push_back(lineCurve(5, x, 0, x, height));
        return regionsOf(entities);
    };
    const SketchRegionResult before = bridged(1, 4, 2);
    const SketchRegionResult after = bridged(4, 5, 3);
    ASSERT_EQ(before.regions.size(), 2u);
    ASSERT_EQ(after.regions.size(), 2u);
    // Left of the bridge: 2 before, 12 after; right: 6 before, 3 after.
    EXPECT_EQ(keysByArea(before).at(2000), keysByArea(after).at(12000));
    EXPECT_EQ(keysByArea(before).at(6000), keysByArea(after).at(3000));

    // A ring and its disc: a new radius keeps both keys; a new outer circle
    // entity changes the ring's key and leaves the disc's.
    const auto ring = [](std::uint64_t outerId, double r) {
        return regionsOf({circleCurve(outerId, 0, 0, 3), circleCurve(2, 0.5, 0, r)});
    };
    const SketchRegionResult original = ring(1, 1);
    ASSERT_EQ(original.regions.size(), 2u);
    EXPECT_NE(original.regions[0].key, original.regions[1].key);
    EXPECT_EQ(keySet(ring(1, 1.5)), keySet(original));
    const SketchRegionResult replaced = ring(9, 1);
    ASSERT_EQ(replaced.regions.size(), 2u);
    EXPECT_NE(replaced.regions[0].key, original.regions[0].key);
    EXPECT_EQ(replaced.regions[1].key, original.regions[1].key);

    // Two crossing circles with a point on each crossing: moving and
    // resizing them keeps the two crescents' and the lens's keys.
    const auto lens = [](double x, double r1, double r2) {
        const double d = x;
        const double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
        const double h = std::sqrt(r1 * r1 - a * a);
        return regionsOf({circleCurve(1, 0, 0, r1), circleCurve(2, d, 0, r2),
                          SketchPointEntity{curveId(3), {a, h}, false}, SketchPointEntity{curveId(4), {a, -h}, false}});
    };
    const SketchRegionResult narrow = lens(1.0, 1.0, 1.0);
    const SketchRegionResult wide = lens(1.5, 1.2, 2.0);
    ASSERT_EQ(narrow.regions.size(), 3u);
    EXPECT_EQ(keySet(wide), keySet(narrow));

    // Another sketch identity changes every key.
    SketchFeature other = planarSketch({circleCurve(1, 0, 0, 3)});
    other.identifiers = EntityId(9, 2);
    EXPECT_NE(sketchRegions(other, kTolerance).regions.at(0).key,
              regionsOf({circleCurve(1, 0, 0, 3)}).regions.at(0).key);
}

TEST(RegionKeys, GroupEqualKeys) {
    EXPECT_EQ(groupEqualKeys({"b", "a", "b", "c", "a", "b"}),
              (std::vector<std::vector<std::size_t>>{{1, 4}, {0, 2, 5}}));
    EXPECT_TRUE(groupEqualKeys({"x", "y"}).empty());
}

}  // namespace region_keys_test
}  // namespace morvi::document
