// Periodic face loops: bands cut along a seam, caps closed through a pole,
// non-winding faces shifted into one period, the seam search, spline
// surfaces closed in v, and the torus elbow whose loops wind round the tube.
// Oracles: the exact developed areas of the polygons and the surfaces' own
// points at every added sample.

#include "topology/trims/periodic_face_loops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/surfaces/conical_surface.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/planar_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/toroidal_surface.h"

namespace morvi::topology {
namespace {

using geometry::Direction3;
using geometry::Point3;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

const geometry::AxisPlacement3 kPlacement(Point3(1, -2, 0.5), Direction3(0, 1, 1), Direction3(1, 0, 0));

double parameterArea(const FaceLoopSamples& loop) {
    double twice = 0.0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const auto& a = loop[i].parameter;
        const auto& b = loop[(i + 1) % loop.size()].parameter;
        twice += a.u * b.v - b.u * a.v;
    }
    return twice / 2.0;
}

// Points at angles a(k) and heights h(k) on the cylinder.
template <class Angle, class Height>
std::vector<Point3> cylinderLoop(const geometry::CylindricalSurface& cylinder, int count, Angle angle, Height height) {
    std::vector<Point3> loop;
    for (int k = 0; k < count; ++k) loop.push_back(cylinder.evaluatePeriodic(angle(k), height(k)).point);
    return loop;
}

geometry::CylindricalSurface bandCylinder() { return {{1, 1}, kPlacement, 2.0, {{0.0, kTwoPi}, {-3.0, 3.0}}}; }

TEST(PeriodicFaceLoopsTest, CylinderBandIsCutIntoOnePeriod) {
    const auto cylinder = bandCylinder();
    const auto lower = cylinderLoop(cylinder, 16, [](int k) { return k * kTwoPi / 16; }, [](int) { return 0.0; });
    const auto upper = cylinderLoop(cylinder, 16, [](int k) { return -k * kTwoPi / 16; }, [](int) { return 2.0; });
    const auto result = periodicFaceLoops(cylinder, {lower, upper}, true);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->cutOpen);
    ASSERT_EQ(result->loops.size(), 2u);
    EXPECT_TRUE(result->loops[1].empty());
    const FaceLoopSamples& polygon = result->loops[0];
    // 16 + 1 (the seam end) + 15 + (16 + 1) + 15.
    EXPECT_EQ(polygon.size(), 64u);
    const auto [least, most] = std::minmax_element(polygon.begin(), polygon.end(), [](const auto& a, const auto& b) {
        return a.parameter.u < b.parameter.u;
    });
    EXPECT_EQ(least->parameter.u, 0.0);
    EXPECT_NEAR(most->parameter.u, kTwoPi, 1e-15);
    EXPECT_NEAR(parameterArea(polygon), kTwoPi * 2.0, 1e-12);
    for (const FaceLoopSample& sample : polygon) {
        EXPECT_LT((cylinder.evaluatePeriodic(sample.parameter.u, sample.parameter.v).point - sample.point).length(),
                  1e-12);
    }
    EXPECT_NEAR(result->uScale, 2.0, 1e-14);
    EXPECT_NEAR(result->vScale, 1.0, 1e-14);
}

TEST(PeriodicFaceLoopsTest, NonWindingFacesAreShiftedNotCut) {
    const auto cylinder = bandCylinder();
    const auto patch = cylinderLoop(cylinder, 4, [](int k) { return 5.5 + (k == 1 || k == 2 ? 1.0 : 0.0); },
                                    [](int k) { return k < 2 ? -1.0 : 1.0; });
    EXPECT_FALSE(periodicFaceLoops(cylinder, {patch}, true).has_value()) << "a lone patch has no cut";
    // The hole's first point reads angle 0.1, a period away from the patch.
    const auto hole = cylinderLoop(cylinder, 4, [](int k) { return 0.1 - (k == 1 || k == 2 ? 0.2 : 0.0); },
                                   [](int k) { return k < 2 ? -0.5 : 0.5; });
    const auto result = periodicFaceLoops(cylinder, {patch, hole}, true);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->cutOpen);
    EXPECT_NEAR(result->loops[1][0].parameter.u, 0.1 + kTwoPi, 1e-12);
    EXPECT_NEAR(parameterArea(result->loops[0]), 2.0, 1e-12);
    EXPECT_NEAR(parameterArea(result->loops[1]), -0.2, 1e-12);
}

