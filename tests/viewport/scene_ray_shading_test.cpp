// The scene tracer's search for the nearest document triangle: through the
// scene hierarchy and without one it must find what a test of every triangle
// finds, and a ray that meets nothing sees the background.

#include "viewport/scene_ray_shading.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "tests/display/support/bvh_ray_fixtures.h"
#include "viewport/camera_projection.h"
#include "viewport/render_document_mesh.h"
#include "viewport/render_scene.h"
#include "viewport/vec3.h"

namespace morvi::viewport {
namespace {

using display::test::TestRay;
using display::test::TestTriangle;

Vec3 toVec3(const std::array<double, 3>& v) { return {v[0], v[1], v[2]}; }

// The triangles split over two meshes, so that the references name both;
// with `withHierarchy` the scene carries the references and the hierarchy.
RenderScene sceneOf(const std::vector<TestTriangle>& triangles, bool withHierarchy) {
    std::vector<RenderDocumentMesh> meshes(2);
    auto refs = std::make_shared<std::vector<std::pair<std::uint32_t, std::uint32_t>>>();
    std::vector<display::DisplayBvhBox> boxes;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const auto mesh = static_cast<std::uint32_t>(i < triangles.size() / 3 ? 0 : 1);
        RenderTriangle triangle;
        for (int k = 0; k < 3; ++k) {
            triangle.positions[k] = toVec3(triangles[i].v[k]);
        }
        refs->emplace_back(mesh, static_cast<std::uint32_t>(meshes[mesh].triangles.size()));
        meshes[mesh].triangles.push_back(triangle);
        boxes.push_back(display::test::triangleBox(triangles[i]));
    }
    RenderScene scene;
    scene.documentMeshes = std::make_shared<const std::vector<RenderDocumentMesh>>(std::move(meshes));
    if (withHierarchy) {
        scene.triangleRefs = refs;
        scene.documentBvh =
            std::make_shared<const display::DisplayTriangleBvh>(display::DisplayTriangleBvh::build(boxes, {}));
    }
    return scene;
}

double tracedDistance(const RenderScene& scene, const TestRay& testRay, const Vec3& background, Vec3& colour) {
    SceneRay ray;
    ray.origin = toVec3(testRay.origin);
    ray.direction = toVec3(testRay.direction);
    double distance = 0.0;
    colour = traceScenePixel(scene, ray, 1, 0.2, false, distance, {}, false, background, std::nullopt);
    return distance;
}

TEST(SceneRayShading, NearestTriangleThroughTheHierarchyAndWithoutIt) {
    const auto triangles = display::test::randomTestTriangles(2000, 41);
    const auto rays = display::test::randomTestRays(10000, triangles, 42);
    const RenderScene withTree = sceneOf(triangles, true);
    const RenderScene flat = sceneOf(triangles, false);
    ASSERT_EQ(withTree.documentBvh->primitiveOrder.size(), triangles.size());
    const Vec3 background{0.25, 0.5, 0.75};
    std::size_t hits = 0;
    std::size_t wrongDistances = 0;
    std::size_t wrongMisses = 0;
    for (const TestRay& ray : rays) {
        const double expected = display::test::bruteForceTestHit(triangles, ray).t;
        for (const RenderScene* scene : {&withTree, &flat}) {
            Vec3 colour;
            const double distance = tracedDistance(*scene, ray, background, colour);
            wrongDistances += distance == expected ? 0 : 1;
            if (std::isinf(expected)) {
                wrongMisses += colour == background ? 0 : 1;
            }
        }
        hits += std::isinf(expected) ? 0 : 1;
    }
    EXPECT_EQ(wrongDistances, 0u);
    EXPECT_EQ(wrongMisses, 0u) << "a miss sees the background";
    EXPECT_GT(hits, rays.size() / 3) << "the fixture must hit often";
    EXPECT_LT(hits, rays.size()) << "the fixture must also miss";
}

}  // namespace
}  // namespace morvi::viewport
