// The cover's results are pinned bit for bit: every chart box, flag, graph
// axis and reason, every node, the status, message and work units of a set of
// surface pairs at several revisions hash to recorded digests. Work units
// decide budgets, so a faster enclosure or graph operator must leave every
// one of them, and every bound, exactly as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/intersection/intersection_cover.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/intersection/intersection_test_surfaces.h"
#include "tests/geometry/support/result_digest.h"

namespace morvi::geometry {
namespace {

using test::Digest;
using test::frame;
using test::kPi;

const SurfaceId kDigestSurfaceId(7, 7);

std::uint64_t digestOf(const SurfaceIntersectionCover& cover) {
    Digest d;
    d.add(static_cast<std::uint64_t>(cover.status));
    d.add(cover.workUsed);
    d.add(cover.message);
    d.add(static_cast<std::uint64_t>(cover.reachesBeyondCell) * 2 + static_cast<std::uint64_t>(cover.closedForm));
    d.add(static_cast<std::uint64_t>(cover.charts.size()));
    for (const SurfaceIntersectionChart& c : cover.charts) {
        d.add(static_cast<std::uint64_t>(c.certified) * 2 + static_cast<std::uint64_t>(c.excluded));
        d.add(static_cast<std::uint64_t>(c.graphAxis));
        d.add(c.box);
        d.add(c.reason);
    }
    d.add(static_cast<std::uint64_t>(cover.nodes.size()));
    for (const SurfaceIntersectionNode& n : cover.nodes) {
        d.add(n.coveredBox);
        d.add(n.coreBox);
        for (double x : {n.u1, n.v1, n.u2, n.v2, n.x, n.y, n.z}) d.add(x);
    }
    return d.value();
}

AnalyticSurface bicubicSheet(bool wave) {
    ControlNet net(5);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const double s = i / 4.0, t = j / 4.0;
            if (wave) net[i].emplace_back(3 * s, 3 * t, 0.4 * std::sin(3 * s) * std::cos(2 * t));
            if (!wave) net[i].emplace_back(1.4 + 0.3 * std::sin(2 * t), 3 * s - 0.2, 2 * t - 1);
        }
    }
    return BSplineSurface(kDigestSurfaceId, 3, 3, net, {0, 0.5, 1}, {4, 1, 4}, {0, 0.5, 1}, {4, 1, 4}, false, false,
                          false, false);
}

AnalyticSurface vaseOver(const SurfaceParameterDomain& r) {
    const ParameterBSplineCurve profile(3,
                                        {ParameterPoint2(2, 0), ParameterPoint2(3, 1), ParameterPoint2(1, 2),
                                         ParameterPoint2(1.5, 3), ParameterPoint2(2.5, 4)},
                                        {0, 0.5, 1}, {4, 1, 4}, false, false);
    return RevolutionSurface(kDigestSurfaceId, frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                             profile, r);
}

struct DigestPair {
    std::string name;
    AnalyticSurface s1;
    SurfaceParameterDomain r1;
    AnalyticSurface s2;
    SurfaceParameterDomain r2;
    IntersectionCoverLimits limits;
};

IntersectionCoverLimits withBudgets(std::uint64_t work, std::uint64_t charts, std::uint64_t cells) {
    IntersectionCoverLimits limits;
    limits.workBudget = work;
    limits.chartBudget = charts;
    limits.cellBudget = cells;
    return limits;
}

