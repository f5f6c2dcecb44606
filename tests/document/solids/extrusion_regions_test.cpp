#include "document/solids/extrusion_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/profiles/sketch_profile.h"
#include "document/regions/region_arrangement.h"
#include "document/regions/sketch_regions.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/extrude.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"

namespace morvi::document {
namespace extrusion_regions_test {

using std::numbers::pi;
using testing::circleCurve;
using testing::curveId;
using testing::failureText;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
using testing::splineCurve;
const geometry::GeometryTolerance kTolerance{};

// A 10 x 10 square around a circle of radius 2: a ring and a disc.
SketchFeature ringAndDisc() {
    std::vector<SketchEntity> curves = polygonCurves(1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    curves.push_back(circleCurve(5, 5, 5, 2));
    return planarSketch(curves);
}

std::vector<std::string> keysOf(const SketchFeature& sketch) {
    std::vector<std::string> keys;
    for (const SketchRegion& region : sketchRegions(sketch, kTolerance.linear).regions) keys.push_back(region.key);
    return keys;
}

ExtrusionParameters regionParameters(const SketchFeature& sketch, std::vector<std::string> keys) {
    ExtrusionParameters parameters;
    parameters.profile = {sketch.header.id, sketch.identifiers};
    parameters.regionKeys = sortedUniqueKeys(std::move(keys));
    parameters.depth = 4;
    return parameters;
}

std::shared_ptr<const topology::Brep> extrudeByRegions(const SketchFeature& sketch,
                                                       const ExtrusionParameters& parameters) {
    return extrude(sketch, parameters, kTolerance, 61, std::nullopt, true);
}

std::string regionRefusal(const SketchFeature& sketch, const ExtrusionParameters& parameters) {
    return failureText([&] { (void)extrusionRegions(sketch, parameters, kTolerance, 61, 0, 4, true); });
}

TEST(ExtrusionRegions, SelectedRegionsExtrudeOneBodyPerGroup) {
    const SketchFeature sketch = ringAndDisc();
    const std::vector<std::string> keys = keysOf(sketch);
    ASSERT_EQ(keys.size(), 2u);
    const double ringArea = 100 - 4 * pi;
    const double discArea = 4 * pi;
    // Each region alone; both together share the circle and join into one
    // group bounded by the square alone.
    for (const std::string& key : keys) {
        const auto brep = extrudeByRegions(sketch, regionParameters(sketch, {key}));
        ASSERT_EQ(brep->storage.bodies.size(), 1u);
        const double volume = topology::testing::enclosedVolume(*brep);
        EXPECT_TRUE(std::fabs(volume - 4 * ringArea) < 1e-9 || std::fabs(volume - 4 * discArea) < 1e-9) << volume;
    }
    const auto joined = extrudeByRegions(sketch, regionParameters(sketch, keys));
    ASSERT_EQ(joined->storage.bodies.size(), 1u);
    EXPECT_NEAR(topology::testing::enclosedVolume(*joined), 400, 1e-9);

    // Two squares apart: two groups, two bodies; tapered, each a frustum.
    std::vector<SketchEntity> apart = polygonCurves(1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    const std::vector<SketchEntity> second = polygonCurves(5, {{10, 0}, {14, 0}, {14, 4}, {10, 4}});
    apart.insert(apart.end(), second.begin(), second.end());
    const SketchFeature twoSquares = planarSketch(apart);
    ExtrusionParameters tapered = regionParameters(twoSquares, keysOf(twoSquares));
    tapered.taper = 5;
    const auto frustums = extrudeByRegions(twoSquares, tapered);
    ASSERT_EQ(frustums->storage.bodies.size(), 2u);
    const double k = std::tan(5 * pi / 180);
    const double frustum = (std::pow(4.0, 3) - std::pow(4 - 2 * 4 * k, 3)) / (6 * k);
    EXPECT_NEAR(topology::testing::planeAndConeVolume(*frustums), 2 * frustum, 1e-9 * frustum);
    tapered.taper = -0.0;
    EXPECT_NEAR(topology::testing::enclosedVolume(*extrudeByRegions(twoSquares, tapered)), 128, 1e-9);
    tapered.taper = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(failureText([&] { (void)extrudeByRegions(twoSquares, tapered); }),
              "extrusion_taper_invalid: the taper must be a finite non-zero angle between -89 and 89 degrees");
}

TEST(ExtrusionRegions, RegionsCutFromCurvesTakeTheirPiecesOfThem) {
    // A bridge at x = 4 splits a 10 x 6 rectangle: its sides are used in
    // parts, and both halves together run along them whole again.
    std::vector<SketchEntity> curves = polygonCurves(1, {{0, 0}, {10, 0}, {10, 6}, {0, 6}});
    curves.push_back(lineCurve(5, 4, 0, 4, 6));
    const SketchFeature sketch = planarSketch(curves);
    const SketchRegionResult regions = sketchRegions(sketch, kTolerance.linear);
    ASSERT_EQ(regions.regions.size(), 2u);
    for (const SketchRegion& region : regions.regions) {
        SCOPED_TRACE(region.name);
        const auto brep = extrudeByRegions(sketch, regionParameters(sketch, {region.key}));
        EXPECT_NEAR(topology::testing::enclosedVolume(*brep), 4 * region.area, 1e-9);
        EXPECT_TRUE(std::fabs(region.area - 24) < 1e-9 || std::fabs(region.area - 36) < 1e-9) << region.area;
    }
    const auto whole = extrudeByRegions(sketch, regionParameters(sketch, keysOf(sketch)));
    EXPECT_NEAR(topology::testing::enclosedVolume(*whole), 240, 1e-9);
    // The joined outer loop runs along each side once: four side faces.
    EXPECT_EQ(whole->storage.faces.size(), 6u);

    // The 4 x 6 half tapered: the integral of (4 - 2kt)(6 - 2kt) over 0..4.
    for (const SketchRegion& region : regions.regions) {
        if (std::fabs(region.area - 24) > 1e-9) continue;
        ExtrusionParameters tapered = regionParameters(sketch, {region.key});
        tapered.taper = 5;
        const double k = std::tan(5 * pi / 180);
        const double expected = 96 - 20 * k * 8 + 4 * k * k * 64 / 3;
        EXPECT_NEAR(topology::testing::planeAndConeVolume(*extrudeByRegions(sketch, tapered)), expected,
                    1e-9 * expected);
    }
}

TEST(ExtrusionRegions, RefusesKeyListsParametersAndSketchesItCannotTake) {
    const SketchFeature sketch = ringAndDisc();
    const std::vector<std::string> keys = keysOf(sketch);
    const std::string chooseRange = "extrusion_regions_invalid: choose one to 256 regions";
    ExtrusionParameters parameters = regionParameters(sketch, keys);
    for (const std::vector<std::string>& list :
         {std::vector<std::string>{}, std::vector<std::string>{keys[0], keys[0]},
          std::vector<std::string>{std::max(keys[0], keys[1]), std::min(keys[0], keys[1])}}) {
        parameters.regionKeys = list;
        EXPECT_EQ(regionRefusal(sketch, parameters), chooseRange);
    }
    std::vector<std::string> many;
    for (int i = 0; i < 257; ++i) many.push_back("region-v1/9:1/" + std::to_string(1000 + i));
    parameters.regionKeys = many;
    EXPECT_EQ(regionRefusal(sketch, parameters), chooseRange);
    // 256 distinct keys pass the count and reach the lookup.
    many.pop_back();
    parameters.regionKeys = many;
    EXPECT_EQ(regionRefusal(sketch, parameters),
              "extrusion_region_missing: 256 of the 256 selected regions no longer resolve; clear them or restore "
              "the sketch");
    parameters.regionKeys = sortedUniqueKeys({keys[0], "region-v1/9:1/0", "region-v1/9:1/1"});
    EXPECT_EQ(regionRefusal(sketch, parameters),
              "extrusion_region_missing: 2 of the 3 selected regions no longer resolve; clear them or restore the "
              "sketch");

    const std::string mismatch = "extrusion_regions_invalid: the region sketch does not match";
    SketchFeature spatial = sketch;
    spatial.sketchKind = SketchKind::spatial;
    ExtrusionParameters withProfile = regionParameters(sketch, keys);
    withProfile.profileKey = "profile-v1/9:1/5:5";
    EXPECT_EQ(regionRefusal(spatial, withProfile), mismatch);
    ExtrusionParameters surface = regionParameters(sketch, keys);
    surface.surface = true;
    EXPECT_EQ(regionRefusal(sketch, surface), mismatch);
    ExtrusionParameters otherSketch = regionParameters(sketch, keys);
    otherSketch.profile.identifiers = EntityId(9, 2);
    EXPECT_EQ(regionRefusal(sketch, otherSketch), mismatch);
    EXPECT_EQ(regionRefusal(spatial, regionParameters(sketch, keys)),
              "extrusion_regions_invalid: Extrude needs a 2D sketch");
}

TEST(ExtrusionRegions, ABoundaryThroughOneVertexTwiceIsRefusedUnlessTheProfileHasIt) {
    // Two circles touching at (5, 5) inside a square, a sketch point where
    // they touch (without it the arrangement makes no region there): the
    // square's region passes the touching point twice.
    std::vector<SketchEntity> curves = polygonCurves(1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    curves.push_back(circleCurve(5, 3, 5, 2));
    curves.push_back(circleCurve(6, 7, 5, 2));
    curves.push_back(SketchPointEntity{curveId(7), {5, 5}, false});
    const SketchFeature sketch = planarSketch(curves);
    const SketchRegionResult regions = sketchRegions(sketch, kTolerance.linear);
    std::vector<std::string> discs;
    std::string around;
    for (const SketchRegion& region : regions.regions) {
        if (std::fabs(region.area - 4 * pi) < 1e-6)
            discs.push_back(region.key);
        else
            around = region.key;
    }
    ASSERT_EQ(discs.size(), 2u);
    ASSERT_FALSE(around.empty());
    EXPECT_EQ(failureText([&] { (void)extrudeByRegions(sketch, regionParameters(sketch, {around})); }),
              "extrusion_region_invalid: the region's boundary meets itself at a point where curves touch; select "
              "the touching regions separately or move the curves apart");
    for (const std::string& disc : discs)
        EXPECT_NEAR(topology::testing::enclosedVolume(*extrudeByRegions(sketch, regionParameters(sketch, {disc}))),
                    16 * pi, 1e-9);
    // The two discs meet only at a point: two groups, not refused.
    EXPECT_EQ(extrudeByRegions(sketch, regionParameters(sketch, discs))->storage.bodies.size(), 2u);
}

TEST(ExtrusionRegions, SpansBecomeCurveUsesInTheEntitysOwnParameters) {
    const SketchEntity circle = circleCurve(1, 0, 0, 3);
    std::vector<SketchChainMember> members;
    appendSpanMembers(members, circle, {curveId(1), 0.7, 1.3, true});
    ASSERT_EQ(members.size(), 1u);
    EXPECT_NEAR(members[0].first, 0.7 * 2 * pi, 1e-12);
    EXPECT_NEAR(members[0].last, 1.3 * 2 * pi, 1e-12);
    EXPECT_FALSE(members[0].reversed);

    // A closed spline over [0, 1] is not periodic: the run is cut at its end.
    const SketchEntity spline = splineCurve(2, {{0, 0}, {4, -1}, {6, 3}, {2, 5}, {-1, 2}, {0, 0}});
    const auto range = sketchEntityDomain(spline);
    const auto at = [&](double f) { return range.start + (range.end - range.start) * f; };
    members.clear();
    appendSpanMembers(members, spline, {curveId(2), 0.7, 1.3, true});
    ASSERT_EQ(members.size(), 2u);
    EXPECT_NEAR(members[0].first, at(0.7), 1e-12);
    EXPECT_NEAR(members[0].last, at(1.0), 1e-12);
    EXPECT_NEAR(members[1].first, at(0.0), 1e-12);
    EXPECT_NEAR(members[1].last, at(0.3), 1e-12);
    members.clear();
    appendSpanMembers(members, spline, {curveId(2), 1.3, 0.7, true});
    ASSERT_EQ(members.size(), 2u);
    EXPECT_NEAR(members[0].first, at(0.0), 1e-12);  // the later turn first
    EXPECT_NEAR(members[1].last, at(1.0), 1e-12);
    EXPECT_TRUE(members[0].reversed && members[1].reversed);

    EXPECT_TRUE(spansContinue({curveId(1), 0.2, 0.9, true}, {curveId(1), 1.9, 2.1, true}));
    EXPECT_FALSE(spansContinue({curveId(1), 0.2, 0.9, false}, {curveId(1), 1.9, 2.1, false}));
    EXPECT_FALSE(spansContinue({curveId(1), 0.2, 0.9, true}, {curveId(1), 0.9, 0.5, true}));
    EXPECT_FALSE(spansContinue({curveId(1), 0.2, 0.9, true}, {curveId(3), 0.9, 1.0, true}));
}

TEST(ExtrusionRegions, ProfileRegionByKeyFindsTheOneRegionCoveringAProfile) {
    // Profile regions: the square with the circle as its hole, and a
    // triangle apart. The arrangement adds the disc, which no profile region
    // covers.
    SketchFeature sketch = ringAndDisc();
    const std::vector<SketchEntity> triangle = polygonCurves(10, {{20, 0}, {26, 0}, {20, 5}});
    sketch.entities.insert(sketch.entities.end(), triangle.begin(), triangle.end());
    const SketchRegionResult regions = sketchRegions(sketch, kTolerance.linear);
    ASSERT_EQ(regions.regions.size(), 3u);
    SketchProfileOptions options;
    options.topologyTolerance = kTolerance.linear;
    const SketchProfileResult profile = sketchProfile(sketch, options);
    ASSERT_EQ(profile.regions.size(), 2u);
    for (const ProfileRegion& region : profile.regions) {
        const std::optional<std::string> key = profileRegionByKey(sketch, regions, region.reference, kTolerance);
        ASSERT_TRUE(key) << region.reference;
        const auto found = std::find_if(regions.regions.begin(), regions.regions.end(),
                                        [&](const SketchRegion& r) { return r.key == *key; });
        ASSERT_NE(found, regions.regions.end());
        // The profile measures its sampled polygons; the arrangement exactly.
        EXPECT_NEAR(found->area, region.holes.empty() ? 15 : 100 - 4 * pi, 1e-9);
    }
    EXPECT_FALSE(profileRegionByKey(sketch, regions, "", kTolerance));
    EXPECT_FALSE(profileRegionByKey(sketch, regions, "profile-v1/9:1/5:77", kTolerance));
    SketchRegionResult spatial = regions;
    spatial.spatial = true;
    EXPECT_FALSE(profileRegionByKey(sketch, spatial, profile.regions[0].reference, kTolerance));
}

}  // namespace extrusion_regions_test
}  // namespace morvi::document
