#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/arrangement/arrangement_fixtures.h"
#include "topology/arrangement/face_arrangement.h"

namespace morvi::topology {
namespace {

using namespace arrangementtest;
using geometry::NativeTrimLoop;

constexpr double tolerance = 1e-7;

const ParameterPoint2 c1{0, 0}, c2{1, 0}, c3{1, 1}, c4{0, 1};

std::vector<NativeTrimLoop> unitSquareTrims() { return {polygonTrim({c1, c2, c3, c4})}; }

NativeFaceArrangement arrange(const std::vector<NativeFaceArrangementFragment>& fragments,
                              const std::vector<NativeTrimLoop>& trims, FaceArrangementLimits limits = generousLimits(),
                              std::function<bool()> cancel = {}) {
    return reconstructNativeFaceArrangement(fragments, trims, tolerance, limits, std::move(cancel));
}

// The square's boundary cut at the given bottom and top points (junctions 5
// and 6) when asked; corners are junctions 1 to 4.
std::vector<NativeFaceArrangementFragment> squareBoundary(bool splitBottomTop) {
    if (!splitBottomTop)
        return {lineFragment(1, 1, 2, c1, c2, true), lineFragment(2, 2, 3, c2, c3, true),
                lineFragment(3, 3, 4, c3, c4, true), lineFragment(4, 4, 1, c4, c1, true)};
    const ParameterPoint2 b{0.5, 0}, t{0.5, 1};
    return {lineFragment(1, 1, 5, c1, b, true),  lineFragment(11, 5, 2, b, c2, true),
            lineFragment(2, 2, 3, c2, c3, true), lineFragment(3, 3, 6, c3, t, true),
            lineFragment(13, 6, 4, t, c4, true), lineFragment(4, 4, 1, c4, c1, true)};
}

class RevisionTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RevisionTest, UncutSquareIsOneRegionWithItsBoundary) {
    const topology::GeometryRevisionScope revision(GetParam());
    const auto fragments = squareBoundary(false);
    const NativeFaceArrangement result = arrange(fragments, unitSquareTrims());
    expectSoundRegions(result, fragments, tolerance);
    ASSERT_EQ(result.regions.size(), 1u);
    ASSERT_EQ(result.regions[0].loops.size(), 1u);
    EXPECT_EQ(result.regions[0].loops[0].edges.size(), 4u);
}

TEST_P(RevisionTest, OneCutSplitsTheSquareInTwo) {
    const topology::GeometryRevisionScope revision(GetParam());
    auto fragments = squareBoundary(true);
    // The cut is stored top-down and read against its parameter.
    fragments.push_back(reversedLineFragment(20, 5, 6, {0.5, 0}, {0.5, 1}, false));
    const NativeFaceArrangement result = arrange(fragments, unitSquareTrims());
    expectSoundRegions(result, fragments, tolerance);
    ASSERT_EQ(result.regions.size(), 2u);
    const std::size_t left = regionHolding(result, fragments, {0.25, 0.5});
    const std::size_t right = regionHolding(result, fragments, {0.75, 0.5});
    EXPECT_NE(left, right);
    ASSERT_LT(left, 2u);
    ASSERT_LT(right, 2u);
    EXPECT_LT(result.regions[left].witness.u, 0.5);
    EXPECT_GT(result.regions[right].witness.u, 0.5);
    for (const auto& region : result.regions) EXPECT_EQ(region.loops[0].edges.size(), 4u);
}

TEST_P(RevisionTest, CrossingCutsMeetAtAnInteriorJunction) {
    const topology::GeometryRevisionScope revision(GetParam());
    const ParameterPoint2 b{0.5, 0}, r{1, 0.5}, t{0.5, 1}, l{0, 0.5}, m{0.5, 0.5};
    const std::vector<NativeFaceArrangementFragment> fragments = {
        lineFragment(1, 1, 5, c1, b, true),  lineFragment(2, 5, 2, b, c2, true),
        lineFragment(3, 2, 6, c2, r, true),  lineFragment(4, 6, 3, r, c3, true),
        lineFragment(5, 3, 7, c3, t, true),  lineFragment(6, 7, 4, t, c4, true),
        lineFragment(7, 4, 8, c4, l, true),  lineFragment(8, 8, 1, l, c1, true),
        lineFragment(20, 5, 9, b, m, false), lineFragment(21, 9, 7, m, t, false),
        lineFragment(22, 8, 9, l, m, false), reversedLineFragment(23, 9, 6, m, r, false),
    };
    const NativeFaceArrangement result = arrange(fragments, unitSquareTrims());
    expectSoundRegions(result, fragments, tolerance);
    ASSERT_EQ(result.regions.size(), 4u);
    std::set<std::size_t> quadrants;
    for (const ParameterPoint2& p : {ParameterPoint2{0.25, 0.25}, ParameterPoint2{0.75, 0.25},
                                     ParameterPoint2{0.75, 0.75}, ParameterPoint2{0.25, 0.75}})
        quadrants.insert(regionHolding(result, fragments, p));
    EXPECT_EQ(quadrants, (std::set<std::size_t>{0, 1, 2, 3}));
}

TEST_P(RevisionTest, CutEndingOnAnotherCutMakesThreeRegions) {
    const topology::GeometryRevisionScope revision(GetParam());
    auto fragments = squareBoundary(true);
    const ParameterPoint2 l{0, 0.5}, m{0.5, 0.5};
    // The left side is split at 7, the vertical cut at 8 where the
    // horizontal cut ends on it.
    fragments[5] = lineFragment(4, 4, 7, c4, l, true);
    fragments.push_back(lineFragment(14, 7, 1, l, c1, true));
    fragments.push_back(lineFragment(20, 5, 8, {0.5, 0}, m, false));
    fragments.push_back(lineFragment(21, 8, 6, m, {0.5, 1}, false));
    fragments.push_back(lineFragment(22, 7, 8, l, m, false));
    const NativeFaceArrangement result = arrange(fragments, unitSquareTrims());
    expectSoundRegions(result, fragments, tolerance);
    ASSERT_EQ(result.regions.size(), 3u);
    const std::size_t right = regionHolding(result, fragments, {0.75, 0.5});
    ASSERT_LT(right, 3u);
    EXPECT_EQ(result.regions[right].loops[0].edges.size(), 5u);
}

TEST_P(RevisionTest, ThreeCutsMeetingAtATriplePoint) {
    const topology::GeometryRevisionScope revision(GetParam());
    // Cuts from an interior point to the bottom, the right side and the top.
    const ParameterPoint2 b{0.5, 0}, r{1, 0.5}, t{0.5, 1}, m{0.4, 0.45};
    const std::vector<NativeFaceArrangementFragment> fragments = {
        lineFragment(1, 1, 5, c1, b, true),  lineFragment(2, 5, 2, b, c2, true),
        lineFragment(3, 2, 6, c2, r, true),  lineFragment(4, 6, 3, r, c3, true),
        lineFragment(5, 3, 7, c3, t, true),  lineFragment(6, 7, 4, t, c4, true),
        lineFragment(7, 4, 1, c4, c1, true), lineFragment(20, 9, 5, m, b, false),
        lineFragment(21, 9, 6, m, r, false), reversedLineFragment(22, 7, 9, t, m, false),
    };
    const NativeFaceArrangement result = arrange(fragments, unitSquareTrims());
    expectSoundRegions(result, fragments, tolerance);
    ASSERT_EQ(result.regions.size(), 3u);
    const std::size_t left = regionHolding(result, fragments, {0.1, 0.5});
    ASSERT_LT(left, 3u);
    EXPECT_EQ(result.regions[left].loops[0].edges.size(), 5u);
}

TEST_P(RevisionTest, ClosedInteriorCutLeavesADiscAndAHoledRegion) {
    const topology::GeometryRevisionScope revision(GetParam());
    auto fragments = squareBoundary(false);
    fragments.push_back(circleFragment(30, 9, {0.5, 0.5}, 0.2, false));
    const NativeFaceArrangement result = arrange(fragments, unitSquareTrims());
    expectSoundRegions(result, fragments, tolerance);
    ASSERT_EQ(result.regions.size(), 2u);
    const std::size_t disc = regionHolding(result, fragments, {0.5, 0.5});
    const std::size_t ring = regionHolding(result, fragments, {0.1, 0.1});
    ASSERT_LT(disc, 2u);
    ASSERT_LT(ring, 2u);
    EXPECT_NE(disc, ring);
    EXPECT_EQ(result.regions[disc].loops.size(), 1u);
    ASSERT_EQ(result.regions[ring].loops.size(), 2u);
    EXPECT_EQ(result.regions[ring].loops[1].role, 1u);
    // The closed cut meets itself at one junction: one edge from 9 to 9.
    const FaceArrangementLoopEdge& hole = result.regions[ring].loops[1].edges.at(0);
    EXPECT_EQ(hole.fromOccurrence, 9u);
    EXPECT_EQ(hole.toOccurrence, 9u);
}

TEST_P(RevisionTest, NestedHoleGoesToTheInnerRegion) {
    const topology::GeometryRevisionScope revision(GetParam());
    auto fragments = squareBoundary(false);
    fragments.push_back(circleFragment(30, 9, {0.5, 0.5}, 0.4, false));
    fragments.push_back(circleFragment(31, 10, {0.5, 0.5}, 0.1, false, false));
    const NativeFaceArrangement result = arrange(fragments, unitSquareTrims());
    expectSoundRegions(result, fragments, tolerance);
    ASSERT_EQ(result.regions.size(), 3u);
    const std::size_t annulus = regionHolding(result, fragments, {0.5, 0.25});
    ASSERT_LT(annulus, 3u);
    ASSERT_EQ(result.regions[annulus].loops.size(), 2u);
    EXPECT_EQ(result.regions[annulus].loops[1].edges[0].identity, (FragmentIdentity{1, 31, 2, 31}));
}

TEST_P(RevisionTest, BridgeToAnInteriorLoopIsWalkedBothWays) {
    const topology::GeometryRevisionScope revision(GetParam());
    const ParameterPoint2 r{1, 0.5}, start{0.7, 0.5};
    const std::vector<NativeFaceArrangementFragment> fragments = {
        lineFragment(1, 1, 2, c1, c2, true),
        lineFragment(2, 2, 6, c2, r, true),
        lineFragment(3, 6, 3, r, c3, true),
        lineFragment(4, 3, 4, c3, c4, true),
        lineFragment(5, 4, 1, c4, c1, true),
        lineFragment(20, 6, 9, r, start, false),
        circleFragment(30, 9, {0.5, 0.5}, 0.2, false),
    };
    const NativeFaceArrangement result = arrange(fragments, unitSquareTrims());
    expectSoundRegions(result, fragments, tolerance);
    ASSERT_EQ(result.regions.size(), 2u);
    const std::size_t ring = regionHolding(result, fragments, {0.1, 0.1});
    ASSERT_LT(ring, 2u);
    const auto& edges = result.regions[ring].loops.at(0).edges;
    ASSERT_EQ(edges.size(), 8u);
    // Junctions 6 and 9 are each met twice: the second visits take 10 and 11.
    std::multiset<std::uint64_t> from;
    for (const auto& edge : edges) from.insert(edge.fromOccurrence);
    EXPECT_EQ(from, (std::multiset<std::uint64_t>{1, 2, 3, 4, 6, 9, 10, 11}));
}

TEST_P(RevisionTest, FaceWithAHoleKeepsItsHoleLoop) {
    const topology::GeometryRevisionScope revision(GetParam());
    auto fragments = squareBoundary(false);
    fragments.push_back(circleFragment(30, 9, {0.5, 0.5}, 0.2, true, false));
    std::vector<NativeTrimLoop> trims = unitSquareTrims();
    NativeTrimLoop hole;
    hole.inner = true;
    hole.occurrences.push_back({9, fragments.back().pcurve, 0.0, 2 * pi, false});
    trims.push_back(hole);
    const NativeFaceArrangement result = arrange(fragments, trims);
    expectSoundRegions(result, fragments, tolerance);
    ASSERT_EQ(result.regions.size(), 1u);
    ASSERT_EQ(result.regions[0].loops.size(), 2u);
    EXPECT_EQ(result.regions[0].loops[1].role, 1u);

    // The hole's boundary alone has material around it but no outer loop.
    const NativeFaceArrangement orphan = arrange({fragments.back()}, trims);
    EXPECT_EQ(orphan.code, "face_arrangement_hole");
    EXPECT_EQ(orphan.message, "Hole has no unique outer component");
}

TEST_P(RevisionTest, ClosedBoundaryFragmentAroundADiscFace) {
    const topology::GeometryRevisionScope revision(GetParam());
    const std::vector<NativeFaceArrangementFragment> fragments = {circleFragment(1, 3, {0, 0}, 1.0, true)};
    NativeTrimLoop trim;
    trim.occurrences.push_back({1, fragments[0].pcurve, 0.0, 2 * pi, true});
    const NativeFaceArrangement result = arrange(fragments, {trim});
    expectSoundRegions(result, fragments, tolerance);
    ASSERT_EQ(result.regions.size(), 1u);
    const auto& edges = result.regions[0].loops.at(0).edges;
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].fromOccurrence, edges[0].toOccurrence);
}