// The benchmark pairs, the pairs that stop on each budget part-way, and input
// the cover must refuse.
std::vector<DigestPair> digestPairs() {
    const Direction3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const Point3 o(0, 0, 0);
    const double turn = 2 * kPi;
    const SurfaceParameterDomain cyl{{0, turn}, {-2, 2}};
    const SurfaceParameterDomain cut{{0.5, turn - 0.5}, {-2, 2}};
    const SurfaceParameterDomain ball{{0, turn}, {-kPi / 2, kPi / 2}};
    const SurfaceParameterDomain ring{{0, turn}, {0, turn}};
    const SurfaceParameterDomain unit{{0, 1}, {0, 1}};
    const AnalyticSurface cylinderZ = CylindricalSurface(kDigestSurfaceId, frame(o, z, x), 1, cyl);
    const AnalyticSurface sphere = SphericalSurface(kDigestSurfaceId, frame(o, z, x), 1, ball);
    const AnalyticSurface torus = ToroidalSurface(kDigestSurfaceId, frame(o, z, x), 2, 0.5, ring);
    const IntersectionCoverLimits roomy = withBudgets(200000, 4096, 20000);
    std::vector<DigestPair> pairs;
    pairs.push_back({"plane_cylinder",
                     PlanarSurface(kDigestSurfaceId, Point3(0, 0, 0.2), Direction3(0, 1, 2), x),
                     {{-3, 3}, {-3, 3}},
                     cylinderZ,
                     cyl,
                     roomy});
    pairs.push_back({"crossed_cylinders_unequal", cylinderZ, cyl,
                     CylindricalSurface(kDigestSurfaceId, frame(o, x, y), 0.6, cyl), cyl, roomy});
    pairs.push_back({"crossed_cylinders_equal", CylindricalSurface(kDigestSurfaceId, frame(o, z, y), 1, cut), cut,
                     CylindricalSurface(kDigestSurfaceId, frame(o, x, z), 1, cut), cut, roomy});
    pairs.push_back({"cone_cylinder",
                     ConicalSurface(kDigestSurfaceId, frame(o, z, x), 1, 0.3, {{0, turn}, {-1, 2}}),
                     {{0, turn}, {-1, 2}},
                     CylindricalSurface(kDigestSurfaceId, frame(Point3(0.8, 0, 0), z, x), 1, {{0, turn}, {-2, 3}}),
                     {{0, turn}, {-2, 3}},
                     roomy});
    pairs.push_back({"torus_plane_tangent",
                     PlanarSurface(kDigestSurfaceId, Point3(1.5, 0, 0), x, y),
                     {{-4, 4}, {-4, 4}},
                     torus,
                     ring,
                     roomy});
    pairs.push_back({"sphere_sphere", sphere, ball,
                     SphericalSurface(kDigestSurfaceId, frame(Point3(1.2, 0.3, 0.1), z, x), 1, ball), ball, roomy});
    pairs.push_back({"coaxial_sphere_cylinder",
                     SphericalSurface(kDigestSurfaceId, frame(o, z, x), 5, ball),
                     ball,
                     CylindricalSurface(kDigestSurfaceId, frame(o, z, y), 3, {{0, turn}, {-6, 6}}),
                     {{0, turn}, {-6, 6}},
                     roomy});
    pairs.push_back({"bspline_bspline", bicubicSheet(true), unit, bicubicSheet(false), unit, roomy});
    pairs.push_back({"revolution_plane",
                     PlanarSurface(kDigestSurfaceId, Point3(1.2, 0, 0), x, y),
                     {{-4, 4}, {-1, 5}},
                     vaseOver({{0, turn}, {0, 1}}),
                     {{0, turn}, {0, 1}},
                     roomy});
    pairs.push_back({"sphere_far_from_plane",
                     sphere,
                     ball,
                     PlanarSurface(kDigestSurfaceId, Point3(0, 0, 5), z, x),
                     {{-3, 3}, {-3, 3}},
                     roomy});
    pairs.push_back({"sphere_sphere_short_of_work", sphere, ball,
                     SphericalSurface(kDigestSurfaceId, frame(Point3(1.2, 0.3, 0.1), z, x), 1, ball), ball,
                     withBudgets(1500, 4096, 20000)});
    pairs.push_back({"bspline_bspline_short_of_charts", bicubicSheet(true), unit, bicubicSheet(false), unit,
                     withBudgets(200000, 9, 20000)});
    pairs.push_back({"revolution_plane_short_of_cells",
                     PlanarSurface(kDigestSurfaceId, Point3(1.2, 0, 0), x, y),
                     {{-4, 4}, {-1, 5}},
                     vaseOver({{0, turn}, {0, 1}}),
                     {{0, turn}, {0, 1}},
                     withBudgets(200000, 4096, 12)});
    pairs.push_back({"rectangle_beyond_the_surface", sphere, {{0, turn}, {-2, 2}}, cylinderZ, cyl, roomy});
    pairs.push_back({"reversed_rectangle", cylinderZ, {{1, 0}, {-2, 2}}, sphere, ball, roomy});
    return pairs;
}

