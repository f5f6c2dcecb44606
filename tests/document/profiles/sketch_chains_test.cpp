#include "document/profiles/sketch_chains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace sketch_chains_test {

using std::numbers::pi;
using testing::circleCurve;
using testing::curveId;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
constexpr double kTolerance = 1e-5;

std::vector<SketchEntityId> ids(std::initializer_list<std::uint64_t> values) {
    std::vector<SketchEntityId> list;
    for (std::uint64_t value : values) list.push_back(curveId(value));
    return list;
}

SketchChainResult chainsOf(const SketchFeature& sketch) { return classifySketchChains(sketch, kTolerance); }

TEST(SketchChains, SingleCurvesAndEmptySketches) {
    const SketchChainResult none = chainsOf(planarSketch(
        {testing::constructionOf(lineCurve(1, 0, 0, 1, 0)), SketchPointEntity{curveId(2), {0, 0}, false}}));
    EXPECT_TRUE(none.chains.empty());
    EXPECT_TRUE(none.diagnostics.empty());

    const SketchChainResult line = chainsOf(planarSketch({lineCurve(1, 0, 0, 1, 0)}));
    ASSERT_EQ(line.chains.size(), 1u);
    EXPECT_EQ(line.chains[0], (SketchChain{"chain-v1/9:1/5:1", {{curveId(1), 0, 1, false}}, false}));

    const SketchChainResult circle = chainsOf(planarSketch({circleCurve(1, 0, 0, 2)}));
    ASSERT_EQ(circle.chains.size(), 1u);
    EXPECT_EQ(circle.chains[0], (SketchChain{"chain-v1/9:1/5:1", {{curveId(1), 0, 2 * pi, false}}, true}));
}

TEST(SketchChains, WalksStartAtTheSmallestIdentityAwayFromAFreeEnd) {
    // A triangle drawn with identities 7, 3, 5: closed, from 3 forward.
    const SketchChainResult triangle =
        chainsOf(planarSketch({lineCurve(7, 0, 0, 4, 0), lineCurve(3, 4, 0, 2, 3), lineCurve(5, 2, 3, 0, 0)}));
    ASSERT_EQ(triangle.chains.size(), 1u);
    const SketchChain& closed = triangle.chains[0];
    EXPECT_TRUE(closed.closed);
    EXPECT_EQ(closed.reference, "chain-v1/9:1/5:3/5:5/5:7");
    EXPECT_EQ(closed.members, (std::vector<SketchChainMember>{
                                  {curveId(3), 0, 1, false}, {curveId(5), 0, 1, false}, {curveId(7), 0, 1, false}}));

    // An open polyline whose end curves are 4 and 9; 4's free end is its
    // end point, so the chain starts with 4 reversed.
    const SketchChainResult open =
        chainsOf(planarSketch({lineCurve(9, 10, 0, 10, 5), lineCurve(6, 5, 0, 10, 0), lineCurve(4, 5, 0, 5, 5)}));
    ASSERT_EQ(open.chains.size(), 1u);
    EXPECT_FALSE(open.chains[0].closed);
    EXPECT_EQ(open.chains[0].members,
              (std::vector<SketchChainMember>{
                  {curveId(4), 0, 1, true}, {curveId(6), 0, 1, false}, {curveId(9), 0, 1, false}}));
}

TEST(SketchChains, EndsJoinWithinTheToleranceOrWhereTheSketchTiesThem) {
    const auto pair = [](double gap) {
        return planarSketch({lineCurve(1, 0, 0, 1, 0), lineCurve(2, 1 + gap, 0, 2, 1)});
    };
    EXPECT_EQ(chainsOf(pair(0.5 * kTolerance)).chains.size(), 1u);
    SketchFeature apart = pair(2 * kTolerance);
    EXPECT_EQ(chainsOf(apart).chains.size(), 2u);

    SketchFeature grouped = apart;
    grouped.joinedEndpoints.push_back({{curveId(1), 2}, {curveId(2), 1}});
    EXPECT_EQ(chainsOf(grouped).chains.size(), 1u);

    SketchFeature related = apart;
    SketchConstraint coincident;
    coincident.kind = SketchConstraintKind::coincident;
    coincident.members = {{curveId(1), SketchReferencePart::end, 0, std::nullopt},
                          {curveId(2), SketchReferencePart::start, 0, std::nullopt}};
    related.constraints.push_back(coincident);
    EXPECT_EQ(chainsOf(related).chains.size(), 1u);

    SketchFeature onCurve = apart;
    SketchCoincidence endpoint;
    endpoint.subject = {curveId(2), 1};
    endpoint.target = {1, EntityId(5, 1), 0.5};  // the nearer end of line 1 counts, not 0.5
    onCurve.constraints.push_back(endpoint);
    const SketchChainResult joined = chainsOf(onCurve);
    ASSERT_EQ(joined.chains.size(), 1u);
    EXPECT_EQ(joined.chains[0].members.size(), 2u);
}