TEST(PeriodicFaceLoopsTest, SeamSearchAvoidsAHoleOrGivesUp) {
    const auto cylinder = bandCylinder();
    const auto lower = cylinderLoop(cylinder, 32, [](int k) { return k * kTwoPi / 32 + 0.01; }, [](int) { return -2.0; });
    const auto upper = cylinderLoop(cylinder, 32, [](int k) { return -k * kTwoPi / 32 + 0.01; }, [](int) { return 2.0; });
    // A hole going almost all the way round, open over [gap - 0.05, gap + 0.05].
    const auto holeWithGapAt = [&](double gap) {
        std::vector<Point3> hole;
        for (int k = 0; k <= 40; ++k) hole.push_back(cylinder.evaluatePeriodic(gap + 0.05 + k * (kTwoPi - 0.1) / 40, -1.0).point);
        for (int k = 40; k >= 0; --k) hole.push_back(cylinder.evaluatePeriodic(gap + 0.05 + k * (kTwoPi - 0.1) / 40, 1.0).point);
        return hole;
    };
    // Between candidates 0 and 1: every seam position cuts the hole.
    EXPECT_FALSE(periodicFaceLoops(cylinder, {lower, upper, holeWithGapAt(kTwoPi / 64)}, true).has_value());
    // Around candidate 3: the first three fail, the fourth is used.
    const auto result = periodicFaceLoops(cylinder, {lower, upper, holeWithGapAt(3 * kTwoPi / 32)}, true);
    ASSERT_TRUE(result.has_value());
    EXPECT_NEAR(result->loops[0].front().parameter.u, 3 * kTwoPi / 32, 1e-15);
}

TEST(PeriodicFaceLoopsTest, SampleWithinToleranceOfTheSeamLiesOnIt) {
    const auto cylinder = bandCylinder();
    const auto lower = cylinderLoop(cylinder, 8, [](int k) { return k * kTwoPi / 8 - (k == 0 ? 1e-11 : 0.0); },
                                    [](int) { return 0.0; });
    const auto upper = cylinderLoop(cylinder, 8, [](int k) { return -k * kTwoPi / 8; }, [](int) { return 1.0; });
    const auto result = periodicFaceLoops(cylinder, {lower, upper}, true);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->loops[0].front().parameter.u, 0.0) << "on the seam s, not on s + P";
    EXPECT_EQ(result->loops[0].front().point, lower[0]);
}

TEST(PeriodicFaceLoopsTest, HemisphereClosesThroughThePole) {
    const geometry::SphericalSurface sphere({1, 2}, kPlacement, 3.0, {{0.0, kTwoPi}, {-kTwoPi / 4, kTwoPi / 4}});
    std::vector<Point3> equator;
    for (int k = 0; k < 12; ++k) equator.push_back(sphere.evaluatePeriodic(k * kTwoPi / 12, 0.0).point);
    for (const bool sameSense : {true, false}) {
        const auto result = periodicFaceLoops(sphere, {equator}, sameSense);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->cutOpen);
        const FaceLoopSamples& polygon = result->loops[0];
        // 12 + 1 + 15 + 17 + 15.
        ASSERT_EQ(polygon.size(), 60u);
        const double pole = sameSense ? kTwoPi / 4 : -kTwoPi / 4;
        for (std::size_t i = 28; i < 45; ++i) EXPECT_EQ(polygon[i].parameter.v, pole) << i;
        EXPECT_NEAR(parameterArea(polygon), kTwoPi * pole, 1e-12);
    }
    const geometry::SphericalSurface zone({1, 3}, kPlacement, 3.0, {{0.0, kTwoPi}, {-1.0, 1.0}});
    EXPECT_FALSE(periodicFaceLoops(zone, {equator}, true).has_value());
}