struct Expected {
    const char* pair;
    std::uint32_t revision;
    std::uint64_t digest;
};

// Recorded from the cover before its arithmetic was sped up.
const Expected kExpected[] = {
    {"plane_cylinder", 1, 0x5b3bddec496fd474ull},                    // status 0 work 131 charts 4
    {"plane_cylinder", 16, 0x5b3bddec496fd474ull},                   // status 0 work 131 charts 4
    {"plane_cylinder", 23, 0x5b3bddec496fd474ull},                   // status 0 work 131 charts 4
    {"crossed_cylinders_unequal", 1, 0x263f14160fc9a407ull},         // status 2 work 395 charts 0
    {"crossed_cylinders_unequal", 16, 0x263f14160fc9a407ull},        // status 2 work 395 charts 0
    {"crossed_cylinders_unequal", 23, 0x2d66a4819cab8aecull},        // status 0 work 16538 charts 180
    {"crossed_cylinders_equal", 1, 0xf0e98832c51fa58dull},           // status 2 work 15594 charts 0
    {"crossed_cylinders_equal", 16, 0xf89593698165eb4eull},          // status 2 work 11404 charts 0
    {"crossed_cylinders_equal", 23, 0x2ebc863b27b51baaull},          // status 0 work 29632 charts 241
    {"cone_cylinder", 1, 0x300bd1f50e78caebull},                     // status 0 work 70909 charts 149
    {"cone_cylinder", 16, 0x4fafc6923ff6f84cull},                    // status 0 work 64025 charts 151
    {"cone_cylinder", 23, 0x8544f4d48d2a37e5ull},                    // status 0 work 39232 charts 46
    {"torus_plane_tangent", 1, 0xc633c9392a0bae7dull},               // status 2 work 12911 charts 0
    {"torus_plane_tangent", 16, 0x2e31af2e4cfc79f4ull},              // status 2 work 11822 charts 0
    {"torus_plane_tangent", 23, 0x46df77b9adedbc8dull},              // status 0 work 16615 charts 1026
    {"sphere_sphere", 1, 0x9b6b8be169126189ull},                     // status 0 work 65446 charts 117
    {"sphere_sphere", 16, 0x227f8ac05c9f45d9ull},                    // status 0 work 53504 charts 109
    {"sphere_sphere", 23, 0x227f8ac05c9f45d9ull},                    // status 0 work 53504 charts 109
    {"coaxial_sphere_cylinder", 1, 0x595855bfba0f5dd8ull},           // status 0 work 103913 charts 198
    {"coaxial_sphere_cylinder", 16, 0x58ee6fbf63604dd4ull},          // status 0 work 157 charts 156
    {"coaxial_sphere_cylinder", 23, 0x58ee6fbf63604dd4ull},          // status 0 work 157 charts 156
    {"bspline_bspline", 1, 0xba70d74e5b2c6758ull},                   // status 0 work 12806 charts 39
    {"bspline_bspline", 16, 0x4a0dd56ff6d88a46ull},                  // status 0 work 10155 charts 39
    {"bspline_bspline", 23, 0x9b31e1a73281001cull},                  // status 0 work 10897 charts 51
    {"revolution_plane", 1, 0x8f7de24e0540ba76ull},                  // status 0 work 28544 charts 165
    {"revolution_plane", 16, 0xcfdc0b3689ce5281ull},                 // status 0 work 25783 charts 598
    {"revolution_plane", 23, 0xcfdc0b3689ce5281ull},                 // status 0 work 25783 charts 598
    {"sphere_far_from_plane", 1, 0x8a39079695bed091ull},             // status 1 work 1 charts 0
    {"sphere_far_from_plane", 16, 0x8a39079695bed091ull},            // status 1 work 1 charts 0
    {"sphere_far_from_plane", 23, 0x8a39079695bed091ull},            // status 1 work 1 charts 0
    {"sphere_sphere_short_of_work", 1, 0x11fd05a119fd3d62ull},       // status 4 work 1500 charts 0
    {"sphere_sphere_short_of_work", 16, 0x11fd05a119fd3d62ull},      // status 4 work 1500 charts 0
    {"sphere_sphere_short_of_work", 23, 0x11fd05a119fd3d62ull},      // status 4 work 1500 charts 0
    {"bspline_bspline_short_of_charts", 1, 0x3577c2e0d4f273c4ull},   // status 4 work 3244 charts 0
    {"bspline_bspline_short_of_charts", 16, 0xdc0d4fbabda9910eull},  // status 4 work 2736 charts 0
    {"bspline_bspline_short_of_charts", 23, 0xac8c40a1f6f79969ull},  // status 4 work 1759 charts 0
    {"revolution_plane_short_of_cells", 1, 0x5b87cf3371d1c47cull},   // status 4 work 12277 charts 0
    {"revolution_plane_short_of_cells", 16, 0x4e7a29db54e21198ull},  // status 4 work 19879 charts 0
    {"revolution_plane_short_of_cells", 23, 0x4e7a29db54e21198ull},  // status 4 work 19879 charts 0
    {"rectangle_beyond_the_surface", 1, 0xfb77588ac8e34861ull},      // status 3 work 1 charts 0
    {"rectangle_beyond_the_surface", 16, 0xfb77588ac8e34861ull},     // status 3 work 1 charts 0
    {"rectangle_beyond_the_surface", 23, 0xfb77588ac8e34861ull},     // status 3 work 1 charts 0
    {"reversed_rectangle", 1, 0x28a7b6627af76d67ull},                // status 3 work 0 charts 0
    {"reversed_rectangle", 16, 0x28a7b6627af76d67ull},               // status 3 work 0 charts 0
    {"reversed_rectangle", 23, 0x28a7b6627af76d67ull},               // status 3 work 0 charts 0
};

