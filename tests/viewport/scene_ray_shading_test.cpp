// Software ray shading: a spotlight on a plane against its closed-form
// irradiance (a frame written as PNG), shadows, translucency, view modes,
// caps, and looking through the layers a full section removes.

#include "viewport/scene_ray_shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "tests/viewport/support/frame_png.h"
#include "tests/viewport/support/render_mesh_fixtures.h"
#include "viewport/camera.h"
#include "viewport/display_colour.h"
#include "viewport/render_scene.h"
#include "viewport/viewport_picking.h"

namespace morvi::viewport {
namespace {

using test::boxMesh;
using test::flatTriangle;
constexpr double kFar = std::numeric_limits<double>::infinity();

// A square plate in z = height, facing +z, one colour.
RenderDocumentMesh plate(double half, double height, const Vec3& colour, std::uint64_t bodyValue, double opacity = 1.0) {
    RenderDocumentMesh mesh;
    mesh.body = BodyId(3, bodyValue);
    mesh.triangles = {flatTriangle({-half, -half, height}, {half, -half, height}, {half, half, height}, 1),
                      flatTriangle({-half, -half, height}, {half, half, height}, {-half, half, height}, 2)};
    for (RenderTriangle& t : mesh.triangles) {
        t.material.colour = colour;
        t.material.reflectivity = 0.0;
        t.material.opacity = opacity;
    }
    test::closeMeshBounds(mesh);
    return mesh;
}

Spotlight lampAbove(double height, double intensity) {
    Spotlight lamp;
    lamp.position = {0, 0, height};
    lamp.direction = {0, 0, -1};
    lamp.colour = {1, 0.5, 0.25};
    lamp.intensity = intensity;
    lamp.innerCosine = 0.9;
    lamp.outerCosine = 0.6;
    lamp.enabled = true;
    return lamp;
}

std::shared_ptr<const RenderScene> litScene(std::vector<RenderDocumentMesh> meshes, std::vector<Spotlight> lamps) {
    return std::make_shared<const RenderScene>(std::vector<ScenePrimitive>{}, std::move(lamps),
                                               FloorSettings{false, 0, 0}, std::move(meshes), std::function<bool()>{},
                                               nullptr, nullptr);
}

SceneRay downAt(double x, double y, double from = 5.0) {
    SceneRay ray;
    ray.origin = {x, y, from};
    ray.direction = {0, 0, -1};
    return ray;
}

Vec3 shade(const RenderScene& scene, const SceneRay& ray, double& depth, double ambient = 0.0, bool shadows = true) {
    return traceScenePixel(scene, ray, 1, ambient, false, depth, {0.9, 0.1, 0.1}, shadows, {0.2, 0.3, 0.4},
                           std::nullopt);
}


// The irradiance of a point light with a smooth cone on a plane below it:
// I / (4 pi H^2) cos(theta) times the cone's ramp.
TEST(SceneRayShading, SpotlightOnAPlaneMatchesItsIrradiance) {
    const Vec3 colour{0.8, 0.6, 0.4};
    const Spotlight lamp = lampAbove(2.0, 40.0);
    const auto scene = litScene({plate(4, 0, colour, 1)}, {lamp});
    Camera camera;
    camera.distance = 6.0;
    camera.lookFrom({0.3, -0.2, 6}, {0, 0, -1}, {0, 1, 0});
    const int size = 64;
    std::vector<std::uint32_t> frame;
    int lit = 0;
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            const SceneRay ray = rayThroughPixel(camera, {x, y}, size, size);
            double depth = 0.0;
            const Vec3 shaded = shade(*scene, ray, depth);
            frame.push_back(packedDisplayColour(shaded));
            const double t = -ray.origin.z / ray.direction.z;
            const Vec3 p = ray.origin + ray.direction * t;
            const double h = std::sqrt(p.x * p.x + p.y * p.y + 4.0);
            const double cosine = 2.0 / h;
            const double cone = std::clamp((cosine - 0.6) / 0.3, 0.0, 1.0);
            const double irradiance = 40.0 / (4 * std::numbers::pi * h * h) * cosine * cone;
            const Vec3 expected{colour.x * irradiance, colour.y * 0.5 * irradiance, colour.z * 0.25 * irradiance};
            // Lights too dim to change the displayed value may be left out.
            const Vec3 budget = negligibleLightBudget({});
            EXPECT_NEAR(shaded.x, expected.x, expected.x < budget.x ? budget.x : 1e-12);
            EXPECT_NEAR(shaded.z, expected.z, expected.z < budget.z ? budget.z : 1e-12);
            EXPECT_NEAR(depth, t, 1e-12);
            lit += irradiance > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, size * size / 4);
    EXPECT_LT(lit, size * size) << "the cone ends on the plate";
    test::writePackedPixelsPng(frame, size, size, "spotlight_on_plane");
}

TEST(SceneRayShading, ShadowsAndTheirBlockers) {
    const Spotlight lamp = lampAbove(3.0, 40.0);
    for (const double blockerOpacity : {1.0, 0.5}) {
        RenderDocumentMesh blocker = plate(0.5, 1.5, {1, 1, 1}, 2, blockerOpacity);
        const auto scene = litScene({plate(4, 0, {1, 1, 1}, 1), blocker}, {lamp});
        // From the side, straight at the floor point under the blocker.
        SceneRay ray;
        ray.origin = {0, -3, 1};
        ray.direction = normalized(Vec3{0, 3, -1});
        double depth = 0.0;
        const Vec3 shadowed = shade(*scene, ray, depth);
        const Vec3 unshadowed = shade(*scene, ray, depth, 0.0, false);
        EXPECT_GT(unshadowed.x, 0.1);
        if (blockerOpacity == 1.0) {
            EXPECT_EQ(shadowed.x, 0.0);
        } else {
            EXPECT_EQ(shadowed.x, unshadowed.x) << "a half-transparent blocker does not block";
        }
    }
    // Behind the surface (cosine 0) and outside the cone nothing arrives.
    Spotlight below = lampAbove(-2.0, 40.0);
    below.direction = {0, 0, 1};
    double depth = 0.0;
    EXPECT_EQ(shade(*litScene({plate(4, 0, {1, 1, 1}, 1)}, {below}), downAt(0, 0), depth).x, 0.0);
    EXPECT_EQ(shade(*litScene({plate(4, 0, {1, 1, 1}, 1)}, {lampAbove(2.0, 40.0)}), downAt(3.5, 0), depth).x, 0.0);
}

TEST(SceneRayShading, MissesCapsViewModesAndTranslucency) {
    double depth = 0.0;
    const auto scene = litScene({plate(1, 0, {0.5, 0.5, 0.5}, 1)}, {});
    EXPECT_EQ(shade(*scene, downAt(3, 3), depth), (Vec3{0.2, 0.3, 0.4}));
    EXPECT_EQ(depth, kFar);
    const Vec3 ambientOnly = shade(*scene, downAt(0, 0), depth, 0.5);
    EXPECT_EQ(ambientOnly, (Vec3{0.25, 0.25, 0.25}));
    EXPECT_EQ(depth, 5.0);

    // Wireframe: background, but the body hides curves behind it.
    depth = 0.0;
    EXPECT_EQ(shade(*scene->withViewMode(2), downAt(0, 0), depth, 0.5), (Vec3{0.2, 0.3, 0.4}));
    EXPECT_EQ(depth, 5.0);

    // 30 % opaque over an opaque plate: a blend, and no depth from the body in front.
    const auto layered = litScene({plate(1, 1, {1, 0, 0}, 1, 0.3), plate(1, 0, {0, 0, 1}, 2)}, {});
    const Vec3 blend = shade(*layered, downAt(0.2, 0.3), depth, 1.0);
    EXPECT_NEAR(blend.x, 0.3, 1e-15);
    EXPECT_NEAR(blend.z, 0.7, 1e-15);
    EXPECT_NEAR(depth, 5.0, 1e-6) << "the opaque plate behind";

    // A cap shows the cap colour whatever the light.
    SectionPlane plane;
    plane.mode = 2;
    plane.point = {0.5, 0.5, 0.5};
    plane.normal = {0, 0, 1};
    const auto cut = litScene({boxMesh({0, 0, 0}, {1, 1, 1}, 1)}, {lampAbove(3, 50)})->withSectionPlane(plane);
    EXPECT_EQ(shade(*cut, downAt(0.3, 0.6), depth, 0.7), (Vec3{0.9, 0.1, 0.1}));
    EXPECT_NEAR(depth, 4.5, 1e-12);
}

// Thirteen plates on the removed side of a full section before a kept one:
// the kept plate shows, not the thirteenth removed plate.
TEST(SceneRayShading, FullSectionRemovesAnyNumberOfLayers) {
    std::vector<RenderDocumentMesh> meshes;
    for (int i = 0; i < 13; ++i) meshes.push_back(plate(1, 2.0 + 0.1 * i, {1, 1, 1}, 10 + i));
    meshes.push_back(plate(1, 0.0, {0, 1, 0}, 1));
    SectionPlane plane;
    plane.mode = 2;
    plane.point = {0, 0, 1};
    plane.normal = {0, 0, 1};
    const auto cut = litScene(std::move(meshes), {})->withSectionPlane(plane);
    double depth = 0.0;
    EXPECT_EQ(shade(*cut, downAt(0.2, 0.1), depth, 1.0), (Vec3{0, 1, 0}));
    EXPECT_NEAR(depth, 5.0, 1e-9);
    // A ghost section keeps them visible: twelve ghosts and the thirteenth
    // drawn for the rest.
    plane.mode = 1;
    const auto ghosted = cut->withSectionPlane(plane);
    const Vec3 ghost = shade(*ghosted, downAt(0.2, 0.1), depth, 1.0);
    EXPECT_NEAR(ghost.x, 1.0, 1e-12) << "white layers only";
}

TEST(SceneRayShading, ReflectionsMirrorTheRayAndMissToBlack) {
    RenderDocumentMesh mirror = plate(4, 0, {0, 0, 0}, 1);
    for (RenderTriangle& t : mirror.triangles) t.material.reflectivity = 1.0;
    RenderDocumentMesh wall = plate(1, 0, {0, 0, 1}, 2);
    for (RenderTriangle& t : wall.triangles) {
        for (Vec3& p : t.positions) p = {p.z + 3, p.x, p.y + 2};
    }
    test::closeMeshBounds(wall);
    const auto scene = litScene({mirror, wall}, {});
    SceneRay ray;
    ray.origin = {0, 0, 2};
    ray.direction = normalized(Vec3{1.5, 0, -2});
    double depth = 0.0;
    // Down to the mirror at x = 1.5, up to the wall at x = 3, z = 2.
    EXPECT_EQ(traceScenePixel(*scene, ray, 1, 1.0, false, depth, {}, false, {1, 1, 1}, std::nullopt), (Vec3{0, 0, 1}));
    ray.direction = normalized(Vec3{-1, 0, -2});
    EXPECT_EQ(traceScenePixel(*scene, ray, 1, 1.0, false, depth, {}, false, {1, 1, 1}, std::nullopt), (Vec3{}));
    const SceneRay reflected = reflectedSceneRay(ray, {0, 0, 0}, {0, 0, 1});
    EXPECT_NEAR(reflected.direction.z, -ray.direction.z, 1e-15);
    EXPECT_EQ(reflectDirection({0.1, 0, 0}, {0, 0, 1}), (Vec3{}));
    const Vec3 budget = negligibleLightBudget({0.5, 0, 2});
    EXPECT_NEAR(budget.x, std::pow(std::pow(0.5, 1 / 2.2) + 1 / 255.0, 2.2) - 0.5, 1e-15);
    EXPECT_NEAR(budget.y, std::pow(1 / 255.0, 2.2), 1e-18);
}

}  // namespace
}  // namespace morvi::viewport
