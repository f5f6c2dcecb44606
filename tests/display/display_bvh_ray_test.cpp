// The hierarchy as the tracers walk it: the stackless walk by skip indices,
// the stack walk by right-child links and brute force must find bit for bit
// the same nearest hit, and a reference ray tracer the same triangles.

#include "display/display_triangle_bvh.h"
#include "tests/display/bvh_fixtures.h"
#include "tests/display/bvh_ray_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#if MORVI_TEST_WITH_EMBREE
#include <embree3/rtcore.h>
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

    RTCDevice device = rtcNewDevice(nullptr);
    ASSERT_NE(device, nullptr);
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * triangles.size()));
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), triangles.size()));
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            for (int axis = 0; axis < 3; ++axis) {
                vertices[9 * i + 3 * k + axis] = static_cast<float>(triangles[i].v[k][axis]);
            }
            indices[3 * i + k] = static_cast<unsigned>(3 * i + k);
        }
    }
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);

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
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit hit{};
        hit.ray.org_x = static_cast<float>(ray.origin[0]);
        hit.ray.org_y = static_cast<float>(ray.origin[1]);
        hit.ray.org_z = static_cast<float>(ray.origin[2]);
        hit.ray.dir_x = static_cast<float>(ray.direction[0]);
        hit.ray.dir_y = static_cast<float>(ray.direction[1]);
        hit.ray.dir_z = static_cast<float>(ray.direction[2]);
        hit.ray.tnear = 0.0f;
        hit.ray.tfar = std::numeric_limits<float>::infinity();
        hit.ray.mask = 0xFFFFFFFFu;
        hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &hit);
        const std::uint32_t reference =
            hit.hit.geomID == RTC_INVALID_GEOMETRY_ID ? std::numeric_limits<std::uint32_t>::max() : hit.hit.primID;
        ++compared;
        differing += reference == ours.triangle ? 0 : 1;
        if (ours.triangle != std::numeric_limits<std::uint32_t>::max() && reference == ours.triangle) {
            // Single precision on a grazing ray still lands within 0.1 %.
            EXPECT_NEAR(hit.ray.tfar, ours.t, 1e-3 * (1 + ours.t));
        }
    }
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
    EXPECT_GT(compared, rays.size() / 2);
    EXPECT_EQ(differing, 0u) << "of " << compared << " rays";
}
#endif

}  // namespace
}  // namespace morvi::display