TEST(IntersectionCoverDigest, ResultsAreUnchangedBitForBit) {
    const std::vector<DigestPair> pairs = digestPairs();
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(std::string(e.pair) + " revision " + std::to_string(e.revision));
        const DigestPair* pair = nullptr;
        for (const DigestPair& p : pairs) pair = p.name == e.pair ? &p : pair;
        ASSERT_NE(pair, nullptr);
        const topology::GeometryRevisionScope revision(e.revision);
        const SurfaceIntersectionCover cover =
            coverSurfaceIntersection(pair->s1, pair->r1, pair->s2, pair->r2, pair->limits, {});
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(digestOf(cover)));
        EXPECT_EQ(digestOf(cover), e.digest) << "now " << text << ", status " << static_cast<int>(cover.status)
                                             << ", work " << cover.workUsed << ", charts " << cover.charts.size();
    }
}

// Prints the table above for the current code (run with
// --gtest_also_run_disabled_tests when the results change on purpose).
TEST(IntersectionCoverDigest, DISABLED_PrintTable) {
    for (const DigestPair& p : digestPairs()) {
        for (std::uint32_t r : {1u, 16u, 23u}) {
            const topology::GeometryRevisionScope revision(r);
            const SurfaceIntersectionCover cover = coverSurfaceIntersection(p.s1, p.r1, p.s2, p.r2, p.limits, {});
            std::printf("    {\"%s\", %u, 0x%016llxull},  // status %d work %llu charts %zu\n", p.name.c_str(), r,
                        static_cast<unsigned long long>(digestOf(cover)), static_cast<int>(cover.status),
                        static_cast<unsigned long long>(cover.workUsed), cover.charts.size());
        }
    }
}

}  // namespace
}  // namespace morvi::geometry
