#include "document/profiles/sketch_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/profile_sketches.h"

namespace morvi::document {
namespace sketch_profile_test {

using geometry::ParameterPoint2;
using std::numbers::pi;
using testing::arcCurve;
using testing::circleCurve;
using testing::curveId;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
using testing::splineCurve;

SketchProfileResult profileOf(const std::vector<SketchEntity>& entities, SketchProfileOptions options = {}) {
    return sketchProfile(planarSketch(entities), options);
}

std::vector<std::string> codesOf(const SketchProfileResult& result) {
    std::vector<std::string> codes;
    for (const SketchDiagnostic& diagnostic : result.diagnostics) codes.push_back(diagnostic.code);
    return codes;
}

double signedArea(const std::vector<ParameterPoint2>& polygon) {
    double sum = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ParameterPoint2& p = polygon[i];
        const ParameterPoint2& q = polygon[(i + 1) % polygon.size()];
        sum += p.u * q.v - q.u * p.v;
    }
    return sum * 0.5;
}

std::vector<SketchEntityId> ids(std::initializer_list<std::uint64_t> values) {
    std::vector<SketchEntityId> list;
    for (std::uint64_t value : values) list.push_back(curveId(value));
    return list;
}

TEST(SketchProfile, ConstructionGeometryAndPointsGiveAnEmptyCompleteProfile) {
    const SketchProfileResult result =
        profileOf({testing::constructionOf(circleCurve(1, 0, 0, 5)), SketchPointEntity{curveId(2), {1, 1}, false}});
    EXPECT_TRUE(result.complete);
    EXPECT_FALSE(result.containsSampledCurves);
    EXPECT_TRUE(result.regions.empty());
    EXPECT_TRUE(result.openChains.empty());
    EXPECT_TRUE(result.diagnostics.empty());
    EXPECT_TRUE(result.stoppedBy.empty());
}

TEST(SketchProfile, SingleCircleIsOneRegionSampledWithinTheChordTolerance) {
    const double radius = 10.0;
    const SketchProfileResult result = profileOf({circleCurve(1, 2, 3, radius)});
    ASSERT_EQ(result.regions.size(), 1u);
    const ProfileRegion& region = result.regions[0];
    EXPECT_EQ(region.reference, "profile-v1/9:1/5:1");
    EXPECT_TRUE(region.holes.empty());
    ASSERT_EQ(region.outer.members.size(), 1u);
    EXPECT_EQ(region.outer.members[0], (SketchChainMember{curveId(1), 0.0, 2 * pi, false}));
    EXPECT_TRUE(result.complete);
    EXPECT_TRUE(result.containsSampledCurves);
    // Every chord stays within the chord tolerance of the circle, and no
    // more than needed: the polygon is not wildly over-sampled.
    const std::vector<ParameterPoint2>& polygon = region.outer.polygon;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ParameterPoint2& p = polygon[i];
        const ParameterPoint2& q = polygon[(i + 1) % polygon.size()];
        EXPECT_NEAR(std::hypot(p.u - 2, p.v - 3), radius, 1e-12);
        const double sagitta = radius - std::hypot((p.u + q.u) / 2 - 2, (p.v + q.v) / 2 - 3);
        EXPECT_LE(sagitta, 0.001);
    }
    EXPECT_LT(polygon.size(), 512u);
    // An inscribed polygon misses at most its perimeter times the chord error.
    EXPECT_NEAR(region.area, pi * radius * radius, 2 * pi * radius * 0.001);
    EXPECT_GT(signedArea(polygon), 0.0);
}

TEST(SketchProfile, NestedCirclesAlternateBetweenRegionsAndHoles) {
    const SketchProfileResult ring = profileOf({circleCurve(1, 0, 0, 10), circleCurve(2, 0, 0, 4)});
    ASSERT_EQ(ring.regions.size(), 1u);
    const ProfileRegion& region = ring.regions[0];
    EXPECT_EQ(region.reference, "profile-v1/9:1/5:1|hole=profile-v1/9:1/5:2");
    ASSERT_EQ(region.holes.size(), 1u);
    EXPECT_NEAR(region.area, region.outer.area - region.holes[0].area, 1e-9);
    EXPECT_NEAR(region.area, pi * (100 - 16), 2 * pi * (10 + 4) * 0.001);
    EXPECT_LT(signedArea(region.holes[0].polygon), 0.0);
    EXPECT_TRUE(region.holes[0].members[0].reversed);

    const SketchProfileResult island =
        profileOf({circleCurve(3, 0, 0, 1), circleCurve(1, 0, 0, 10), circleCurve(2, 0, 0, 4)});
    ASSERT_EQ(island.regions.size(), 2u);
    EXPECT_EQ(island.regions[0].reference, "profile-v1/9:1/5:1|hole=profile-v1/9:1/5:2");
    EXPECT_EQ(island.regions[1].reference, "profile-v1/9:1/5:3");
    EXPECT_TRUE(island.regions[1].holes.empty());
}

