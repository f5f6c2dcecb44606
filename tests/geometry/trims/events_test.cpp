#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/trims/trim_error.h"
#include "geometry/trims/trim_events.h"
#include "tests/geometry/support/trim_loop_fixtures.h"

namespace morvi::geometry {
namespace {

using topology::GeometryRevisionScope;

using trimtest::tolerance;

std::vector<NativeTrimLoop> unitSquare() {
    std::uint64_t index = 0;
    return {trimtest::polygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false, index)};
}

OrderedTrimEvents events(const ParametricCurve& curve, const std::vector<NativeTrimLoop>& loops, bool classify = true,
                         const TrimLimits& limits = {}) {
    return orderedTrimEvents(curve, loops, tolerance, limits, {}, classify);
}

TEST(OrderedTrimEvents, SegmentThroughASquareGivesTwoEventsAndThreeStretches) {
    const std::vector<NativeTrimLoop> loops = unitSquare();
    for (std::uint32_t revision : {1u, 18u, 21u}) {
        GeometryRevisionScope scope(revision);
        const ParametricCurve curve = trimtest::segment(-1, 0.3, 2, 0.6);
        const OrderedTrimEvents result = events(curve, loops);
        ASSERT_EQ(result.code, "trim_events_ready") << result.message;
        EXPECT_EQ(result.message, "Ordered native transverse trim events and classified intervals");
        ASSERT_EQ(result.events.size(), 2u);
        EXPECT_EQ(result.events[0].occurrence, 4u) << "the left side, index 4, is met first";
        EXPECT_EQ(result.events[1].occurrence, 2u);
        EXPECT_TRUE(contains(result.events[0].curveParameter, 1.0 / 3.0) ||
                    std::fabs(result.events[0].curveParameter.lo - 1.0 / 3.0) < 1e-12);
        ASSERT_EQ(result.events[0].hits.size(), 1u);
        ASSERT_EQ(result.intervals.size(), 3u);
        EXPECT_FALSE(result.intervals[0].inside);
        EXPECT_TRUE(result.intervals[1].inside);
        EXPECT_FALSE(result.intervals[2].inside);
        EXPECT_EQ(result.intervals[0].previous.lo, 0.0);
        EXPECT_EQ(result.intervals[2].next.hi, 1.0);

        const OrderedTrimEvents plain = events(curve, loops, false);
        EXPECT_EQ(plain.message, "Complete ordered native transverse trim events");
        EXPECT_EQ(plain.events.size(), 2u);
        EXPECT_TRUE(plain.intervals.empty());
    }
}

TEST(OrderedTrimEvents, MissingCurveAndSubRanges) {
    const std::vector<NativeTrimLoop> loops = unitSquare();
    const ParametricCurve far = trimtest::segment(3, 3, 5, 4);
    const OrderedTrimEvents none = events(far, loops);
    ASSERT_EQ(none.code, "trim_events_ready");
    EXPECT_TRUE(none.events.empty());
    ASSERT_EQ(none.intervals.size(), 1u);
    EXPECT_FALSE(none.intervals[0].inside);
    EXPECT_EQ(none.intervals[0].previous.lo, 0.0);
    EXPECT_EQ(none.intervals[0].next.lo, 1.0);

    // Only the part of the crossing segment inside the square.
    const ParametricCurve crossing = trimtest::segment(-1, 0.5, 2, 0.5);
    const OrderedTrimEvents inner =
        orderedTrimEvents(crossing, loops, tolerance, {}, {}, true, ParameterDomain{0.4, 0.6});
    ASSERT_EQ(inner.code, "trim_events_ready");
    EXPECT_TRUE(inner.events.empty());
    ASSERT_EQ(inner.intervals.size(), 1u);
    EXPECT_TRUE(inner.intervals[0].inside);
}

TEST(OrderedTrimEvents, CrossingAtAVertexMergesFromRevision21) {
    const std::vector<NativeTrimLoop> loops = unitSquare();
    const ParametricCurve diagonal = trimtest::segment(-1, -1, 2, 2);
    {
        GeometryRevisionScope scope(21);
        const OrderedTrimEvents result = events(diagonal, loops);
        ASSERT_EQ(result.code, "trim_events_ready") << result.message;
        ASSERT_EQ(result.events.size(), 2u);
        EXPECT_EQ(result.events[0].hits.size(), 2u) << "both sides meeting at (0, 0)";
        EXPECT_EQ(result.events[1].hits.size(), 2u);
        ASSERT_EQ(result.intervals.size(), 3u);
        EXPECT_TRUE(result.intervals[1].inside);
    }
    GeometryRevisionScope scope(20);
    const OrderedTrimEvents old = events(diagonal, loops);
    if (old.code == "trim_events_ready") {
        // Equal single-value events merge by the exact rule.
        for (const NativeTrimCrossing& e : old.events) EXPECT_EQ(e.hits.size(), 2u);
    } else {
        EXPECT_EQ(old.code, "trim_event_order");
        EXPECT_EQ(old.message, "Trim events have unresolved ordering or a shared junction");
        EXPECT_TRUE(old.events.empty() && old.intervals.empty() && old.touches.empty());
    }
}

TEST(OrderedTrimEvents, CurveAlongAStraightEdge) {
    // Along the bottom side of the square and beyond both of its ends, where
    // the curve lies outside: the overlap cannot be explained and the root
    // search's failure stands at every revision.
    const std::vector<NativeTrimLoop> square = unitSquare();
    const ParametricCurve along = trimtest::segment(-1, 0, 2, 0);
    for (std::uint32_t revision : {17u, 18u, 21u}) {
        GeometryRevisionScope scope(revision);
        EXPECT_EQ(events(along, square).code, "trim_unresolved") << revision;
    }
    // A notched face: running down the notch's side at u = 1 the curve
    // continues into the face below (1, 1).
    std::uint64_t index = 0;
    const std::vector<NativeTrimLoop> notched{
        trimtest::polygonLoop({{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}, false, index)};
    const ParametricCurve down = trimtest::segment(1, 2.5, 1, 0.5);
    {
        GeometryRevisionScope scope(17);
        EXPECT_EQ(events(down, notched, false).code, "trim_unresolved");
    }
    for (std::uint32_t revision : {18u, 21u}) {
        GeometryRevisionScope scope(revision);
        const OrderedTrimEvents result = events(down, notched, false);
        ASSERT_EQ(result.code, "trim_events_ready") << revision << ": " << result.message;
        // Every event lies at one of the notch side's ends, v = 2 or v = 1.
        ASSERT_FALSE(result.events.empty());
        for (const NativeTrimCrossing& e : result.events) {
            const double v = down.evaluate(trimMidpoint(e.curveParameter.lo, e.curveParameter.hi)).point.v;
            EXPECT_TRUE(std::fabs(v - 2.0) < 1e-6 || std::fabs(v - 1.0) < 1e-6) << revision << " v " << v;
        }
    }
}

TEST(OrderedTrimEvents, TouchingAStraightEdgeIsATouchNotAnEvent) {
    GeometryRevisionScope scope(18);
    const std::vector<NativeTrimLoop> loops = unitSquare();
    // A parabola touching the top side from above at (0.5, 1): the certified
    // search cannot separate a tangency, the fallback finds the touch.
    const ParametricCurve dip =
        ParameterBSplineCurve(2, {{0.2, 1.5}, {0.5, 0.5}, {0.8, 1.5}}, {0.0, 1.0}, {3, 3}, false, false);
    const OrderedTrimEvents result = events(dip, loops);
    ASSERT_EQ(result.code, "trim_events_ready") << result.message;
    EXPECT_TRUE(result.events.empty());
    ASSERT_EQ(result.touches.size(), 1u);
    EXPECT_EQ(result.touches[0].occurrence, 3u);
    EXPECT_NEAR(result.touches[0].curveParameter.lo, 0.5, 1e-6);
    EXPECT_NEAR(result.touches[0].trimParameter.lo, 0.5, 1e-6);
}

TEST(OrderedTrimEvents, FailuresEmptyEveryList) {
    const std::vector<NativeTrimLoop> loops = unitSquare();
    const ParametricCurve curve = trimtest::segment(-1, 0.3, 2, 0.6);
    const OrderedTrimEvents budget = events(curve, loops, true, {200000, 1, 20000, 80});
    EXPECT_EQ(budget.code, "trim_budget");
    EXPECT_EQ(budget.message, "Face trim event budget exceeded");
    EXPECT_TRUE(budget.events.empty() && budget.intervals.empty() && budget.touches.empty());
    EXPECT_EQ(orderedTrimEvents(curve, loops, 0.0, {}, {}, true).code, "trim_invalid");
    EXPECT_EQ(orderedTrimEvents(curve, {}, tolerance, {}, {}, true).message,
              "A face requires exactly one outer trim loop");
    EXPECT_EQ(orderedTrimEvents(
                  curve, loops, tolerance, {}, [] { return true; }, true)
                  .code,
              "trim_cancelled");
    const OrderedTrimEvents badRange =
        orderedTrimEvents(curve, loops, tolerance, {}, {}, true, ParameterDomain{0.5, 2.0});
    EXPECT_EQ(badRange.code, "trim_invalid");
    EXPECT_EQ(badRange.message, "Trim interval lies outside its native curve");
}

TEST(TrimEventIntervals, OrderChecksAndSampleRetries) {
    const std::vector<NativeTrimLoop> loops = unitSquare();
    const ParametricCurve curve = trimtest::segment(-1, 0.5, 2, 0.5);
    Curve prepared(curve, 0.0, 1.0);
    TrimContext context(tolerance, {}, {});
    std::vector<ClassifiedTrimInterval> out;
    classifyTrimEventInterval({0.3, 0.3}, {0.3, 0.3}, true, prepared, tolerance, loops, context, out);
    EXPECT_TRUE(out.empty()) << "the same point event twice";
    for (const auto& [p, n] : {std::pair<PatchInterval, PatchInterval>{{0.3, 0.31}, {0.3, 0.31}},
                               std::pair<PatchInterval, PatchInterval>{{0.2, 0.3}, {0.3, 0.4}}}) {
        try {
            classifyTrimEventInterval(p, n, true, prepared, tolerance, loops, context, out);
            ADD_FAILURE() << "overlapping events accepted";
        } catch (const Error& error) {
            EXPECT_EQ(error.code, "trim_event_order");
        }
    }
    classifyTrimEventInterval({0.1, 0.2}, {0.5, 0.6}, false, prepared, tolerance, loops, context, out);
    EXPECT_TRUE(out.empty()) << "no classification asked";
    std::vector<TrimRootEnclosure> roots;
    Curve side(loops[0].occurrences[1].curve, 0.0, 1.0);
    appendSubrangeCrossings(0.5, 0.5, context, curve, side, roots);
    EXPECT_TRUE(roots.empty());
    appendSubrangeCrossings(0.5, 0.9, context, curve, side, roots);
    EXPECT_EQ(roots.size(), 1u);

    // The middle sample lies within the tolerance of a small junction gap,
    // the quarter sample far outside.
    std::uint64_t index = 0;
    NativeTrimLoop gapped{false, {}};
    gapped.occurrences.push_back({++index, trimtest::segment(-1, 0, 0, 0), 0.0, 1.0, true});
    gapped.occurrences.push_back({++index, trimtest::segment(4e-8, 4e-8, 4e-8, 1), 0.0, 1.0, true});
    gapped.occurrences.push_back({++index, trimtest::segment(4e-8, 1, -1, 1), 0.0, 1.0, true});
    gapped.occurrences.push_back({++index, trimtest::segment(-1, 1, -1, 0), 0.0, 1.0, true});
    const std::vector<NativeTrimLoop> gappedLoops{gapped};
    const ParametricCurve probe = trimtest::segment(1.2e-7 - 0.5, -8e-8 - 0.5, 1.2e-7 + 0.5, -8e-8 + 0.5);
    Curve preparedProbe(probe, 0.0, 1.0);
    {
        GeometryRevisionScope scope(17);
        try {
            classifyTrimEventInterval({0.0, 0.0}, {1.0, 1.0}, true, preparedProbe, tolerance, gappedLoops, context,
                                      out);
            ADD_FAILURE() << "revision 17 retried the sample";
        } catch (const Error& error) {
            EXPECT_EQ(error.code, "trim_point_ambiguous");
        }
    }
    GeometryRevisionScope scope(18);
    classifyTrimEventInterval({0.0, 0.0}, {1.0, 1.0}, true, preparedProbe, tolerance, gappedLoops, context, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].inside);
}

TEST(StraightTrimHelpers, StraightOccurrencesAndOverlapEnds) {
    const NativeTrimOccurrence line{1, trimtest::segment(0, 0, 2, 0), 0.25, 0.75, true};
    const StraightOccurrence s = straightOccurrence(line);
    EXPECT_TRUE(s.valid && s.isLine);
    EXPECT_EQ(s.lower, 0.25);
    const NativeTrimOccurrence spline{
        2, ParameterBSplineCurve(2, {{0, 1}, {1, 1}, {2, 1}}, {0.0, 1.0}, {3, 3}, false, false), 0.0, 0.5, true};
    const StraightOccurrence t = straightOccurrence(spline);
    EXPECT_TRUE(t.valid);
    EXPECT_FALSE(t.isLine);
    EXPECT_NEAR(t.upper, 0.5, 1e-15);
    const NativeTrimOccurrence arc{3, ParameterCircle(ParameterPoint2(0, 0), {1, 0}, {0, 1}, {0.0, 1.0}), 0.0, 1.0,
                                   true};
    EXPECT_FALSE(straightOccurrence(arc).valid);

    const ParametricCurve along = trimtest::segment(-1, 0, 3, 0);
    EXPECT_TRUE(runsAlongStraightTrim(along, {0.0, 1.0}, line, tolerance));
    const ParametricCurve tilted = trimtest::segment(-1, 0, 3, 1e-5);
    EXPECT_FALSE(runsAlongStraightTrim(tilted, {0.0, 1.0}, line, tolerance));

    // The bottom side of the unit square overlapped by a longer segment: the
    // face lies above it, so neither end beyond the side is inside.
    GeometryRevisionScope scope(21);
    const std::vector<NativeTrimLoop> loops = unitSquare();
    TrimContext context(tolerance, {}, {});
    std::vector<std::pair<double, double>> pairs;
    EXPECT_FALSE(straightTrimEndEvents(along, {0.0, 1.0}, loops[0].occurrences[0], loops, tolerance, context, pairs));
    EXPECT_TRUE(pairs.empty());
}

}  // namespace
}  // namespace morvi::geometry
