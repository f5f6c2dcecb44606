// The reconstructed paths are pinned bit for bit: every node, segment chart,
// fitted control point, knot and positional bound of a set of surface pairs
// at two revisions hash to recorded digests, so a faster enclosure, graph
// operator or memo can never move a fitted curve or its bound.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/intersection/intersection_cover.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/paths/intersection_paths.h"
#include "tests/geometry/paths/plane_sphere_circle.h"
#include "tests/geometry/support/result_digest.h"

namespace morvi::geometry {
namespace {

using test::counterIds;
using test::cylinder;
using test::Digest;
using test::frame;
using test::kPi;
using test::kX;
using test::kY;
using test::kZ;
using test::sphereAt;

void addNode(Digest& d, const IntersectionPathNode& n) {
    d.add(n.id);
    d.add(n.point);
    d.add(n.firstParameter);
    d.add(n.secondParameter);
    d.add(n.box);
}

std::uint64_t digestOf(const IntersectionPaths& result) {
    Digest d;
    d.add(result.code);
    d.add(result.message);
    d.add(static_cast<std::uint64_t>(result.sharedNodes.size()));
    for (std::uint64_t id : result.sharedNodes) d.add(id);
    d.add(static_cast<std::uint64_t>(result.paths.size()));
    for (const OrderedIntersectionPath& path : result.paths) {
        d.add(static_cast<std::uint64_t>(path.graphAxis) * 2 + static_cast<std::uint64_t>(path.closed));
        d.add(static_cast<std::uint64_t>(path.nodes.size()));
        for (const IntersectionPathNode& n : path.nodes) addNode(d, n);
        d.add(static_cast<std::uint64_t>(path.segments.size()));
        for (const IntersectionPathSegment& s : path.segments) {
            d.add(s.startNode);
            d.add(s.endNode);
            d.add(static_cast<std::uint64_t>(s.sameSense));
            d.add(static_cast<std::uint64_t>(s.chart.graphAxis));
            d.add(s.chart.box);
            d.add(s.curve.positionalBound);
            d.add(static_cast<std::uint64_t>(s.curve.curve.degree()));
            d.addPoints(s.curve.curve.controlPoints());
            d.add(s.curve.curve.knots());
            d.addPoints(s.curve.firstParameterCurve.controlPoints());
            d.add(s.curve.firstParameterCurve.knots());
            d.addPoints(s.curve.secondParameterCurve.controlPoints());
            d.add(s.curve.secondParameterCurve.knots());
        }
    }
    return d.value();
}

struct DigestPair {
    std::string name;
    AnalyticSurface s1;
    SurfaceParameterDomain r1;
    AnalyticSurface s2;
    SurfaceParameterDomain r2;
};

// Monotone paths (plane and cylinder, sphere and plane), two closed loops
// (unequal crossed cylinders), branches through a crossing node (equal
// crossed cylinders), and the sphere pierced off-centre by a cylinder.
std::vector<DigestPair> digestPairs() {
    const Point3 o(0, 0, 0);
    const double turn = 2 * kPi;
    const SurfaceParameterDomain cyl{{0, turn}, {-2, 2}};
    const SurfaceParameterDomain cut{{0.5, turn - 0.5}, {-2, 2}};
    const SurfaceParameterDomain ball{{0, turn}, {-kPi / 2, kPi / 2}};
    std::vector<DigestPair> pairs;
    pairs.push_back({"plane_cylinder",
                     PlanarSurface(test::kId, Point3(0, 0, 0.2), Direction3(0, 1, 2), kX),
                     {{-3, 3}, {-3, 3}},
                     cylinder(frame(o, kZ, kX), 1, -2, 2),
                     cyl});
    pairs.push_back({"plane_sphere", test::cuttingPlane(), {{-2, 2}, {-2, 2}}, test::unitSphere(), ball});
    pairs.push_back({"crossed_cylinders_unequal", cylinder(frame(o, kZ, kY), 1, -2, 2), cyl,
                     cylinder(frame(o, kX, kY), 0.6, -2, 2), cyl});
    pairs.push_back({"crossed_cylinders_equal", cylinder(frame(o, kZ, kY), 1, -2, 2), cut,
                     cylinder(frame(o, kX, kZ), 1, -2, 2), cut});
    pairs.push_back({"sphere_cylinder_off_centre", sphereAt(o, 1), ball,
                     cylinder(frame(Point3(0.3, 0.1, 0), kZ, kX), 0.5, -2, 2), cyl});
    return pairs;
}

IntersectionPaths pathsOf(const DigestPair& p) {
    IntersectionCoverLimits limits;
    limits.workBudget = 400000;
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(p.s1, p.r1, p.s2, p.r2, limits, {});
    return reconstructIntersectionPaths(p.s1, p.s2, cover, 1e-6, counterIds(), {}, {});
}

struct Expected {
    const char* pair;
    std::uint32_t revision;
    std::uint64_t digest;
};

// Recorded before the path stages were sped up.
const Expected kExpected[] = {
    {"plane_cylinder", 1, 0x0af8ac3b7a45d8c0ull},               // paths 1 segments 4
    {"plane_cylinder", 23, 0x0af8ac3b7a45d8c0ull},              // paths 1 segments 4
    {"plane_sphere", 1, 0x2e1c7361d2aec7e4ull},                 // paths 1 segments 5
    {"plane_sphere", 23, 0x56456b0673b97616ull},                // paths 1 segments 5
    {"crossed_cylinders_unequal", 23, 0xf297f6759fa95f84ull},   // paths 2 segments 31
    {"crossed_cylinders_equal", 23, 0x5feb98101ce6cf8eull},     // paths 6 segments 114
    {"sphere_cylinder_off_centre", 1, 0xd287d9ea3de13ff8ull},   // paths 4 segments 127
    {"sphere_cylinder_off_centre", 23, 0x01fd20898a3c21e7ull},  // paths 4 segments 115
};

TEST(IntersectionPathDigest, ResultsAreUnchangedBitForBit) {
    const std::vector<DigestPair> pairs = digestPairs();
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(std::string(e.pair) + " revision " + std::to_string(e.revision));
        const DigestPair* pair = nullptr;
        for (const DigestPair& p : pairs) pair = p.name == e.pair ? &p : pair;
        ASSERT_NE(pair, nullptr);
        const topology::GeometryRevisionScope revision(e.revision);
        const IntersectionPaths result = pathsOf(*pair);
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(digestOf(result)));
        EXPECT_EQ(digestOf(result), e.digest) << "now " << text << ", code " << result.code << ": " << result.message
                                              << ", paths " << result.paths.size();
    }
}

// Prints the table above for the current code (run with
// --gtest_also_run_disabled_tests when the results change on purpose).
TEST(IntersectionPathDigest, DISABLED_PrintTable) {
    for (const DigestPair& p : digestPairs()) {
        for (std::uint32_t r : {1u, 23u}) {
            const topology::GeometryRevisionScope revision(r);
            const IntersectionPaths result = pathsOf(p);
            std::size_t segments = 0;
            for (const OrderedIntersectionPath& path : result.paths) segments += path.segments.size();
            std::printf("    {\"%s\", %u, 0x%016llxull},  // %s paths %zu segments %zu\n", p.name.c_str(), r,
                        static_cast<unsigned long long>(digestOf(result)), result.code.c_str(), result.paths.size(),
                        segments);
        }
    }
}

}  // namespace
}  // namespace morvi::geometry
