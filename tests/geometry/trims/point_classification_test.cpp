#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/trims/trim_error.h"
#include "geometry/trims/trim_point_classification.h"
#include "tests/geometry/support/trim_loop_fixtures.h"

namespace morvi::geometry {
namespace {

using trimtest::pi;

using trimtest::tolerance;

TrimPointClassification classify(const std::vector<NativeTrimLoop>& loops, double u, double v,
                                 const TrimLimits& limits = {}, std::function<bool()> cancel = {},
                                 double tol = tolerance) {
    return classifyTrimPoint(loops, ParameterPoint2(u, v), tol, limits, std::move(cancel));
}

std::vector<NativeTrimLoop> squareWithHole() {
    std::uint64_t index = 0;
    std::vector<NativeTrimLoop> loops;
    loops.push_back(trimtest::polygonLoop({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, false, index));
    loops.push_back(trimtest::circleLoop(2.0, 2.0, 1.0, true, index, false));
    return loops;
}

TEST(TrimVertexSide, DecidesAboveBelowAndRefusesTheRayLine) {
    const ParameterPoint2 q(1.0, 1.0);
    EXPECT_TRUE(vertexAboveRay(q, 0.0, ParameterPoint2(5.0, 3.0)));
    EXPECT_FALSE(vertexAboveRay(q, 0.0, ParameterPoint2(-5.0, -3.0)));
    EXPECT_TRUE(vertexAboveRay(q, 0.5, ParameterPoint2(1.0, 1.0 + 1e-9)));
    // On the line exactly, and off it by less than the rounding of f.
    for (const ParameterPoint2& p :
         {ParameterPoint2(3.0, 1.0), ParameterPoint2(2.0, 0.5), ParameterPoint2(1e16, 1.0 + 1e-300)}) {
        const double s = p.u == 2.0 ? 0.5 : 0.0;
        try {
            (void)vertexAboveRay(q, s, p);
            ADD_FAILURE() << "no alignment for (" << p.u << ", " << p.v << ")";
        } catch (const Error& error) {
            EXPECT_EQ(error.code, "trim_ray_alignment");
            EXPECT_STREQ(error.what(), "Winding ray is aligned with a trim vertex");
        }
    }
    EXPECT_THROW((void)vertexAboveRay(q, 1e300, ParameterPoint2(1e300, 0.0)), std::runtime_error);
}

TEST(TrimSegmentCrossing, CountsOnlyTheForwardHalfWithDirection) {
    const ParameterPoint2 q(0.0, 0.0);
    // Upward and downward segments right of q, and one left of q.
    EXPECT_EQ(segmentRayCrossing(ParameterPoint2(1, -1), ParameterPoint2(1, 1), q, 0.0), 1);
    EXPECT_EQ(segmentRayCrossing(ParameterPoint2(1, 1), ParameterPoint2(1, -1), q, 0.0), -1);
    EXPECT_EQ(segmentRayCrossing(ParameterPoint2(-1, -1), ParameterPoint2(-1, 1), q, 0.0), 0);
    EXPECT_EQ(segmentRayCrossing(ParameterPoint2(1, 1), ParameterPoint2(2, 2), q, 0.0), 0);
    // The tilted ray (1, -s) with s = 1 heads down-right: a vertical segment at
    // u = 1 crosses it at v = -1.
    EXPECT_EQ(segmentRayCrossing(ParameterPoint2(1, -2), ParameterPoint2(1, 0), q, 1.0), 1);
    EXPECT_EQ(segmentRayCrossing(ParameterPoint2(1, 0.5), ParameterPoint2(1, 2), q, 1.0), 0);
    try {
        (void)segmentRayCrossing(ParameterPoint2(-1, -1), ParameterPoint2(1, 1), q, 0.5);
        ADD_FAILURE() << "segment through the point was counted";
    } catch (const Error& error) {
        EXPECT_EQ(error.code, "trim_point_ambiguous");
        EXPECT_STREQ(error.what(), "Point winding is numerically unresolved");
    }
}

struct FailureCase {
    const char* name;
    std::vector<NativeTrimLoop> loops;
    TrimLimits limits;
    double tol;
    std::string code;
    std::string message;
};

std::vector<FailureCase> failureCases() {
    std::vector<FailureCase> cases;
    std::uint64_t index = 0;
    const auto square = [&](bool inner) {
        return trimtest::polygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, inner, index);
    };
    cases.push_back({"no loops", {}, {}, tolerance, "trim_invalid", "A face requires exactly one outer trim loop"});
    cases.push_back(
        {"only a hole", {square(true)}, {}, tolerance, "trim_invalid", "A face requires exactly one outer trim loop"});
    cases.push_back({"two outer loops",
                     {square(false), square(false)},
                     {},
                     tolerance,
                     "trim_invalid",
                     "A face requires exactly one outer trim loop"});
    cases.push_back({"empty loop",
                     {square(false), NativeTrimLoop{true, {}}},
                     {},
                     tolerance,
                     "trim_invalid",
                     "An empty face trim loop was supplied"});
    {
        NativeTrimLoop repeated = square(false);
        repeated.occurrences[2].index = repeated.occurrences[0].index;
        cases.push_back(
            {"repeated index", {repeated}, {}, tolerance, "trim_invalid", "Trim occurrence keys must be unique"});
        NativeTrimLoop zero = square(false);
        zero.occurrences[1].index = 0;
        cases.push_back({"zero index", {zero}, {}, tolerance, "trim_invalid", "Trim occurrence keys must be unique"});
        NativeTrimLoop open = square(false);
        open.occurrences[1].curve = trimtest::segment(1.0, 2e-7, 1.0, 1.0);
        cases.push_back({"open loop",
                         {open},
                         {},
                         tolerance,
                         "trim_open_loop",
                         "Native UV trim occurrences do not form a closed loop"});
        NativeTrimLoop outside = square(false);
        outside.occurrences[0].upper = 1.5;
        cases.push_back({"range past the curve",
                         {outside},
                         {},
                         tolerance,
                         "trim_invalid",
                         "Trim interval lies outside its native curve"});
    }
    const NativeTrimLoop good = square(false);
    const std::string badLimits = "Invalid trim tolerance or limits";
    for (double tol : {0.0, -1e-7, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        cases.push_back({"bad tolerance", {good}, {}, tol, "trim_invalid", badLimits});
    cases.push_back({"zero work", {good}, {0, 4096, 20000, 80}, tolerance, "trim_invalid", badLimits});
    cases.push_back({"zero events", {good}, {200000, 0, 20000, 80}, tolerance, "trim_invalid", badLimits});
    cases.push_back({"zero subdivision", {good}, {200000, 4096, 0, 80}, tolerance, "trim_invalid", badLimits});
    cases.push_back({"depth 0", {good}, {200000, 4096, 20000, 0}, tolerance, "trim_invalid", badLimits});
    cases.push_back({"depth 129", {good}, {200000, 4096, 20000, 129}, tolerance, "trim_invalid", badLimits});
    cases.push_back({"work budget 1",
                     {good},
                     {1, 4096, 20000, 80},
                     tolerance,
                     "trim_budget",
                     "Trim reconstruction work budget exceeded"});
    cases.push_back({"occurrence budget",
                     {good},
                     {200000, 4096, 3, 80},
                     tolerance,
                     "trim_budget",
                     "Native trim occurrence budget exceeded"});
    return cases;
}

TEST(TrimPointClassification, RefusesMalformedLoopsLimitsAndBudgets) {
    for (const FailureCase& c : failureCases()) {
        const TrimPointClassification result = classify(c.loops, 0.5, 0.5, c.limits, {}, c.tol);
        EXPECT_EQ(result.location, TrimLocation::unresolved) << c.name;
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
    }
}

TEST(TrimPointClassification, DepthLimitsAndCancellation) {
    const std::vector<NativeTrimLoop> loops = squareWithHole();
    EXPECT_EQ(classify(loops, 0.5, 0.5, {200000, 4096, 20000, 128}).location, TrimLocation::inside);
    int polls = 0;
    const TrimPointClassification cancelled = classify(loops, 0.5, 0.5, {}, [&polls] {
        ++polls;
        return true;
    });
    EXPECT_EQ(cancelled.code, "trim_cancelled");
    EXPECT_EQ(cancelled.message, "Trim reconstruction cancelled");
    EXPECT_EQ(polls, 1) << "validation's charge polls first";
    // A later cancellation interrupts the winding itself.
    int calls = 0;
    const TrimPointClassification late = classify(loops, 0.5, 0.5, {}, [&calls] { return ++calls > 12; });
    EXPECT_EQ(late.code, "trim_cancelled");
    // Bisection near the boundary needs stack room.
    std::uint64_t index = 0;
    const std::vector<NativeTrimLoop> disc{trimtest::circleLoop(0.0, 0.0, 1.0, false, index)};
    const TrimPointClassification tight = classify(disc, 0.0, 1.0 - 1e-5, {200000, 4096, 2, 80});
    EXPECT_EQ(tight.code, "trim_budget");
    EXPECT_EQ(tight.message, "Trim point subdivision budget exceeded");
}

TEST(TrimPointClassification, HolesOrientationAndSuccessTexts) {
    const std::vector<NativeTrimLoop> loops = squareWithHole();
    const TrimPointClassification inside = classify(loops, 0.5, 0.5);
    EXPECT_EQ(inside.location, TrimLocation::inside);
    EXPECT_EQ(inside.code, "trim_point_classified");
    EXPECT_EQ(inside.message, "Native trim winding classified");
    EXPECT_EQ(classify(loops, 2.0, 2.0).location, TrimLocation::outside) << "inside the hole";
    EXPECT_EQ(classify(loops, 5.0, 2.0).location, TrimLocation::outside);
    EXPECT_EQ(classify(loops, -1e9, 3e9).location, TrimLocation::outside);

    // Clockwise outer loop classifies the same.
    std::uint64_t index = 0;
    std::vector<NativeTrimLoop> clockwise{trimtest::polygonLoop({{0, 0}, {0, 4}, {4, 4}, {4, 0}}, false, index)};
    EXPECT_EQ(classify(clockwise, 0.5, 0.5).location, TrimLocation::inside);
    EXPECT_EQ(classify(clockwise, 4.5, 0.5).location, TrimLocation::outside);
}

TEST(TrimPointClassification, PointsOnOrNearTheBoundaryAreNeverGuessed) {
    const std::vector<NativeTrimLoop> loops = squareWithHole();
    struct Case {
        double u, v;
        const char* message;
    };
    const Case cases[] = {
        {2.0, 0.0, "Point is on or too near a native trim boundary"},
        {2.0, 4.0 - 0.5 * tolerance, "Point is on or too near a native trim boundary"},
        {2.0 + std::cos(0.3), 2.0 + std::sin(0.3), "Point is on or too near a native trim boundary"},
        {3.0 + 0.9 * tolerance, 2.0, "Point is on or too near a native trim boundary"},
    };
    for (const Case& c : cases) {
        const TrimPointClassification result = classify(loops, c.u, c.v);
        EXPECT_EQ(result.location, TrimLocation::unresolved) << c.u << ", " << c.v;
        EXPECT_EQ(result.code, "trim_point_ambiguous");
        EXPECT_EQ(result.message, c.message);
    }
    // Just beyond the tolerance the answer is certified again.
    EXPECT_EQ(classify(loops, 2.0, 4.0 - 3 * tolerance).location, TrimLocation::inside);
    EXPECT_EQ(classify(loops, 2.0, 4.0 + 3 * tolerance).location, TrimLocation::outside);
}

TEST(TrimPointClassification, SmallJunctionGapIsAmbiguousOnlyNearIt) {
    // The first side ends at (0, 0); the next starts at (4e-8, 4e-8), a gap
    // the closure check accepts. The point is farther than the tolerance
    // from both sides along some axis, but within it of the gap's box.
    std::uint64_t index = 0;
    NativeTrimLoop loop{false, {}};
    loop.occurrences.push_back({++index, trimtest::segment(-1, 0, 0, 0), 0.0, 1.0, true});
    loop.occurrences.push_back({++index, trimtest::segment(4e-8, 4e-8, 4e-8, 1), 0.0, 1.0, true});
    loop.occurrences.push_back({++index, trimtest::segment(4e-8, 1, -1, 1), 0.0, 1.0, true});
    loop.occurrences.push_back({++index, trimtest::segment(-1, 1, -1, 0), 0.0, 1.0, true});
    const std::vector<NativeTrimLoop> loops{loop};
    const TrimPointClassification near = classify(loops, 1.2e-7, -8e-8);
    EXPECT_EQ(near.code, "trim_point_ambiguous");
    EXPECT_EQ(near.message, "Point is too near a trim junction");
    EXPECT_EQ(classify(loops, -0.5, 0.5).location, TrimLocation::inside);
    EXPECT_EQ(classify(loops, 3e-7, -3e-7).location, TrimLocation::outside);
}

TEST(TrimPointClassification, RayThroughAVertexMovesToTheNextRayAndAllFiveFail) {
    std::uint64_t index = 0;
    // The first ray from (0, 0) runs through the corner (1, -0.271828).
    const double s0 = 0.271828;
    std::vector<NativeTrimLoop> first{trimtest::polygonLoop({{-1, -1}, {1, -s0}, {1, 2}, {-1, 2}}, false, index)};
    EXPECT_EQ(classify(first, 0.0, 0.0).location, TrimLocation::inside);
    EXPECT_EQ(classify(first, 3.0, 0.0).location, TrimLocation::outside);

    // A polygon with a corner on each of the five rays.
    index = 0;
    std::vector<ParameterPoint2> corners;
    for (double s : {1.732051, 0.618034, 0.271828, 0.0, -0.414214}) corners.emplace_back(1.0, -s);
    corners.emplace_back(-1.0, 0.5);
    corners.emplace_back(-1.0, -2.0);
    std::vector<NativeTrimLoop> star{trimtest::polygonLoop(corners, false, index)};
    // Order the corners so that the polygon is simple: by angle around (0, 0).
    std::sort(corners.begin(), corners.end(), [](const ParameterPoint2& a, const ParameterPoint2& b) {
        return std::atan2(a.v, a.u) < std::atan2(b.v, b.u);
    });
    index = 0;
    star = {trimtest::polygonLoop(corners, false, index)};
    const TrimPointClassification result = classify(star, 0.0, 0.0);
    EXPECT_EQ(result.code, "trim_point_ambiguous");
    EXPECT_EQ(result.message, "All deterministic winding rays meet unresolved trim vertices");
}

TEST(TrimPointClassification, HostileMagnitudesEndInResultsNotCrashes) {
    std::uint64_t index = 0;
    const std::vector<NativeTrimLoop> huge{
        trimtest::polygonLoop({{-1e150, -1e150}, {1e150, -1e150}, {1e150, 1e150}, {-1e150, 1e150}}, false, index)};
    const TrimPointClassification centre = classify(huge, 0.0, 0.0);
    if (centre.location == TrimLocation::unresolved) {
        EXPECT_EQ(centre.code, "trim_invalid");
        EXPECT_TRUE(centre.message == "Patch product overflow" || centre.message == "Non-finite patch arithmetic")
            << centre.message;
    } else {
        EXPECT_EQ(centre.location, TrimLocation::inside);
    }
    const std::vector<NativeTrimLoop> square = squareWithHole();
    const TrimPointClassification farAway = classify(square, 1.7e308, -1.7e308);
    EXPECT_NE(farAway.location, TrimLocation::inside) << farAway.message;
    // Loop points come from rounded enclosures, so a subnormal tolerance is
    // finer than any closure can be shown to be; a tolerance of 1e-13 is not.
    EXPECT_EQ(classify(square, 0.5, 0.5, {}, {}, 1e-320).code, "trim_open_loop");
    EXPECT_EQ(classify(square, 0.5, 0.5, {}, {}, 1e-13).location, TrimLocation::inside);
    EXPECT_EQ(classify(square, 2.0, 2.0, {}, {}, 1e-13).location, TrimLocation::outside);
}

// Faces of every curve kind with holes: the certified answer must agree with
// an independent dense polygon winding wherever it is inside or outside, and
// must never answer for points within the tolerance of a trim.
class TrimClassificationAgreement : public ::testing::TestWithParam<int> {};

std::vector<NativeTrimLoop> agreementLoops(int variant) {
    std::uint64_t index = 0;
    std::vector<NativeTrimLoop> loops;
    switch (variant) {
        case 0:  // square with circle, ellipse and triangle holes
            loops.push_back(trimtest::polygonLoop({{0, 0}, {10, 0}, {10, 6}, {0, 6}}, false, index));
            loops.push_back(trimtest::circleLoop(2.0, 3.0, 1.2, true, index));
            loops.push_back(trimtest::ellipseLoop(5.5, 3.0, 1.5, 0.6, true, index));
            loops.push_back(trimtest::polygonLoop({{7.5, 1}, {9.5, 1}, {8.5, 5}}, true, index));
            break;
        case 1:  // spline outer loop with a circle hole
            loops.push_back(trimtest::splineLoop(0.0, 8.0, 0.0, 3.0, false, index));
            loops.push_back(trimtest::circleLoop(4.0, 0.5, 0.8, true, index, false));
            break;
        case 2:  // circle outer loop with a spline hole
            loops.push_back(trimtest::circleLoop(0.0, 0.0, 5.0, false, index));
            loops.push_back(trimtest::splineLoop(-3.0, 3.0, 0.0, 1.5, true, index));
            break;
        default:  // a periodic strip as on a cylinder: seam sides, spline hole
            loops.push_back(trimtest::polygonLoop({{0, 0}, {2 * pi, 0}, {2 * pi, 3}, {0, 3}}, false, index));
            loops.push_back(trimtest::splineLoop(1.0, 4.0, 1.5, 0.7, true, index));
            break;
    }
    return loops;
}

TEST_P(TrimClassificationAgreement, CertifiedAnswersMatchBruteForceWinding) {
    for (std::uint32_t revision : {1u, 18u}) {
        topology::GeometryRevisionScope scope(revision);
        const std::vector<NativeTrimLoop> loops = agreementLoops(GetParam());
        const std::vector<trimtest::SampledLoop> sampled = trimtest::sampleLoops(loops);
        double uMin = INFINITY, uMax = -INFINITY, vMin = INFINITY, vMax = -INFINITY;
        for (const auto& loop : sampled) {
            for (const auto& p : loop.points) {
                uMin = std::min(uMin, p.u), uMax = std::max(uMax, p.u);
                vMin = std::min(vMin, p.v), vMax = std::max(vMax, p.v);
            }
        }
        std::mt19937_64 random(17 + GetParam());
        std::uniform_real_distribution<double> ur(uMin - 0.5, uMax + 0.5), vr(vMin - 0.5, vMax + 0.5);
        std::vector<ParameterPoint2> points;
        for (int i = 0; i < 300; ++i) points.emplace_back(ur(random), vr(random));
        // Points near the trims: boundary samples pushed off by a few tolerances.
        std::uniform_int_distribution<std::size_t> pick(0, 1u << 30);
        for (const auto& loop : sampled) {
            for (int i = 0; i < 40; ++i) {
                const ParameterPoint2& p = loop.points[pick(random) % loop.points.size()];
                for (double offset : {0.0, 0.4 * tolerance, 1e-4, -1e-4, 1e-3})
                    points.emplace_back(p.u + offset, p.v - offset);
            }
        }
        int certified = 0;
        for (const ParameterPoint2& p : points) {
            const TrimPointClassification result = classifyTrimPoint(loops, p, tolerance, {}, {});
            const double distance = trimtest::bruteForceDistance(sampled, p.u, p.v);
            if (distance < 0.5 * tolerance) {
                EXPECT_EQ(result.location, TrimLocation::unresolved) << p.u << ", " << p.v;
            }
            if (result.location == TrimLocation::unresolved) {
                // Only points near a trim may stay unresolved.
                EXPECT_LT(distance, 1e-3) << result.message << " at " << p.u << ", " << p.v;
                continue;
            }
            ++certified;
            // The dense polygon is within ~1e-5 of the curves; nearer points
            // cannot be judged by it.
            if (distance < 1e-4 * 0.5) continue;
            const bool expected = trimtest::bruteForceInside(sampled, p.u, p.v);
            EXPECT_EQ(result.location == TrimLocation::inside, expected)
                << "revision " << revision << " point " << p.u << ", " << p.v;
        }
        EXPECT_GT(certified, 300);
    }
}

INSTANTIATE_TEST_SUITE_P(CurveKinds, TrimClassificationAgreement, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace morvi::geometry