TEST(PeriodicFaceLoopsTest, TorusBandIsCutAndTheElbowIsRefused) {
    const geometry::ToroidalSurface torus({1, 4}, kPlacement, 5.0, 1.0, {{0.0, kTwoPi}, {0.0, kTwoPi}});
    const auto around = [&](double tube, int direction) {
        std::vector<Point3> loop;
        for (int k = 0; k < 12; ++k) loop.push_back(torus.evaluatePeriodic(direction * k * kTwoPi / 12, tube).point);
        return loop;
    };
    const auto band = periodicFaceLoops(torus, {around(0.5, 1), around(1.5, -1)}, true);
    ASSERT_TRUE(band.has_value());
    EXPECT_TRUE(band->cutOpen);
    EXPECT_NEAR(parameterArea(band->loops[0]), kTwoPi * 1.0, 1e-12);

    // A seamless elbow: a quarter of the torus, bounded by two loops round
    // the tube. They wind in the tube angle, which has no polygon here.
    const geometry::ToroidalSurface elbow({1, 5}, kPlacement, 5.0, 1.0, {{0.0, kTwoPi / 4}, {0.0, kTwoPi}});
    const auto tubeLoop = [&](double u, int direction) {
        std::vector<Point3> loop;
        for (int k = 0; k < 12; ++k) loop.push_back(elbow.evaluatePeriodic(u, direction * k * kTwoPi / 12).point);
        return loop;
    };
    EXPECT_FALSE(periodicFaceLoops(elbow, {tubeLoop(0.0, 1), tubeLoop(kTwoPi / 4, -1)}, true).has_value());
}

// A cylinder of radius 2 and height 3 as a rational surface closed in v:
// degree 1 along u (the height), the nine-point circle along v.
geometry::RationalBSplineSurface rationalCylinder() {
    const double w = std::sqrt(0.5);
    const double corners[9][3] = {{1, 0, 1}, {1, 1, w}, {0, 1, 1}, {-1, 1, w}, {-1, 0, 1},
                                  {-1, -1, w}, {0, -1, 1}, {1, -1, w}, {1, 0, 1}};
    geometry::ControlNet net(2);
    std::vector<std::vector<double>> weights(2);
    for (int row = 0; row < 2; ++row) {
        for (const auto& c : corners) {
            net[row].push_back({2.0 * c[0], 2.0 * c[1], 3.0 * row});
            weights[row].push_back(c[2]);
        }
    }
    return geometry::RationalBSplineSurface({1, 6}, 1, 2, net, {0.0, 1.0}, {2, 2}, {0.0, 0.25, 0.5, 0.75, 1.0},
                                            {3, 2, 2, 2, 3}, weights, false, true, false, false);
}

TEST(PeriodicFaceLoopsTest, SplineClosedInVIsCutAlongItsOneSeamAndSwappedBack) {
    const geometry::RationalBSplineSurface surface = rationalCylinder();
    const auto ring = [&](double u, int direction) {
        std::vector<Point3> loop;
        for (int k = 0; k < 16; ++k) loop.push_back(surface.derivatives(u, std::fmod(1.0 + direction * k / 16.0, 1.0)).point);
        return loop;
    };
    const auto result = periodicFaceLoops(surface, {ring(0.0, 1), ring(1.0, -1)}, true);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->cutOpen);
    const FaceLoopSamples& polygon = result->loops[0];
    // (u, v) order again: u the height direction, v the closed one.
    EXPECT_NEAR(polygon.front().parameter.u, 0.0, 1e-9);
    EXPECT_EQ(polygon.front().parameter.v, 0.0) << "the one seam: the v lower end";
    double largestV = 0.0;
    for (const FaceLoopSample& sample : polygon) largestV = std::max(largestV, sample.parameter.v);
    EXPECT_NEAR(largestV, 1.0, 1e-12);
    EXPECT_NEAR(std::abs(parameterArea(polygon)), 1.0, 1e-6);

    // A patch of it that does not wind: no polygon for the spline kinds.
    std::vector<Point3> patch{surface.derivatives(0.2, 0.1).point, surface.derivatives(0.8, 0.1).point,
                              surface.derivatives(0.8, 0.3).point, surface.derivatives(0.2, 0.3).point};
    EXPECT_FALSE(periodicFaceLoops(surface, {patch, ring(0.5, 1)}, true).has_value());
}