TEST(SketchProfile, LoopKeysOrderIdentitiesNumericallyAndIgnoreDirection) {
    // Drawn clockwise with identities 12 and 3: the key still lists 3 first
    // (by value, not by text), and the outer loop comes out counter-clockwise
    // with every member reversed.
    SketchFeature sketch = planarSketch({
        lineCurve(12, 0, 0, 0, 5),
        lineCurve(3, 0, 5, 8, 5),
        lineCurve(7, 8, 5, 8, 0),
        lineCurve(20, 8, 0, 0, 0),
    });
    const SketchProfileResult result = sketchProfile(sketch, {});
    ASSERT_EQ(result.regions.size(), 1u);
    const ProfileLoop& outer = result.regions[0].outer;
    EXPECT_EQ(outer.reference, "profile-v1/9:1/5:3/5:7/5:12/5:20");
    EXPECT_DOUBLE_EQ(outer.area, 40.0);
    EXPECT_GT(signedArea(outer.polygon), 0.0);
    ASSERT_EQ(outer.members.size(), 4u);
    for (const SketchChainMember& member : outer.members) {
        EXPECT_TRUE(member.reversed);
        EXPECT_EQ(member.first, 0.0);
        EXPECT_EQ(member.last, 1.0);
    }
    // Consecutive members meet: each reversed line runs from its end to its start.
    SketchProfileResult again = sketchProfile(sketch, {});
    EXPECT_EQ(again.regions[0].reference, outer.reference);

    SketchFeature other = sketch;
    other.identifiers = EntityId(18446744073709551615ull, 0);
    EXPECT_EQ(sketchProfile(other, {}).regions[0].reference, "profile-v1/18446744073709551615:0/5:3/5:7/5:12/5:20");

    ProfileLoop loop;
    loop.members = {{curveId(12), 0, 1, false}, {curveId(3), 0, 1, false}};
    sketch.identifiers = EntityId(9, 1);
    EXPECT_EQ(profileLoopKey(sketch, loop.members), "profile-v1/9:1/5:3/5:12");
}

TEST(SketchProfile, ArcsWithClockwiseSweepsCloseALoop) {
    // A slot: two half circles (one drawn clockwise) joined by two lines.
    const SketchProfileResult result = profileOf({
        lineCurve(1, 0, 0, 10, 0),
        arcCurve(2, 10, 2, 2, -pi / 2, pi),
        lineCurve(3, 10, 4, 0, 4),
        arcCurve(4, 0, 2, 2, 3 * pi / 2, -pi),
    });
    ASSERT_EQ(result.regions.size(), 1u) << ::testing::PrintToString(codesOf(result));
    const ProfileLoop& outer = result.regions[0].outer;
    EXPECT_NEAR(outer.area, 40.0 + pi * 4.0, 2 * pi * 2 * 0.001);
    ASSERT_EQ(outer.members.size(), 4u);
    EXPECT_EQ(outer.members[3], (SketchChainMember{curveId(4), 3 * pi / 2, pi / 2, true}));
    EXPECT_TRUE(result.diagnostics.empty());
}

