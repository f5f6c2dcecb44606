// Certified cosine and sine enclosures of angles and angle intervals.

#include "geometry/interval/patch_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <thread>

namespace morvi::geometry {
namespace {

bool holds(const PatchInterval& a, long double x) { return a.lo <= x && x <= a.hi; }

TEST(PatchTrig, PointEnclosuresContainTrueValuesAndStayNarrow) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> wide(-300.0, 300.0);
    std::uniform_real_distribution<double> narrow(-7.0, 7.0);
    for (int i = 0; i < 5000; ++i) {
        const double x = (i % 2) ? wide(rng) : narrow(rng);
        const PatchCosSin cs = pointCosSin(x);
        ASSERT_TRUE(holds(cs.cos, std::cos(static_cast<long double>(x)))) << x;
        ASSERT_TRUE(holds(cs.sin, std::sin(static_cast<long double>(x)))) << x;
        // The reduction by the enclosed quarter turn widens with the number of turns.
        const double allowance = 1e-14 + 2e-15 * std::fabs(x);
        EXPECT_LT(cs.cos.hi - cs.cos.lo, allowance) << x;
        EXPECT_LT(cs.sin.hi - cs.sin.lo, allowance) << x;
    }
    // Multiples of a quarter turn, where one function is near 0 and the other near ±1.
    for (int k = -200; k <= 200; ++k) {
        const double x = k * 1.5707963267948966;
        const PatchCosSin cs = pointCosSin(x);
        ASSERT_TRUE(holds(cs.cos, std::cos(static_cast<long double>(x)))) << k;
        ASSERT_TRUE(holds(cs.sin, std::sin(static_cast<long double>(x)))) << k;
        EXPECT_GE(cs.cos.lo, -1.0);
        EXPECT_LE(cs.cos.hi, 1.0);
    }
}

TEST(PatchTrig, PointEnclosuresAtZeroAndQuarterTurn) {
    const PatchCosSin zero = pointCosSin(0.0);
    EXPECT_EQ(zero.cos.hi, 1.0);
    EXPECT_LT(zero.cos.lo, 1.0);
    EXPECT_GT(zero.cos.lo, 1.0 - 1e-14);
    EXPECT_TRUE(holds(zero.sin, 0.0));

    const PatchCosSin quarter = pointCosSin(1.5707963267948966);
    EXPECT_TRUE(holds(quarter.cos, 6.123233995736766e-17L));
    EXPECT_EQ(quarter.sin.hi, 1.0);

    // Far beyond any useful angle the enclosure is the whole range, not garbage.
    const PatchCosSin huge = pointCosSin(1e300);
    EXPECT_EQ(huge.cos.lo, -1.0);
    EXPECT_EQ(huge.cos.hi, 1.0);
    EXPECT_THROW((void)pointCosSin(std::nan("")), std::runtime_error);
}

TEST(PatchTrig, IntervalEnclosuresContainEveryAngleInside) {
    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> start(-120.0, 120.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double widths[] = {0.0, 1e-12, 1e-6, 0.01, 0.3, 1.0, 1.6, 3.2, 6.0, 6.279};
    for (int i = 0; i < 2000; ++i) {
        const double a = start(rng);
        const double b = std::min(128.0, a + widths[i % 10]);
        const PatchCosSin cs = angleCosSin({a, b});
        for (int s = 0; s <= 40; ++s) {
            const long double t = a + (static_cast<long double>(b) - a) * s / 40;
            ASSERT_TRUE(holds(cs.cos, std::cos(t))) << "[" << a << ", " << b << "] at " << static_cast<double>(t);
            ASSERT_TRUE(holds(cs.sin, std::sin(t))) << "[" << a << ", " << b << "] at " << static_cast<double>(t);
        }
        // Extrema inside the interval must be reached exactly.
        for (long long k = static_cast<long long>(std::ceil(a / (M_PI / 2))); k * (M_PI / 2) <= b; ++k) {
            const int q = static_cast<int>(((k % 4) + 4) % 4);
            if (q == 0) {
                EXPECT_EQ(cs.cos.hi, 1.0);
            }
            if (q == 1) {
                EXPECT_EQ(cs.sin.hi, 1.0);
            }
            if (q == 2) {
                EXPECT_EQ(cs.cos.lo, -1.0);
            }
            if (q == 3) {
                EXPECT_EQ(cs.sin.lo, -1.0);
            }
        }
    }
}

TEST(PatchTrig, IntervalEnclosureEdgeRanges) {
    struct Case {
        PatchInterval range;
        bool full;
    };
    const Case cases[] = {
        {{0.0, 6.28}, true},      {{-200.0, -199.0}, true}, {{127.0, 128.5}, true},
        {{-128.5, -127.0}, true}, {{0.1, 6.2}, false},      {{-0.1, 0.1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.range.lo << ", " << c.range.hi << "]");
        const PatchCosSin cs = angleCosSin(c.range);
        const bool full = cs.cos.lo == -1.0 && cs.cos.hi == 1.0 && cs.sin.lo == -1.0 && cs.sin.hi == 1.0;
        EXPECT_EQ(full, c.full);
    }
    const PatchCosSin small = angleCosSin({-0.1, 0.1});
    EXPECT_EQ(small.cos.hi, 1.0);
    EXPECT_LT(small.cos.lo, std::cos(0.1));
    EXPECT_GT(small.cos.lo, std::cos(0.1) - 1e-14);
    const PatchCosSin nearlyTurn = angleCosSin({0.1, 6.2});
    EXPECT_LT(nearlyTurn.cos.hi, 1.0);
    EXPECT_THROW((void)angleCosSin({1.0, 0.0}), std::invalid_argument);
}

TEST(PatchTrig, MemoisedResultsAreBitIdenticalAcrossCallsAndThreads) {
    const PatchCosSin first = angleCosSin({0.25, 0.75});
    const PatchCosSin again = angleCosSin({0.25, 0.75});
    EXPECT_EQ(first.cos.lo, again.cos.lo);
    EXPECT_EQ(first.sin.hi, again.sin.hi);
    // Overwrite many slots, then recompute: the answer does not depend on the table.
    for (int i = 0; i < 20000; ++i) (void)angleCosSin({i * 1e-3, i * 1e-3 + 0.5});
    const PatchCosSin later = angleCosSin({0.25, 0.75});
    EXPECT_EQ(first.cos.lo, later.cos.lo);
    EXPECT_EQ(first.cos.hi, later.cos.hi);
    PatchCosSin other;
    std::thread worker([&] { other = angleCosSin({0.25, 0.75}); });
    worker.join();
    EXPECT_EQ(first.sin.lo, other.sin.lo);
    EXPECT_EQ(first.sin.hi, other.sin.hi);
}

}  // namespace
}  // namespace morvi::geometry
