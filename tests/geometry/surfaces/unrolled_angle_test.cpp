// Unrolled angles: into the domain, continuous along a polyline, and
// finishing in one step far from the origin where turn-by-turn stepping
// would never end.

#include "geometry/surfaces/unrolled_angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace morvi::geometry {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(UnrolledAngleTest, FirstAngleEntersTheDomainAndLaterOnesFollow) {
    UnrolledAngle angle({kPi, 3.0 * kPi});
    // Angles of a loop turning forward 0.7 pi at a time, given in [0, 2 pi).
    const double given[] = {0.5, 1.2, 1.9, 0.6, 1.3, 0.0};
    const double unrolled[] = {2.5, 3.2, 3.9, 4.6, 5.3, 6.0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(angle.next(given[i] * kPi), unrolled[i] * kPi, 1e-14) << i;

    UnrolledAngle narrow({-kPi / 2.0, kPi / 2.0});
    EXPECT_DOUBLE_EQ(narrow.next(1.75 * kPi), -0.25 * kPi) << "moved down a turn into the domain";
}

TEST(UnrolledAngleTest, FarDomainsFinishWithinATurn) {
    for (const double lower : {1e17, -1e17, 1e6, 300.0}) {
        UnrolledAngle angle({lower, lower + 2.0 * kPi});
        double previous = 0.0;
        for (int i = 0; i < 8; ++i) {
            const double value = angle.next(std::fmod(0.9 * i, 2.0 * kPi));
            ASSERT_TRUE(std::isfinite(value));
            // Within the rounding of that magnitude of the domain.
            const double slack = 2.0 * kPi + std::abs(lower) * 1e-15 * 4.0;
            EXPECT_GE(value, lower - slack) << lower;
            EXPECT_LE(value, lower + 2.0 * slack) << lower;
            EXPECT_TRUE(i == 0 || std::abs(lower) >= 1e15 || std::abs(value - previous) <= kPi + 1e-9) << lower;
            previous = value;
        }
    }
}

}  // namespace
}  // namespace morvi::geometry