TEST(SketchChains, TiesThatWouldMoveAnEndTooFarAreRefused) {
    // An unsolved relation: the ends lie half a millimetre apart, so closing
    // the chain would move a line end by that much.
    SketchFeature grouped =
        planarSketch({lineCurve(1, 0, 0, 1, 0), lineCurve(2, 1.5, 0, 2, 1), lineCurve(3, 5, 5, 6, 5)});
    grouped.joinedEndpoints.push_back({{curveId(1), 2}, {curveId(2), 1}});
    const SketchChainResult refused = chainsOf(grouped);
    ASSERT_EQ(refused.chains.size(), 1u);
    EXPECT_EQ(refused.chains[0].reference, "chain-v1/9:1/5:3");
    EXPECT_EQ(refused.diagnostics, (std::vector<SketchDiagnostic>{{"joined_ends_apart", ids({1, 2})}}));

    SketchFeature related = grouped;
    related.joinedEndpoints.clear();
    SketchConstraint coincident;
    coincident.kind = SketchConstraintKind::coincident;
    coincident.members = {{curveId(1), SketchReferencePart::end, 0, std::nullopt},
                          {curveId(2), SketchReferencePart::start, 0, std::nullopt}};
    related.constraints.push_back(coincident);
    EXPECT_EQ(chainsOf(related).diagnostics, refused.diagnostics);

    // Within ten merge distances the tie holds: a converged solve or a
    // sewn conversion leaves gaps that small.
    SketchFeature close = planarSketch({lineCurve(1, 0, 0, 1, 0), lineCurve(2, 1 + 9 * kTolerance, 0, 2, 1)});
    close.joinedEndpoints.push_back({{curveId(1), 2}, {curveId(2), 1}});
    EXPECT_EQ(chainsOf(close).chains.size(), 1u);
    EXPECT_TRUE(chainsOf(close).diagnostics.empty());
    close.entities[1] = lineCurve(2, 1 + 11 * kTolerance, 0, 2, 1);
    EXPECT_EQ(chainsOf(close).diagnostics, (std::vector<SketchDiagnostic>{{"joined_ends_apart", ids({1, 2})}}));
}

TEST(SketchChains, BranchedAndCrossingSetsAreDiagnosed) {
    const SketchChainResult tee = chainsOf(planarSketch(
        {lineCurve(1, -1, 0, 0, 0), lineCurve(2, 0, 0, 1, 0), lineCurve(3, 0, 0, 0, 1), lineCurve(4, 5, 5, 6, 6)}));
    EXPECT_EQ(tee.diagnostics, (std::vector<SketchDiagnostic>{{"branched_chain", ids({1, 2, 3})}}));
    ASSERT_EQ(tee.chains.size(), 1u);

    // A circle whose seam point is a line's end: three ends meet there.
    const SketchChainResult seam = chainsOf(planarSketch({circleCurve(1, 0, 0, 1), lineCurve(2, 1, 0, 3, 0)}));
    EXPECT_EQ(seam.diagnostics, (std::vector<SketchDiagnostic>{{"branched_chain", ids({1, 2})}}));

    const SketchFeature crossed =
        planarSketch({lineCurve(1, 0, 0, 4, 0), lineCurve(2, 4, 0, 4, 4), lineCurve(3, 4, 4, 0, 0),
                      lineCurve(4, 2, -1, 2, 5), circleCurve(5, 20, 0, 1)});
    const SketchChainResult crossing = chainsOf(crossed);
    EXPECT_EQ(crossing.diagnostics,
              (std::vector<SketchDiagnostic>{{"crossing_chain", ids({1, 2, 3})}, {"crossing_chain", ids({4})}}));
    ASSERT_EQ(crossing.chains.size(), 1u);
    EXPECT_EQ(crossing.chains[0].reference, "chain-v1/9:1/5:5");
}

