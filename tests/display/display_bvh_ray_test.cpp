// The hierarchy as the tracers walk it: the stackless walk by skip indices,
// the stack walk by right-child links and brute force must find bit for bit
// the same nearest hit, and a reference ray tracer the same triangles.

#include "display/display_triangle_bvh.h"
#include "tests/display/bvh_fixtures.h"
#include "tests/display/support/bvh_ray_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#if MORVI_TEST_WITH_EMBREE
#include "tests/display/support/reference_ray_scene.h"
#endif

namespace morvi::display {
namespace {

using test::TestHit;
using test::TestRay;
using test::TestTriangle;

DisplayTriangleBvh buildOverTriangles(const std::vector<TestTriangle>& triangles, unsigned threads) {
    std::vector<DisplayBvhBox> boxes;
    boxes.reserve(triangles.size());
    for (const TestTriangle& triangle : triangles) {
        boxes.push_back(test::triangleBox(triangle));
    }
    return DisplayTriangleBvh::buildOnThreads(boxes, {}, threads);
}

TEST(DisplayBvhRays, WalksAndBruteForceFindTheSameNearestHit) {
    const auto triangles = test::randomTestTriangles(1500, 21);
    const DisplayTriangleBvh tree = buildOverTriangles(triangles, 1);
    const auto rays = test::randomTestRays(100000, triangles, 22);
    std::size_t hits = 0;
    std::size_t mismatches = 0;
    for (const TestRay& ray : rays) {
        const TestHit brute = test::bruteForceTestHit(triangles, ray);
        const TestHit stackless = test::stacklessTestWalk(tree, triangles, ray);
        const TestHit stacked = test::stackTestWalk(tree, triangles, ray);
        const TestHit ordered = test::orderedStackTestWalk(tree, triangles, ray);
        const bool same = brute.triangle == stackless.triangle && brute.triangle == stacked.triangle &&
                          brute.triangle == ordered.triangle &&
                          (brute.triangle == std::numeric_limits<std::uint32_t>::max() ||
                           (brute.t == stackless.t && brute.t == stacked.t && brute.t == ordered.t));
        mismatches += same ? 0 : 1;
        hits += brute.t < std::numeric_limits<double>::infinity() ? 1 : 0;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(hits, rays.size() / 3) << "the fixture must hit often";
}

#if MORVI_TEST_WITH_EMBREE
// Embree intersects in single precision; rays whose hit lies near a triangle
// edge, or whose two nearest triangles are almost equally near, may rightly
// differ and are left out.
TEST(DisplayBvhRays, ReferenceTracerFindsTheSameTrianglesOffEdges) {
    const auto triangles = test::randomTestTriangles(20000, 31, 0.4);
    const DisplayTriangleBvh tree = buildOverTriangles(triangles, 4);
    const auto rays = test::randomTestRays(100000, triangles, 32);

    const test::ReferenceRayScene reference(triangles);

    std::size_t compared = 0;
    std::size_t differing = 0;
    for (const TestRay& ray : rays) {
        const TestHit ours = test::stacklessTestWalk(tree, triangles, ray);
        if (ours.triangle != std::numeric_limits<std::uint32_t>::max()) {
            const double w = 1 - ours.u - ours.v;
            if (std::min({ours.u, ours.v, w}) < 1e-3) {
                continue;
            }
            // A second triangle almost as near makes the answer float-sensitive.
            const TestHit second = test::stacklessTestWalk(tree, triangles, ray, ours.triangle);
            if (second.t - ours.t < 1e-3 * (1 + ours.t)) {
                continue;
            }
        }
        const test::ReferenceRayHit hit = reference.nearest(ray);
        ++compared;
        differing += hit.triangle == ours.triangle ? 0 : 1;
        if (ours.triangle != std::numeric_limits<std::uint32_t>::max() && hit.triangle == ours.triangle) {
            // Single precision on a grazing ray still lands within 0.1 %.
            EXPECT_NEAR(hit.t, ours.t, 1e-3 * (1 + ours.t));
        }
    }
    EXPECT_GT(compared, rays.size() / 2);
    EXPECT_EQ(differing, 0u) << "of " << compared << " rays";
}
#endif

}  // namespace
}  // namespace morvi::display
