// Cell exclusion tests: plane contraction, separating directions, and the
// cylinder and cone-cylinder forms, on pairs known apart and known touching.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

#include "geometry/enclosures/surface_enclosure.h"
#include "geometry/intersection/cell_exclusion.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/intersection/intersection_test_surfaces.h"

namespace morvi::geometry {
namespace {

using test::frame;
using test::kId;
using test::kPi;
using test::sphereAt;

const AxisPlacement3 kStandard = frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));

const PatchRectangle kWholeSphere{{0, 2 * kPi}, {-kPi / 2, kPi / 2}};

TEST(IntersectionExclusion, PlaneContractsToTheShadowOfASphere) {
    const AnalyticSurface ground = PlanarSurface(kId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AnalyticSurface ball = sphereAt(Point3(3, 4, 0.5), 1.0);
    PatchInterval u{0, 10}, v{0, 10};
    ASSERT_TRUE(contractPlaneRectangle(ground, ball, kWholeSphere, u, v));
    // Shadow [2, 4] x [3, 5] plus an eighth of the old width 10 on each side.
    EXPECT_NEAR(u.lo, 2 - 1.25, 1e-9);
    EXPECT_NEAR(u.hi, 4 + 1.25, 1e-9);
    EXPECT_NEAR(v.lo, 3 - 1.25, 1e-9);
    EXPECT_NEAR(v.hi, 5 + 1.25, 1e-9);
    EXPECT_LE(u.lo, 0.75);
    EXPECT_GE(u.hi, 5.25);

    // Never beyond the old rectangle.
    PatchInterval tightU{2.5, 3.0}, tightV{3.9, 4.1};
    ASSERT_TRUE(contractPlaneRectangle(ground, ball, kWholeSphere, tightU, tightV));
    EXPECT_EQ(tightU.lo, 2.5);
    EXPECT_EQ(tightU.hi, 3.0);
    EXPECT_EQ(tightV.lo, 3.9);

    // A shadow that misses the rectangle.
    PatchInterval farU{6, 10}, farV{0, 10};
    EXPECT_FALSE(contractPlaneRectangle(ground, ball, kWholeSphere, farU, farV));

    // The first surface must be the plane; otherwise nothing changes.
    PatchInterval su{0.1, 0.2}, sv{0.3, 0.4};
    EXPECT_TRUE(contractPlaneRectangle(ball, ground, {{0, 1}, {0, 1}}, su, sv));
    EXPECT_EQ(su.lo, 0.1);
    EXPECT_EQ(sv.hi, 0.4);

    // A tilted plane: every point of the sphere keeps its plane coordinates inside.
    const AnalyticSurface tilted = PlanarSurface(kId, Point3(1, 1, 1), Direction3(0.3, -0.2, 1), Direction3(1, 1, 0));
    PatchInterval tu{-20, 20}, tv{-20, 20};
    ASSERT_TRUE(contractPlaneRectangle(tilted, ball, kWholeSphere, tu, tv));
    const auto& p = std::get<PlanarSurface>(tilted.value()).placement();
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto& sphere = std::get<SphericalSurface>(ball.value());
    for (int i = 0; i < 2000; ++i) {
        const Point3 q = sphere.evaluate(2 * kPi * unit(rng), kPi * (unit(rng) - 0.5)).point;
        const double qu = dot(q - p.origin(), p.xDirection().vector());
        const double qv = dot(q - p.origin(), p.yDirection().vector());
        ASSERT_TRUE(tu.lo <= qu && qu <= tu.hi);
        ASSERT_TRUE(tv.lo <= qv && qv <= tv.hi);
    }
}

// f(u, v) along a cylinder cell; the cell may be dropped only when f keeps
// one sign over the whole cell, checked on a dense grid.
template <typename F>
bool changesSign(const PatchRectangle& r, F f) {
    bool negative = false, positive = false;
    for (int i = 0; i <= 40; ++i) {
        for (int j = 0; j <= 40; ++j) {
            const double value = f(r.u.lo + (r.u.hi - r.u.lo) * i / 40, r.v.lo + (r.v.hi - r.v.lo) * j / 40);
            negative |= value <= 0;
            positive |= value >= 0;
        }
    }
    return negative && positive;
}

std::vector<PatchRectangle> randomCells(const PatchRectangle& domain, int count, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<PatchRectangle> cells;
    for (int i = 0; i < count; ++i) {
        const double wu = (domain.u.hi - domain.u.lo) * std::pow(10.0, -2.5 * unit(rng));
        const double wv = (domain.v.hi - domain.v.lo) * std::pow(10.0, -2.5 * unit(rng));
        const double u0 = domain.u.lo + (domain.u.hi - domain.u.lo - wu) * unit(rng);
        const double v0 = domain.v.lo + (domain.v.hi - domain.v.lo - wv) * unit(rng);
        cells.push_back({{u0, u0 + wu}, {v0, v0 + wv}});
    }
    return cells;
}

TEST(IntersectionExclusion, CylinderFormsDropOnlyCellsThatCannotMeet) {
    // Radius 1 about z against radius 2 about x: f = sin²u + v² − 4.
    const AnalyticSurface thin = CylindricalSurface(kId, kStandard, 1.0, {{0, 2 * kPi}, {-5, 5}});
    const AnalyticSurface thick = CylindricalSurface(
        kId, frame(Point3(0, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0)), 2.0, {{0, 2 * kPi}, {-5, 5}});
    const CylinderForm crossed = cylinderForm(thin, thick);
    ASSERT_TRUE(crossed.applicable);
    EXPECT_TRUE(crossed.secondIsCylinder);
    EXPECT_FALSE(crossed.mayMeet({{0.5, 1.0}, {2.5, 3.0}}));   // one sign: outside the thick cylinder
    EXPECT_FALSE(crossed.mayMeet({{0.5, 1.0}, {-1.0, 1.0}}));  // one sign: inside it
    EXPECT_TRUE(crossed.mayMeet({{0.5, 1.0}, {1.5, 2.0}}));    // crosses it

    // A plane through the origin with normal (0, 1, 1): f = (sin u + v) / √2.
    const AnalyticSurface slanted = PlanarSurface(kId, Point3(0, 0, 0), Direction3(0, 1, 1), Direction3(1, 0, 0));
    const CylinderForm withPlane = cylinderForm(thin, slanted);
    ASSERT_TRUE(withPlane.applicable);
    EXPECT_FALSE(withPlane.secondIsCylinder);
    // Offset cylinder: radius 2 about z through (0.5, 0, 0) against the thin one.
    const AnalyticSurface offset = CylindricalSurface(
        kId, frame(Point3(0.5, 0, 0), Direction3(0, 0, 1), Direction3(0, 1, 0)), 1.2, {{0, 2 * kPi}, {-5, 5}});
    const CylinderForm parallel = cylinderForm(thin, offset);

    int dropped = 0;
    for (const PatchRectangle& cell : randomCells({{0, 2 * kPi}, {-5, 5}}, 1500, 11)) {
        const bool crossedMeets =
            changesSign(cell, [](double u, double v) { return std::sin(u) * std::sin(u) + v * v - 4; });
        if (crossedMeets) {
            ASSERT_TRUE(crossed.mayMeet(cell)) << cell.u.lo << " " << cell.u.hi << " " << cell.v.lo << " " << cell.v.hi;
        }
        dropped += !crossed.mayMeet(cell);
        if (changesSign(cell, [](double u, double v) { return std::sin(u) + v; })) {
            ASSERT_TRUE(withPlane.mayMeet(cell));
        }
        if (changesSign(cell, [](double u, double) {
                const double x = std::cos(u) - 0.5, y = std::sin(u);
                return x * x + y * y - 1.44;
            })) {
            ASSERT_TRUE(parallel.mayMeet(cell));
        }
    }
    EXPECT_GT(dropped, 100);

    // Only a cylinder against a plane or a cylinder has the form.
    const AnalyticSurface ball = sphereAt(Point3(0, 0, 0), 1);
    EXPECT_FALSE(cylinderForm(ball, thin).applicable);
    EXPECT_FALSE(cylinderForm(thin, ball).applicable);
    EXPECT_TRUE(cylinderForm(ball, thin).mayMeet({{0, 1}, {0, 1}}));
}

TEST(IntersectionExclusion, TangentPairsAreNeverDropped) {
    const AnalyticSurface thin = CylindricalSurface(kId, kStandard, 1.0, {{0, 2 * kPi}, {-5, 5}});
    // The plane x = 1 touches the cylinder along u = 0; the cylinder of radius 2
    // about the parallel axis through (3, 0, 0) touches it along the same line.
    const AnalyticSurface wall = PlanarSurface(kId, Point3(1, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    const AnalyticSurface beside = CylindricalSurface(
        kId, frame(Point3(3, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 2.0, {{0, 2 * kPi}, {-5, 5}});
    for (const AnalyticSurface* other : {&wall, &beside}) {
        const CylinderForm form = cylinderForm(thin, *other);
        EXPECT_TRUE(form.mayMeet({{0.0, 0.2}, {0.0, 1.0}}));
        EXPECT_TRUE(form.mayMeet({{0.0, 0.0}, {-5.0, 5.0}}));
        EXPECT_TRUE(form.mayMeet({{2 * kPi - 0.01, 2 * kPi}, {0.3, 0.30001}}));
        EXPECT_FALSE(form.mayMeet({{0.5, 1.0}, {0.0, 1.0}}));
    }
    // A cone meeting a coaxial cylinder on its circle of radius 2 (v = 2), down
    // to a cell that is only that circle.
    topology::GeometryRevisionScope scope(kNewestGeometryRevision);
    const AnalyticSurface cone = ConicalSurface(kId, kStandard, 1.0, kPi / 6, {{0, 2 * kPi}, {-1.5, 6}});
    const AnalyticSurface coaxial = CylindricalSurface(kId, kStandard, 2.0, {{0, 2 * kPi}, {-10, 10}});
    const ConeCylinderForm form = coneCylinderForm(cone, coaxial);
    ASSERT_TRUE(form.applicable);
    EXPECT_TRUE(form.mayMeet({{1.0, 1.5}, {2.0, 2.0}}));
    EXPECT_TRUE(form.mayMeet({{1.0, 1.5}, {1.5, 2.0}}));
    EXPECT_FALSE(form.mayMeet({{1.0, 1.5}, {2.1, 2.5}}));
}

TEST(IntersectionExclusion, ConeCylinderFormFollowsRevisionAndAlignment) {
    // Cone about z (R0 1, semi-angle π/6): distance from axis 1 + v/2. Cylinder
    // radius 2 about z through (0.5, 0, 0).
    const AnalyticSurface cone = ConicalSurface(kId, kStandard, 1.0, kPi / 6, {{0, 2 * kPi}, {-1.5, 6}});
    const AnalyticSurface cylinder = CylindricalSurface(
        kId, frame(Point3(0.5, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 2.0, {{0, 2 * kPi}, {-10, 10}});
    {
        topology::GeometryRevisionScope scope(17);
        EXPECT_FALSE(coneCylinderForm(cone, cylinder).applicable);
        EXPECT_TRUE(coneCylinderForm(cone, cylinder).mayMeet({{0, 0.1}, {5.5, 6}}));
    }
    topology::GeometryRevisionScope scope(kNewestGeometryRevision);
    const ConeCylinderForm form = coneCylinderForm(cone, cylinder);
    ASSERT_TRUE(form.applicable);
    EXPECT_FALSE(form.mayMeet({{0, 0.1}, {5.5, 6}}));    // radius 3.75 to 4: outside
    EXPECT_FALSE(form.mayMeet({{0, 0.1}, {-1.5, -1}}));  // radius 0.25 to 0.5: inside
    int dropped = 0;
    for (const PatchRectangle& cell : randomCells({{0, 2 * kPi}, {-1.5, 6}}, 1500, 13)) {
        if (changesSign(cell, [](double u, double v) {
                const double r = 1 + v / 2;
                const double x = r * std::cos(u) - 0.5, y = r * std::sin(u);
                return x * x + y * y - 4;
            })) {
            ASSERT_TRUE(form.mayMeet(cell)) << cell.u.lo << " " << cell.u.hi << " " << cell.v.lo << " " << cell.v.hi;
        }
        dropped += !form.mayMeet(cell);
    }
    EXPECT_GT(dropped, 100);

    // An angle of 1e-6 between the axes: not applicable, so every cell may meet.
    const AnalyticSurface tilted = CylindricalSurface(
        kId, frame(Point3(0.5, 0, 0), Direction3(1e-6, 0, 1), Direction3(1, 0, 0)), 2.0, {{0, 2 * kPi}, {-10, 10}});
    const ConeCylinderForm skew = coneCylinderForm(cone, tilted);
    EXPECT_FALSE(skew.applicable);
    EXPECT_TRUE(skew.mayMeet({{0, 0.1}, {5.5, 6}}));
    EXPECT_FALSE(coneCylinderForm(cylinder, cone).applicable);
}

// A bi-quadratic dome over [0, 2]²: (2u, 2v, 2 · 2u(1−u) · 2v(1−v)), top 0.5 at (1, 1).
AnalyticSurface dome() {
    ControlNet net(3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) net[i].emplace_back(i, j, (i == 1 && j == 1) ? 2.0 : 0.0);
    }
    return BSplineSurface(kId, 2, 2, net, {0, 1}, {3, 3}, {0, 1}, {3, 3}, false, false, false, false);
}

TEST(IntersectionExclusion, SeparatingDirectionsNeverSeparateTouchingPatches) {
    const AnalyticSurface ground = PlanarSurface(kId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AnalyticSurface high = PlanarSurface(kId, Point3(0, 0, 1), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const PatchRectangle unit{{0, 1}, {0, 1}};
    EXPECT_FALSE(patchesSeparated(ground, unit, high, unit, 10));  // no spline: never tried

    const AnalyticSurface bump = dome();
    // Above the control net (heights 0 to 2) of the dome: provable from one direction.
    const AnalyticSurface lid = PlanarSurface(kId, Point3(0, 0, 2.1), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AnalyticSurface touchingLid = PlanarSurface(kId, Point3(0, 0, 0.5), Direction3(0, 0, 1), Direction3(1, 0, 0));
    EXPECT_TRUE(patchesSeparated(bump, unit, lid, {{-1, 3}, {-1, 3}}, 0));
    EXPECT_TRUE(patchesSeparated(lid, {{-1, 3}, {-1, 3}}, bump, unit, 0));
    EXPECT_FALSE(patchesSeparated(bump, unit, touchingLid, {{-1, 3}, {-1, 3}}, 0));
    EXPECT_FALSE(patchesSeparated(bump, unit, ground, {{-1, 3}, {-1, 3}}, 0));  // meets along the rim

    // Two dome patches, one lifted above the other's control net: apart; the
    // same dome twice: touching everywhere.
    ControlNet lifted(3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) lifted[i].emplace_back(i, j, (i == 1 && j == 1) ? 4.1 : 2.1);
    }
    const AnalyticSurface upper =
        BSplineSurface(kId, 2, 2, lifted, {0, 1}, {3, 3}, {0, 1}, {3, 3}, false, false, false, false);
    EXPECT_TRUE(patchesSeparated(bump, unit, upper, unit, 0));
    EXPECT_FALSE(patchesSeparated(bump, unit, bump, unit, 0));

    // A patch outside the spline's domain breaks the height enclosure: no proof.
    EXPECT_FALSE(patchesSeparated(bump, {{0.5, 1.5}, {0, 1}}, lid, unit, 0));
}

TEST(IntersectionExclusion, RandomSplinePatchesAreNeverSeparatedFromWhatTheyCross) {
    std::mt19937_64 rng(43);
    std::uniform_real_distribution<double> unit(0, 1);
    topology::KernelFlagScope deep(&topology::KernelContext::deepPatchSeparation, true);
    int separated = 0;
    for (int trial = 0; trial < 60; ++trial) {
        ControlNet net(5);
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j)
                net[i].emplace_back(i + 0.3 * unit(rng), j + 0.3 * unit(rng), 2 * unit(rng) - 1);
        }
        const BSplineSurface spline(kId, 3, 3, net, {0, 0.5, 1}, {4, 1, 4}, {0, 0.5, 1}, {4, 1, 4}, false, false, false,
                                    false);
        const AnalyticSurface surface = spline;
        const PatchRectangle cell{{0.5 * (trial % 2), 0.5 * (trial % 2) + 0.5}, {0.0, 0.5}};
        const double height = 2.4 * unit(rng) - 1.2;
        const Direction3 normal(0.3 * (unit(rng) - 0.5), 0.3 * (unit(rng) - 0.5), 1.0);
        const AnalyticSurface plane = PlanarSurface(kId, Point3(2, 2, height), normal, Direction3(1, 0, 0));
        const Point3 centre(1 + 2 * unit(rng), 1 + 2 * unit(rng), 2 * unit(rng) - 1);
        const double radius = 0.2 + 0.8 * unit(rng);
        const AnalyticSurface ball = sphereAt(centre, radius);

        bool below = false, above = false, inside = false, outside = false;
        for (int i = 0; i <= 60; ++i) {
            for (int j = 0; j <= 60; ++j) {
                const Point3 p = spline.derivatives(cell.u.lo + 0.5 * i / 60, cell.v.lo + 0.5 * j / 60).point;
                const double side = dot(p - Point3(2, 2, height), normal.vector());
                (side <= 0 ? below : above) = true;
                ((p - centre).length() <= radius ? inside : outside) = true;
            }
        }
        const bool planeSeparated = patchesSeparated(surface, cell, plane, {{-50, 50}, {-50, 50}}, 6);
        const bool ballSeparated = patchesSeparated(surface, cell, ball, kWholeSphere, 6);
        if (below && above) {
            EXPECT_FALSE(planeSeparated) << trial;
        }
        if (inside && outside) {
            EXPECT_FALSE(ballSeparated) << trial;
        }
        separated += planeSeparated + ballSeparated;
    }
    EXPECT_GT(separated, 5);
}

TEST(IntersectionExclusion, DeepSeparationSplitsOnlyWhenAskedAndStaysSound) {
    const AnalyticSurface bump = dome();
    const PatchRectangle unit{{0, 1}, {0, 1}};
    // A small ball above the top (0.5): inside the heights of the dome's control
    // net, so only the pieces of a bisected dome can prove it apart.
    const AnalyticSurface ball = sphereAt(Point3(1.0, 1.0, 1.8), 0.1);
    const AnalyticSurface resting = sphereAt(Point3(1.0, 1.0, 0.6), 0.1);  // touches the top
    EXPECT_FALSE(patchesSeparated(bump, unit, ball, kWholeSphere, 12));
    topology::KernelFlagScope deep(&topology::KernelContext::deepPatchSeparation, true);
    EXPECT_FALSE(patchesSeparated(bump, unit, ball, kWholeSphere, 0));
    EXPECT_TRUE(patchesSeparated(bump, unit, ball, kWholeSphere, 12));
    for (int depth = 0; depth <= 10; ++depth) {
        EXPECT_FALSE(patchesSeparated(bump, unit, resting, kWholeSphere, depth)) << depth;
    }
}

}  // namespace
}  // namespace morvi::geometry