TEST(SketchChains, CrossingsBeyondTheChargedPairsAreStillFound) {
    // A circle of radius 2000 samples into 4096 segments, past the 2828
    // whose pairs the first search can charge; the line crossing it pairs
    // with segment 4096, far beyond the budget.
    const SketchFeature sketch = planarSketch({circleCurve(1, 0, 0, 2000), lineCurve(2, 1990, 0, 2010, 1)});
    SketchProfileOptions charged;
    charged.topologyTolerance = kTolerance;
    charged.chargeAllSegmentPairs = true;
    const SketchProfileResult first = sketchProfile(sketch, charged);
    ASSERT_EQ(first.stoppedBy, "work_limit");
    ASSERT_EQ(first.diagnostics, (std::vector<SketchDiagnostic>{{"work_limit", {}}}));
    const SketchChainResult result = chainsOf(sketch);
    EXPECT_TRUE(result.chains.empty());
    EXPECT_EQ(result.diagnostics,
              (std::vector<SketchDiagnostic>{{"crossing_chain", ids({1})}, {"crossing_chain", ids({2})}}));
    // Apart, both are clean chains.
    const SketchChainResult apart =
        chainsOf(planarSketch({circleCurve(1, 0, 0, 2000), lineCurve(2, 2100, 0, 2110, 1)}));
    EXPECT_EQ(apart.chains.size(), 2u);
    EXPECT_TRUE(apart.diagnostics.empty());
}

TEST(SketchChains, SetsTheCrossingSearchCannotCoverAreNotOfferedAsClean) {
    // Too many segments even for the widest search.
    const SketchChainResult huge = chainsOf(planarSketch({circleCurve(1, 0, 0, 1e6), lineCurve(2, 2e6, 0, 2e6, 5)}));
    EXPECT_TRUE(huge.chains.empty());
    EXPECT_EQ(huge.diagnostics, (std::vector<SketchDiagnostic>{{"crossing_check_incomplete", ids({1})},
                                                               {"crossing_check_incomplete", ids({2})}}));
    // A curve the profile cannot use is never tested for crossings.
    const SketchChainResult degenerate = chainsOf(planarSketch({lineCurve(1, 3, 3, 3, 3), lineCurve(2, 0, 0, 1, 0)}));
    EXPECT_EQ(degenerate.diagnostics, (std::vector<SketchDiagnostic>{{"crossing_check_incomplete", ids({1})}}));
    ASSERT_EQ(degenerate.chains.size(), 1u);
    EXPECT_EQ(degenerate.chains[0].reference, "chain-v1/9:1/5:2");
}

TEST(SketchChains, SpatialSketchesAreNeverCrossingAndLimitsHold) {
    testing::SpatialSketch spatial;
    spatial.sketch.identifiers = EntityId(9, 1);
    spatial.line({0, 0, 0}, {4, 4, 0});
    spatial.line({0, 4, 0}, {4, 0, 0});
    const SketchChainResult result = chainsOf(spatial.sketch);
    EXPECT_TRUE(result.diagnostics.empty());
    EXPECT_EQ(result.chains.size(), 2u);

    std::vector<SketchEntity> many;
    for (std::uint64_t i = 1; i <= 513; ++i) many.push_back(lineCurve(i, 0, 2.0 * i, 1, 2.0 * i));
    const SketchChainResult limited = chainsOf(planarSketch(many));
    EXPECT_TRUE(limited.chains.empty());
    EXPECT_EQ(limited.diagnostics, (std::vector<SketchDiagnostic>{{"entity_limit", {}}}));
    many.pop_back();
    EXPECT_EQ(chainsOf(planarSketch(many)).chains.size(), 512u);
}

TEST(SketchChains, KeysDependOnlyOnTheSketchAndTheSetOfCurves) {
    SketchFeature sketch = planarSketch({lineCurve(9, 0, 0, 1, 0), lineCurve(2, 1, 0, 1, 1)});
    sketch.identifiers = EntityId(3, 12);
    EXPECT_EQ(sketchChainKey(sketch, ids({9, 2})), "chain-v1/3:12/5:2/5:9");
    EXPECT_EQ(sketchChainKey(sketch, ids({2, 9})), sketchChainKey(sketch, ids({9, 2})));
    EXPECT_EQ(sketchChainKey(sketch, ids({2, 2})), "chain-v1/3:12/5:2/5:2");
    SketchFeature reversed = sketch;
    reversed.entities = {lineCurve(9, 1, 0, 0, 0), lineCurve(2, 1, 1, 1, 0)};
    EXPECT_EQ(chainsOf(reversed).chains[0].reference, chainsOf(sketch).chains[0].reference);
}

}  // namespace sketch_chains_test
}  // namespace morvi::document
