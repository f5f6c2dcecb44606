#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/trims/trim_events.h"
#include "geometry/trims/trim_loop_cache.h"
#include "geometry/trims/trim_point_classification.h"
#include "tests/geometry/support/trim_loop_fixtures.h"

namespace morvi::geometry {
namespace {

using trimtest::tolerance;

// A spline outer loop with a square hole, and a copy of it whose occurrences
// are declared copies of the original's curves.
struct LoopSets {
    std::vector<NativeTrimLoop> original;
    std::vector<NativeTrimLoop> copy;
};

LoopSets splineFaceWithHole() {
    std::uint64_t index = 0;
    LoopSets sets;
    sets.original.push_back(trimtest::splineLoop(0.0, 4.0, 1.0, 1.0, false, index));
    sets.original.push_back(trimtest::polygonLoop({{1.5, 0.8}, {2.5, 0.8}, {2.5, 1.2}, {1.5, 1.2}}, true, index));
    sets.copy = sets.original;
    return sets;
}

void declareCopies(TrimLoopCache& cache, const LoopSets& sets) {
    for (std::size_t l = 0; l < sets.copy.size(); ++l) {
        for (std::size_t i = 0; i < sets.copy[l].occurrences.size(); ++i)
            cache.shareCurve(sets.copy[l].occurrences[i], sets.original[l].occurrences[i].curve);
    }
}

// Answers under every budget from one unit up to the first that lets the
// uncached call finish, after the cache has learnt with a large budget: a
// repeat that charged one unit more or less than the full call would answer
// differently under one of them.
template <class Call, class Compare>
void expectSameUnderEveryBudget(const Call& call, const Compare& compare, std::set<std::string>& seen) {
    (void)call(TrimLimits{}, true);
    for (std::uint64_t budget = 1; budget < 100000; ++budget) {
        SCOPED_TRACE(budget);
        const TrimLimits limits{budget, 4096, 20000, 80};
        const auto plain = call(limits, false);
        seen.insert(plain.code);
        compare(call(limits, true), plain);
        if (plain.code != "trim_budget") break;
    }
}

TEST(TrimLoopCache, PointClassificationAnswersAsWithoutTheCacheUnderEveryBudget) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const LoopSets sets = splineFaceWithHole();
    std::uint64_t gapIndex = 0;
    // Open: the last corner does not return to the first.
    NativeTrimLoop open = trimtest::polygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false, gapIndex);
    open.occurrences.back().curve = trimtest::segment(0, 1, 0, 0.5);
    const std::vector<NativeTrimLoop> openSet{open};
    const ParameterPoint2 points[] = {{2.0, 1.0}, {0.5, 1.2}, {3.0, 0.2}, {2.0, 1.9}, {-1.0, 1.0}, {2.5, 1.0}};

    TrimLoopCache cache;
    declareCopies(cache, sets);
    std::set<std::string> seen;
    for (const ParameterPoint2& p : points) {
        for (const std::vector<NativeTrimLoop>* loops : {&sets.original, &sets.copy, &openSet}) {
            expectSameUnderEveryBudget(
                [&](const TrimLimits& limits, bool cached) {
                    return classifyTrimPoint(*loops, p, tolerance, limits, {}, cached ? &cache : nullptr);
                },
                [&](const TrimPointClassification& cached, const TrimPointClassification& plain) {
                    EXPECT_EQ(cached.location, plain.location) << p.u << "," << p.v;
                    EXPECT_EQ(cached.code, plain.code) << p.u << "," << p.v;
                    EXPECT_EQ(cached.message, plain.message);
                },
                seen);
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"trim_budget", "trim_open_loop", "trim_point_ambiguous",
                                           "trim_point_classified"}));
}

void expectSameEvents(const OrderedTrimEvents& cached, const OrderedTrimEvents& plain) {
    EXPECT_EQ(cached.code, plain.code);
    EXPECT_EQ(cached.message, plain.message);
    ASSERT_EQ(cached.events.size(), plain.events.size());
    for (std::size_t i = 0; i < plain.events.size(); ++i) {
        EXPECT_EQ(cached.events[i].occurrence, plain.events[i].occurrence);
        EXPECT_EQ(cached.events[i].curveParameter.lo, plain.events[i].curveParameter.lo);
        EXPECT_EQ(cached.events[i].curveParameter.hi, plain.events[i].curveParameter.hi);
        EXPECT_EQ(cached.events[i].trimParameter.lo, plain.events[i].trimParameter.lo);
        EXPECT_EQ(cached.events[i].trimParameter.hi, plain.events[i].trimParameter.hi);
    }
    ASSERT_EQ(cached.intervals.size(), plain.intervals.size());
    for (std::size_t i = 0; i < plain.intervals.size(); ++i)
        EXPECT_EQ(cached.intervals[i].inside, plain.intervals[i].inside);
}

TEST(TrimLoopCache, OrderedEventsAnswerAsWithoutTheCacheUnderEveryBudget) {
    // The newest revision searches trims for the points near a probe's ends.
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const LoopSets sets = splineFaceWithHole();
    // A short probe across the upper spline arc and one through the hole.
    const ParametricCurve probes[] = {trimtest::segment(0.4, 1.9, 0.4, 1.3), trimtest::segment(1.2, 1.0, 2.8, 1.0)};
    TrimLoopCache cache;
    declareCopies(cache, sets);
    std::set<std::string> seen;
    for (const ParametricCurve& probe : probes) {
        expectSameUnderEveryBudget(
            [&](const TrimLimits& limits, bool cached) {
                return orderedTrimEvents(probe, sets.copy, tolerance, limits, {}, true, std::nullopt,
                                         cached ? &cache : nullptr);
            },
            expectSameEvents, seen);
    }
    EXPECT_TRUE(seen.count("trim_budget") == 1 && seen.count("trim_events_ready") == 1);
    const OrderedTrimEvents across =
        orderedTrimEvents(probes[1], sets.copy, tolerance, {}, {}, true, std::nullopt, &cache);
    ASSERT_EQ(across.code, "trim_events_ready") << across.message;
    EXPECT_EQ(across.events.size(), 2u) << "enters and leaves the hole";
}

}  // namespace
}  // namespace morvi::geometry