// A hemisphere of radius 2 as a rational surface closed in v: the quarter
// arc from the pole to the equator along u (its first row collapsed to the
// pole), the nine-point circle along v.
geometry::RationalBSplineSurface rationalHemisphere() {
    const double w = std::sqrt(0.5);
    const double circle[9][3] = {{1, 0, 1}, {1, 1, w}, {0, 1, 1}, {-1, 1, w}, {-1, 0, 1},
                                 {-1, -1, w}, {0, -1, 1}, {1, -1, w}, {1, 0, 1}};
    const double profile[3][3] = {{0.0, 2.0, 1.0}, {2.0, 2.0, w}, {2.0, 0.0, 1.0}};
    geometry::ControlNet net(3);
    std::vector<std::vector<double>> weights(3);
    for (int row = 0; row < 3; ++row) {
        for (const auto& c : circle) {
            net[row].push_back({profile[row][0] * c[0], profile[row][0] * c[1], profile[row][1]});
            weights[row].push_back(profile[row][2] * c[2]);
        }
    }
    return geometry::RationalBSplineSurface({1, 8}, 2, 2, net, {0.0, 1.0}, {3, 3}, {0.0, 0.25, 0.5, 0.75, 1.0},
                                            {3, 2, 2, 2, 3}, weights, false, true, false, false);
}

TEST(PeriodicFaceLoopsTest, SplineCapClosesThroughItsCollapsedBoundary) {
    const geometry::RationalBSplineSurface cap = rationalHemisphere();
    std::vector<Point3> equator;
    for (int k = 0; k < 16; ++k) equator.push_back(cap.derivatives(1.0, k / 16.0).point);
    const auto result = periodicFaceLoops(cap, {equator}, true);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->cutOpen);
    const FaceLoopSamples& polygon = result->loops[0];
    // 16 + 1 + 15 + 17 + 15, the pole line at u = 0 (the collapsed first row).
    ASSERT_EQ(polygon.size(), 64u);
    for (std::size_t i = 32; i < 49; ++i) {
        EXPECT_EQ(polygon[i].parameter.u, 0.0) << i;
        EXPECT_LT((polygon[i].point - Point3(0, 0, 2)).length(), 1e-12) << i;
    }
    EXPECT_NEAR(std::abs(parameterArea(polygon)), 1.0, 1e-6);
}

TEST(PeriodicFaceLoopsTest, ConeBandAndSeamRuns) {
    const geometry::ConicalSurface cone({1, 9}, kPlacement, 1.0, 0.3, {{0.0, kTwoPi}, {-2.0, 2.0}});
    const auto circle = [&](double v, int direction) {
        std::vector<Point3> loop;
        for (int k = 0; k < 12; ++k) loop.push_back(cone.evaluatePeriodic(direction * k * kTwoPi / 12, v).point);
        return loop;
    };
    const auto band = periodicFaceLoops(cone, {circle(-0.5, 1), circle(1.0, -1)}, true);
    ASSERT_TRUE(band.has_value());
    EXPECT_NEAR(parameterArea(band->loops[0]), kTwoPi * 1.5, 1e-12);
    EXPECT_NEAR(loopAngleMidpoint(band->loops[0]), kTwoPi / 2, 1e-15);

    FaceLoopSamples run;
    appendSeamSamples(run, cone, 0.5, 0.0, 3.2);
    ASSERT_EQ(run.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(run[i].parameter.v, std::lerp(0.0, 3.2, (i + 1) / 16.0)) << "stored unclamped";
        // Evaluated with d clamped into the axial domain.
        const double clamped = std::min(run[i].parameter.v, 2.0);
        EXPECT_EQ(run[i].point, cone.evaluatePeriodic(0.5, clamped).point);
    }
    try {
        appendSeamSamples(run, cone, std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0);
        ADD_FAILURE() << "no throw";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Parameter-space point must be finite");
    }
}

TEST(PeriodicFaceLoopsTest, UnhandledInputsGiveNothing) {
    const auto cylinder = bandCylinder();
    EXPECT_FALSE(periodicFaceLoops(cylinder, {}, true).has_value());
    const auto twoPoints = cylinderLoop(cylinder, 2, [](int k) { return k * 1.0; }, [](int) { return 0.0; });
    EXPECT_FALSE(periodicFaceLoops(cylinder, {twoPoints}, true).has_value());
    const auto twice = cylinderLoop(cylinder, 16, [](int k) { return k * 2.0 * kTwoPi / 16; }, [](int) { return 0.0; });
    EXPECT_FALSE(periodicFaceLoops(cylinder, {twice}, true).has_value()) << "winds twice";
    const geometry::PlanarSurface plane({1, 7}, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    EXPECT_FALSE(periodicFaceLoops(plane, {{Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)}}, true).has_value());
}

}  // namespace
}  // namespace morvi::topology