TEST_P(RevisionTest, LoopVisitingAJunctionTwiceGetsAFreshOccurrence) {
    const topology::GeometryRevisionScope revision(GetParam());
    auto fragments = squareBoundary(true);
    // A triangular cut hanging from the bottom junction 5.
    const ParameterPoint2 b{0.5, 0}, p{0.7, 0.4}, q{0.3, 0.4};
    fragments.push_back(lineFragment(20, 5, 7, b, p, false));
    fragments.push_back(lineFragment(21, 7, 8, p, q, false));
    fragments.push_back(lineFragment(22, 8, 5, q, b, false));
    // The top of the boundary is whole again here.
    fragments[3] = lineFragment(3, 3, 6, c3, {0.5, 1}, true);
    const NativeFaceArrangement result = arrange(fragments, unitSquareTrims());
    expectSoundRegions(result, fragments, tolerance);
    ASSERT_EQ(result.regions.size(), 2u);
    const std::size_t outside = regionHolding(result, fragments, {0.1, 0.9});
    ASSERT_LT(outside, 2u);
    std::vector<std::uint64_t> from;
    for (const auto& edge : result.regions[outside].loops[0].edges) from.push_back(edge.fromOccurrence);
    EXPECT_EQ(std::count(from.begin(), from.end(), 5u), 1);
    // The largest junction is 8, so the second visit of 5 becomes 9.
    EXPECT_EQ(std::count(from.begin(), from.end(), 9u), 1);
}