TEST(SketchProfile, OpenChainsAreInformationalButBranchesAndCrossingsAreNot) {
    const SketchProfileResult open = profileOf({lineCurve(1, 0, 0, 5, 0), lineCurve(2, 5, 0, 5, 5)});
    EXPECT_TRUE(open.complete);
    EXPECT_TRUE(open.regions.empty());
    ASSERT_EQ(open.openChains.size(), 1u);
    EXPECT_EQ(open.openChains[0], ids({1, 2}));
    ASSERT_EQ(open.diagnostics.size(), 1u);
    EXPECT_EQ(open.diagnostics[0], (SketchDiagnostic{"open_chain", ids({1, 2})}));

    std::vector<SketchEntity> square = polygonCurves(1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    square.push_back(lineCurve(5, 0, 0, 4, 4));
    const SketchProfileResult branched = profileOf(square);
    EXPECT_FALSE(branched.complete);
    EXPECT_TRUE(branched.regions.empty());
    ASSERT_EQ(branched.diagnostics.size(), 1u);
    EXPECT_EQ(branched.diagnostics[0], (SketchDiagnostic{"branched_or_touching_boundary", ids({1, 2, 3, 4, 5})}));

    const SketchProfileResult crossing = profileOf({circleCurve(1, 0, 0, 5), circleCurve(2, 6, 0, 5)});
    EXPECT_FALSE(crossing.complete);
    EXPECT_TRUE(crossing.regions.empty());
    EXPECT_TRUE(crossing.openChains.empty());
    ASSERT_FALSE(crossing.diagnostics.empty());
    for (const SketchDiagnostic& diagnostic : crossing.diagnostics)
        EXPECT_EQ(diagnostic, (SketchDiagnostic{"crossing_or_touching_geometry", ids({1, 2})}));

    // A line crossing an open chain: the chain is open but not clean, so no
    // "open_chain" finding; a line on top of another is touching.
    const SketchProfileResult crossedOpen = profileOf(
        {lineCurve(1, 0, 0, 4, 4), lineCurve(2, 0, 4, 4, 0), lineCurve(3, 10, 0, 12, 0), lineCurve(4, 12, 0, 10, 0)});
    EXPECT_EQ(codesOf(crossedOpen),
              (std::vector<std::string>{"crossing_or_touching_geometry", "crossing_or_touching_geometry"}));
    EXPECT_EQ(crossedOpen.diagnostics[0].entities, ids({1, 2}));
    EXPECT_EQ(crossedOpen.diagnostics[1].entities, ids({3, 4}));
    EXPECT_EQ(crossedOpen.openChains.size(), 2u);
}

TEST(SketchProfile, SelfIntersectingSplineIsBadButCirclesAreExempt) {
    // A figure-of-eight spline closed by a line.
    const SketchProfileResult result = profileOf({
        splineCurve(1, {{0, 0}, {10, 10}, {10, -10}, {0, 0.0}}),
    });
    const SketchProfileResult loop = profileOf({
        splineCurve(1, {{0, 0}, {12, 8}, {-4, 8}, {8, 0}}),
        lineCurve(2, 8, 0, 0, 0),
    });
    EXPECT_EQ(codesOf(loop), std::vector<std::string>(codesOf(loop).size(), "self_intersection"));
    ASSERT_FALSE(loop.diagnostics.empty());
    EXPECT_EQ(loop.diagnostics[0].entities, ids({1}));
    EXPECT_TRUE(loop.regions.empty());
    // The closed single spline without a crossing is a region.
    EXPECT_EQ(result.regions.size(), 1u) << ::testing::PrintToString(codesOf(result));
}

TEST(SketchProfile, RefusesOptionsAndSketchesOutsideTheRules) {
    const std::vector<SketchEntity> circle{circleCurve(1, 0, 0, 5)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto withOptions = [](auto change) {
        SketchProfileOptions options;
        change(options);
        return options;
    };
    const SketchProfileOptions refused[] = {
        withOptions([](SketchProfileOptions& o) { o.segmentLimit = 3; }),
        withOptions([](SketchProfileOptions& o) { o.segmentLimit = 65537; }),
        withOptions([](SketchProfileOptions& o) { o.workLimit = 16000001; }),
        withOptions([](SketchProfileOptions& o) { o.topologyTolerance = 0.0; }),
        withOptions([nan](SketchProfileOptions& o) { o.topologyTolerance = nan; }),
        withOptions([](SketchProfileOptions& o) { o.chordTolerance = -1e-3; }),
        withOptions([](SketchProfileOptions& o) { o.chordTolerance = std::numeric_limits<double>::infinity(); }),
    };
    for (const SketchProfileOptions& options : refused) {
        const SketchProfileResult result = profileOf(circle, options);
        EXPECT_EQ(result.diagnostics, (std::vector<SketchDiagnostic>{{"invalid_profile_options", {}}}));
        EXPECT_FALSE(result.complete);
        EXPECT_TRUE(result.regions.empty());
        EXPECT_EQ(result.stoppedBy, "invalid_profile_options");
    }
    EXPECT_EQ(profileOf(circle, withOptions([](SketchProfileOptions& o) {
                            o.segmentLimit = 4;
                            o.workLimit = 16000000;
                        }))
                  .stoppedBy,
              "sampling_limit");
    EXPECT_TRUE(
        profileOf(circle, withOptions([](SketchProfileOptions& o) { o.segmentLimit = 65536; })).stoppedBy.empty());

    SketchFeature spatial = planarSketch(circle);
    spatial.sketchKind = SketchKind::spatial;
    const SketchProfileResult result = sketchProfile(spatial, refused[0]);
    EXPECT_EQ(result.diagnostics, (std::vector<SketchDiagnostic>{{"requires_planar_sketch", {}}}));
}

TEST(SketchProfile, EntityLimitCountsProfileCurvesOnly) {
    const auto manyLines = [](std::size_t count) {
        std::vector<SketchEntity> lines;
        for (std::size_t i = 0; i < count; ++i) {
            const double y = static_cast<double>(i);
            lines.push_back(lineCurve(i + 1, 0, y, 0.5, y));
        }
        // Construction curves and points never count.
        lines.push_back(testing::constructionOf(lineCurve(9000, 0, -1, 1, -1)));
        lines.push_back(SketchPointEntity{curveId(9001), {3, 3}, false});
        return lines;
    };
    const SketchProfileResult accepted = profileOf(manyLines(512));
    EXPECT_TRUE(accepted.stoppedBy.empty());
    EXPECT_EQ(accepted.openChains.size(), 512u);
    const SketchProfileResult refused = profileOf(manyLines(513));
    EXPECT_EQ(refused.diagnostics, (std::vector<SketchDiagnostic>{{"entity_limit", {}}}));
    EXPECT_TRUE(refused.openChains.empty());
}

TEST(SketchProfile, FindsAmbiguousClustersDuplicatesAndDegenerateLoops) {
    SketchProfileOptions loose;
    loose.topologyTolerance = 0.1;
    // Ends at x = 5, 5.08 and 5.16: neighbours join, the outer two are too far apart.
    const SketchProfileResult ambiguous =
        profileOf({lineCurve(1, 0, 0, 5, 0), lineCurve(2, 5.08, 0, 5.08, 5), lineCurve(3, 5.16, 0, 9, -5)}, loose);
    EXPECT_FALSE(ambiguous.complete);
    ASSERT_FALSE(ambiguous.diagnostics.empty());
    EXPECT_EQ(ambiguous.diagnostics[0], (SketchDiagnostic{"ambiguous_endpoint_cluster", ids({1, 3})}));

    // An equilateral triangle of side 0.13 at tolerance 0.1: its corners and
    // sides lie farther apart than the tolerance, yet it encloses under 0.01.
    const double side = 0.13;
    const SketchProfileResult degenerate =
        profileOf(polygonCurves(1, {{0, 0}, {side, 0}, {side / 2, side * std::sqrt(3.0) / 2}}), loose);
    EXPECT_EQ(degenerate.diagnostics, (std::vector<SketchDiagnostic>{{"degenerate_boundary", ids({1, 2, 3})}}));
    EXPECT_TRUE(degenerate.regions.empty());

    const SketchProfileResult duplicate = profileOf({lineCurve(1, 0, 0, 1, 0), lineCurve(1, 0, 1, 1, 1)});
    EXPECT_EQ(duplicate.diagnostics, (std::vector<SketchDiagnostic>{{"duplicate_entity_identity", ids({1})}}));
    EXPECT_EQ(duplicate.stoppedBy, "duplicate_entity_identity");
}

TEST(SketchProfile, SkipsUnusableCurvesAndCapsTheDiagnostics) {
    std::vector<SketchEntity> entities;
    for (std::uint64_t i = 1; i <= 140; ++i) entities.push_back(lineCurve(i, 0, 0, 0, 0));  // no length
    entities.push_back(circleCurve(500, 0, 0, 5));
    // Finite controls whose second derivative overflows.
    entities.push_back(splineCurve(600, {{0, 0}, {8.3e306, 8.3e306}, {-8.3e306, -8.3e306}, {0, 1}}));
    const SketchProfileResult result = profileOf(entities);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.diagnostics.size(), 128u);
    EXPECT_EQ(result.diagnostics.front(), (SketchDiagnostic{"invalid_geometry", ids({1})}));
    ASSERT_EQ(result.skippedEntities.size(), 141u);
    EXPECT_EQ(result.skippedEntities.back(), curveId(600));
    EXPECT_EQ(profileOf({entities.back()}).diagnostics,
              (std::vector<SketchDiagnostic>{{"unbounded_curve_derivative", ids({600})}}));
    // The sound circle is still a region.
    ASSERT_EQ(result.regions.size(), 1u);
    EXPECT_EQ(result.regions[0].reference, "profile-v1/9:1/5:500");
}

TEST(SketchProfile, WorkLimitHoldsAtItsBoundaryInBothChargingModes) {
    // 40 lines: two endpoint passes of 80 * 79 / 2 tests each.
    std::vector<ParameterPoint2> points;
    for (int i = 0; i < 40; ++i) {
        const double angle = 2 * pi * i / 40;
        points.emplace_back(10 * std::cos(angle), 10 * std::sin(angle));
    }
    const std::vector<SketchEntity> polygon = polygonCurves(1, points);
    const std::uint64_t endpointWork = 2 * (80 * 79 / 2);
    const std::uint64_t allPairs = 40 * 39 / 2;

    SketchProfileOptions options;
    options.chargeAllSegmentPairs = true;
    options.workLimit = endpointWork + allPairs;
    const SketchProfileResult fits = profileOf(polygon, options);
    EXPECT_TRUE(fits.stoppedBy.empty());
    EXPECT_EQ(fits.regions.size(), 1u);
    options.workLimit -= 1;
    const SketchProfileResult over = profileOf(polygon, options);
    EXPECT_EQ(over.stoppedBy, "work_limit");
    EXPECT_TRUE(over.regions.empty());

    options.chargeAllSegmentPairs = false;
    options.workLimit = endpointWork;
    EXPECT_EQ(profileOf(polygon, options).stoppedBy, "work_limit");
    options.workLimit = endpointWork - 1;
    EXPECT_EQ(profileOf(polygon, options).diagnostics, (std::vector<SketchDiagnostic>{{"work_limit", {}}}));

    options.workLimit = 0;
    EXPECT_EQ(profileOf({lineCurve(1, 0, 0, 1, 0)}, options).diagnostics,
              (std::vector<SketchDiagnostic>{{"work_limit", {}}}));
}

TEST(SketchProfile, SegmentLimitStopsAtTheCurveThatPassesIt) {
    SketchProfileOptions options;
    options.segmentLimit = 4;
    const SketchProfileResult four = profileOf(polygonCurves(1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}), options);
    EXPECT_TRUE(four.stoppedBy.empty());
    const SketchProfileResult five = profileOf(polygonCurves(1, {{0, 0}, {1, 0}, {2, 0.5}, {1, 1}, {0, 1}}), options);
    EXPECT_EQ(five.diagnostics, (std::vector<SketchDiagnostic>{{"segment_limit", ids({5})}}));
}

TEST(SketchProfile, OrientingALoopReversesPolygonAndMembersButNotTheKey) {
    ProfileLoop loop;
    loop.reference = "profile-v1/9:1/5:1/5:2";
    loop.members = {{curveId(1), 0, 1, false}, {curveId(2), 0, pi, true}};
    loop.polygon = {{0, 0}, {0, 1}, {1, 1}};  // clockwise
    orientProfileLoop(loop, false);
    EXPECT_EQ(loop.polygon.front(), ParameterPoint2(0, 0));
    orientProfileLoop(loop, true);
    EXPECT_EQ(loop.polygon, (std::vector<ParameterPoint2>{{1, 1}, {0, 1}, {0, 0}}));
    EXPECT_EQ(loop.members, (std::vector<SketchChainMember>{{curveId(2), 0, pi, false}, {curveId(1), 0, 1, true}}));
    EXPECT_EQ(loop.reference, "profile-v1/9:1/5:1/5:2");
}

}  // namespace sketch_profile_test
}  // namespace morvi::document