TEST_P(RevisionTest, CutAlongTheSeamsOfAPeriodicFace) {
    const topology::GeometryRevisionScope revision(GetParam());
    const double w = 2 * pi;
    const ParameterPoint2 a{0, 0}, b{w, 0}, c{w, 1}, d{0, 1}, bottom{pi, 0}, top{pi, 1};
    // Both seam sides are one edge with two p-curves.
    const std::vector<NativeFaceArrangementFragment> fragments = {
        lineFragment(1, 1, 5, a, bottom, true),
        lineFragment(11, 5, 2, bottom, b, true),
        {{1, 2, 2, 7}, true, 2, 3, segment(b, c), 0.0, 1.0, true, true},
        lineFragment(3, 3, 6, c, top, true),
        lineFragment(13, 6, 4, top, d, true),
        {{1, 2, 2, 8}, false, 4, 1, segment(a, d), 0.0, 1.0, false, true},
        lineFragment(20, 5, 6, bottom, top, false),
    };
    const std::vector<NativeTrimLoop> trims = {polygonTrim({a, b, c, d})};
    const NativeFaceArrangement result = arrange(fragments, trims);
    expectSoundRegions(result, fragments, tolerance);
    EXPECT_EQ(result.regions.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(ArrangementRevisions, RevisionTest, ::testing::Values(1u, 16u, 18u, 21u));

TEST(ArrangementFailureTest, RefusedInputsReportTheirCodes) {
    const auto square = squareBoundary(false);
    struct Case {
        std::string name;
        std::vector<NativeFaceArrangementFragment> fragments;
        std::vector<NativeTrimLoop> trims;
        double tolerance;
        FaceArrangementLimits limits;
        std::string code;
        std::string message;
    };
    auto with = [&](std::size_t i, NativeFaceArrangementFragment f) {
        auto copy = square;
        copy[i] = std::move(f);
        return copy;
    };
    auto duplicate = square;
    duplicate[1].identity = duplicate[0].identity;
    auto outside = square;
    outside[2].last = 1.5;
    auto empty = square;
    empty[2].first = 1.0;
    auto open = square;
    open.push_back(lineFragment(9, 1, 9, c1, {0.5, 0.5}, false));
    // Three cycles where at most two may be traced.
    auto cut = squareBoundary(true);
    cut.push_back(lineFragment(20, 5, 6, {0.5, 0}, {0.5, 1}, false));
    const std::string invalid = "face_arrangement_invalid";
    const std::string junction = "face_arrangement_junction";
    const std::vector<Case> cases = {
        {"zero tolerance", square, unitSquareTrims(), 0.0, generousLimits(), invalid,
         "Expected a finite tolerance and complete face trim graph"},
        {"nan tolerance", square, unitSquareTrims(), std::nan(""), generousLimits(), invalid,
         "Expected a finite tolerance and complete face trim graph"},
        {"no fragments",
         {},
         unitSquareTrims(),
         tolerance,
         generousLimits(),
         invalid,
         "Expected a finite tolerance and complete face trim graph"},
        {"no trims",
         square,
         {},
         tolerance,
         generousLimits(),
         invalid,
         "Expected a finite tolerance and complete face trim graph"},
        {"fragments",
         square,
         unitSquareTrims(),
         tolerance,
         {3, 100, 100000, {}},
         "face_arrangement_budget",
         "Face arrangement fragment limit exceeded"},
        {"duplicate", duplicate, unitSquareTrims(), tolerance, generousLimits(), "face_arrangement_identity",
         "Repeated already-split native edge/p-curve fragment identity"},
        {"outside", outside, unitSquareTrims(), tolerance, generousLimits(), invalid,
         "Fragment lies outside its native UV domain"},
        {"empty range", empty, unitSquareTrims(), tolerance, generousLimits(), invalid,
         "Fragment lies outside its native UV domain"},
        {"zero junction", with(1, lineFragment(2, 0, 3, c2, c3, true)), unitSquareTrims(), tolerance, generousLimits(),
         junction, "Zero junction occurrence"},
        {"far junction", with(1, lineFragment(2, 2, 3, {1, 1e-6}, c3, true)), unitSquareTrims(), tolerance,
         generousLimits(), junction, "One UV junction occurrence has inconsistent endpoints"},
        {"open", open, unitSquareTrims(), tolerance, generousLimits(), "face_arrangement_open",
         "Unconnected cut endpoint"},
        {"regions",
         squareBoundary(false),
         unitSquareTrims(),
         tolerance,
         {100, 0, 100000, {}},
         "face_arrangement_budget",
         "Face arrangement region limit exceeded"},
        {"cycles",
         cut,
         unitSquareTrims(),
         tolerance,
         {100, 0, 100000, {}},
         "face_arrangement_budget",
         "Face arrangement cycle limit exceeded"},
    };
    for (const Case& c : cases) {
        const NativeFaceArrangement result =
            reconstructNativeFaceArrangement(c.fragments, c.trims, c.tolerance, c.limits, {});
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_TRUE(result.regions.empty()) << c.name;
    }
}

TEST(ArrangementFailureTest, JunctionToleranceIsInclusive) {
    auto fragments = squareBoundary(false);
    // The second side starts exactly one tolerance above the first side's end.
    const double gap = 0.5;
    fragments[1] = lineFragment(2, 2, 3, {1, gap}, c3, true);
    const NativeFaceArrangement atTolerance =
        reconstructNativeFaceArrangement(fragments, unitSquareTrims(), gap, generousLimits(), {});
    EXPECT_NE(atTolerance.code, "face_arrangement_junction") << atTolerance.message;
    const NativeFaceArrangement beyond =
        reconstructNativeFaceArrangement(fragments, unitSquareTrims(), std::nextafter(gap, 0.0), generousLimits(), {});
    EXPECT_EQ(beyond.message, "One UV junction occurrence has inconsistent endpoints");
}

TEST(ArrangementFailureTest, WorkBudgetAndCancelLatch) {
    auto fragments = squareBoundary(true);
    fragments.push_back(lineFragment(20, 5, 6, {0.5, 0}, {0.5, 1}, false));
    // Find the exact number of charges by shrinking the budget until it fails.
    std::uint64_t needed = 0;
    for (std::uint64_t budget = 1; budget < 100000; budget *= 2) {
        FaceArrangementLimits limits = generousLimits();
        limits.maxWork = budget;
        if (arrange(fragments, unitSquareTrims(), limits).code == "face_arrangement_ready") {
            needed = budget;
            break;
        }
    }
    ASSERT_GT(needed, 0u);
    std::uint64_t low = needed / 2;
    while (low + 1 < needed) {
        const std::uint64_t mid = (low + needed) / 2;
        FaceArrangementLimits limits = generousLimits();
        limits.maxWork = mid;
        (arrange(fragments, unitSquareTrims(), limits).code == "face_arrangement_ready" ? needed : low) = mid;
    }
    FaceArrangementLimits limits = generousLimits();
    limits.maxWork = needed;
    EXPECT_EQ(arrange(fragments, unitSquareTrims(), limits).code, "face_arrangement_ready");
    limits.maxWork = needed - 1;
    const NativeFaceArrangement short1 = arrange(fragments, unitSquareTrims(), limits);
    EXPECT_EQ(short1.code, "face_arrangement_budget");
    EXPECT_EQ(short1.message, "Face arrangement work limit exceeded");
    EXPECT_TRUE(short1.regions.empty());

    int asked = 0;
    int answerAt = 5;
    const NativeFaceArrangement cancelled =
        arrange(fragments, unitSquareTrims(), generousLimits(), [&] { return ++asked >= answerAt; });
    EXPECT_EQ(cancelled.code, "face_arrangement_cancelled");
    EXPECT_EQ(cancelled.message, "Face arrangement cancelled");
    EXPECT_TRUE(cancelled.regions.empty());
    EXPECT_EQ(asked, answerAt);
}

TEST(ArrangementFailureTest, CoverageAndHostileGeometry) {
    // A cut marked as boundary is used twice by material cycles.
    auto fragments = squareBoundary(true);
    fragments.push_back(lineFragment(20, 5, 6, {0.5, 0}, {0.5, 1}, true));
    const NativeFaceArrangement coverage = arrange(fragments, unitSquareTrims());
    EXPECT_EQ(coverage.code, "face_arrangement_coverage");
    EXPECT_EQ(coverage.message, "Original boundary or interior cut has inconsistent material-side incidence");

    // Boundary fragments of a square, but the face trims are a far smaller
    // square: no cycle side is material where the boundary says it is.
    const auto square = squareBoundary(false);
    const std::vector<NativeTrimLoop> elsewhere = {polygonTrim({{5, 5}, {6, 5}, {6, 6}, {5, 6}})};
    EXPECT_EQ(arrange(square, elsewhere).code, "face_arrangement_coverage");

    // A p-curve that stops dead at its end has no tangent there.
    auto singular = squareBoundary(false);
    singular[0] = {{1, 1, 2, 1},
                   true,
                   1,
                   2,
                   geometry::ParameterBSplineCurve(2, {{0, 0}, {0, 0}, {1, 0}}, {0, 1}, {3, 3}, false, false),
                   0.0,
                   1.0,
                   true,
                   true};
    const NativeFaceArrangement tangent = arrange(singular, unitSquareTrims());
    EXPECT_EQ(tangent.code, "face_arrangement_junction");
    EXPECT_EQ(tangent.message, "Singular junction tangent");
}

}  // namespace
}  // namespace morvi::topology
