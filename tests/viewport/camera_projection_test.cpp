#include "viewport/camera.h"
#include "viewport/camera_projection.h"
#include "viewport/field_of_view.h"
#include "viewport/render_document_mesh.h"
#include "viewport/render_scene.h"
#include "viewport/scene_primitive.h"
#include "viewport/screen_extent.h"
#include "viewport/snap_increment.h"
#include "viewport/vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace morvi::viewport {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Camera orthographic(Camera camera = Camera()) {
    camera.fieldOfViewDegrees = 0.0;
    return camera;
}

void expectNear(const Vec3& a, const Vec3& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(CameraProjection, OrthographicRuleAndSizes) {
    for (const double fov : {0.0, -10.0, kNaN}) {
        Camera camera;
        camera.fieldOfViewDegrees = fov;
        EXPECT_TRUE(camera.isOrthographic()) << fov;
        EXPECT_DOUBLE_EQ(camera.tanHalfFieldOfView(), std::tan(std::numbers::pi / 8));
        EXPECT_EQ(camera.effectiveDistance(), camera.distance + 800.0);
        EXPECT_EQ(camera.scaleDepth(3.0), camera.distance);
        EXPECT_DOUBLE_EQ(camera.worldUnitsPerPixel(1000.0, 400), 2 * std::tan(std::numbers::pi / 8) * 8 / 400);
    }
    const Camera perspective;
    EXPECT_FALSE(perspective.isOrthographic());
    EXPECT_EQ(perspective.effectiveDistance(), 8.0);
    EXPECT_EQ(perspective.scaleDepth(3.0), 3.0);
    // Heights below 2 count as one pixel; tiny depths as 1e-6.
    EXPECT_DOUBLE_EQ(perspective.worldUnitsPerPixel(0.0, 1), 2 * std::tan(std::numbers::pi / 8) * 1e-6);
}

// project(pickRay(x, y)) returns (x, y) for both kinds, anywhere in the view.
TEST(CameraProjection, ProjectionInvertsPickRays) {
    Camera tilted;
    tilted.target = {1.5, -2.0, 0.25};
    tilted.distance = 3.5;
    tilted.fieldOfViewDegrees = 62.0;
    for (const Camera& camera : {Camera(), tilted, orthographic(), orthographic(tilted)}) {
        const double aspect = 1.6;
        const double backoff = 12.0;
        for (const double x : {-1.0, -0.3, 0.0, 0.7, 1.0}) {
            for (const double y : {-1.0, 0.2, 1.0}) {
                const SceneRay ray = pickRay(camera, x, y, aspect, backoff);
                for (const double along : {0.5, 9.0}) {
                    const ProjectedPoint point =
                        camera.project(ray.origin + ray.direction * along, aspect, backoff, 1e-3);
                    ASSERT_TRUE(point.valid);
                    EXPECT_NEAR(point.x, x, 1e-12);
                    EXPECT_NEAR(point.y, y, 1e-12);
                }
            }
        }
        EXPECT_EQ(pickRay(camera, 0.3, 0.3, 1.0, 5.0).strokeScale, 1.0);
    }
}

TEST(CameraProjection, TargetProjectsToCentreAndPointsBehindAreInvalid) {
    const Camera camera;
    const ProjectedPoint centre = camera.project(camera.target, 1.5, 8.0, 0.01);
    ASSERT_TRUE(centre.valid);
    EXPECT_NEAR(centre.x, 0.0, 1e-15);
    EXPECT_NEAR(centre.y, 0.0, 1e-15);
    EXPECT_NEAR(centre.depth, 8.0, 1e-12);
    EXPECT_FALSE(camera.project(camera.perspectiveEye() - camera.forward, 1.5, 8.0, 0.01).valid);
    EXPECT_FALSE(camera.project(camera.perspectiveEye() + camera.forward * 0.005, 1.5, 8.0, 0.01).valid);
    EXPECT_FALSE(camera.project({kNaN, 0, 0}, 1.5, 8.0, 0.01).valid);
    // Orthographic: everything in front of the back-off plane or behind it projects.
    EXPECT_TRUE(orthographic().project(camera.perspectiveEye() - camera.forward * 50, 1.5, 8.0, 0.01).valid);
}

TEST(CameraProjection, OrthographicCentreRayStartsOnTheBackoffPlane) {
    Camera camera = orthographic();
    camera.forward = camera.forward * 3.0;  // a stored forward of any length
    const SceneRay ray = pickRay(camera, 0.0, 0.0, 1.3, 25.0);
    expectNear(ray.origin, camera.target - normalized(camera.forward) * 25.0, 1e-12);
    expectNear(ray.direction, normalized(camera.forward), 1e-15);
    expectNear(camera.eye(25.0), ray.origin, 1e-12);
}

// Pixel (i, j) of the grid looks through ((2i + 1)/W − 1, 1 − (2j + 1)/H).
TEST(CameraProjection, RayGridMatchesPickRaysAtPixelCentres) {
    for (const Camera& camera : {Camera(), orthographic()}) {
        const int width = 7;
        const int height = 4;
        const double backoff = 20.0;
        const CameraRayGrid grid(camera, backoff, width, height);
        EXPECT_EQ(grid.projectionParallel, camera.isOrthographic());
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                const SceneRay expected = pickRay(camera, (2.0 * i + 1) / width - 1, 1 - (2.0 * j + 1) / height,
                                             double(width) / height, backoff);
                const Vec3 v = grid.topLeftRay + grid.rayStepX * i + grid.rayStepY * j;
                if (grid.projectionParallel) {
                    expectNear(grid.cameraPosition + v, expected.origin, 1e-12);
                    expectNear(grid.cameraForward, expected.direction, 1e-15);
                } else {
                    expectNear(grid.cameraPosition, expected.origin, 1e-15);
                    expectNear(normalized(v), expected.direction, 1e-12);
                }
            }
        }
    }
    // Sizes 0 and 1 are one pixel looking through the view centre.
    for (const int size : {0, 1}) {
        const Camera camera;
        const CameraRayGrid grid(camera, 8.0, size, size);
        Vec3 f;
        Vec3 r;
        Vec3 u;
        cameraBasis(camera, f, r, u);
        expectNear(grid.topLeftRay, f, 1e-15);
    }
}

TEST(CameraProjection, OrthographicBackoffClearsTheSceneWithMargin) {
    Camera camera = orthographic();
    camera.target = {0, 0, 0};
    camera.forward = {0, 0, -1};
    camera.up = {0, 1, 0};
    camera.distance = 2.0;
    RenderScene scene;
    EXPECT_EQ(orthographicBackoff(camera, scene), 2.0) << "an empty scene keeps the distance";

    RenderDocumentMesh mesh;
    mesh.minimum = {-1, -1, -3};
    mesh.maximum = {1, 1, 10};  // farthest corner towards the eye at m = 10
    scene.documentMeshes = std::make_shared<const std::vector<RenderDocumentMesh>>(std::vector{mesh});
    EXPECT_DOUBLE_EQ(orthographicBackoff(camera, scene), 10.6);

    RenderPrimitive sphere;
    sphere.start = {0, 0, 11};
    sphere.startRadius = 1;
    sphere.end = sphere.start;
    sphere.endRadius = 1;
    scene.renderPrimitives.push_back(sphere);  // m = 12
    EXPECT_DOUBLE_EQ(orthographicBackoff(camera, scene), 12 + 0.05 * 14);

    camera.fieldOfViewDegrees = 45;
    EXPECT_EQ(orthographicBackoff(camera, scene), 2.0) << "perspective uses its distance";
}

TEST(CameraProjection, FieldOfViewChangeKeepsTheVisibleSize) {
    const Camera camera;
    const Camera narrow = camera.withFieldOfView(30);
    EXPECT_EQ(narrow.fieldOfViewDegrees, 30);
    EXPECT_NEAR(narrow.distance, 8 * std::tan(std::numbers::pi / 8) / std::tan(std::numbers::pi / 12), 1e-12);
    EXPECT_NEAR(narrow.distance, 12.37, 0.01);
    // To orthographic and back: both sides size as 45 degrees.
    const Camera flat = narrow.asOrthographic();
    EXPECT_EQ(flat.fieldOfViewDegrees, 0.0);
    EXPECT_NEAR(flat.distance, 8.0, 1e-12);
    EXPECT_EQ(flat.asOrthographic().distance, flat.distance);
    // The distance stays within 1e-5 … 200.
    Camera far = camera;
    far.distance = 150;
    EXPECT_EQ(far.withFieldOfView(10).distance, 200.0);
    Camera wide = camera;
    wide.fieldOfViewDegrees = 200;  // a source of 180 or more keeps its distance
    EXPECT_EQ(wide.withFieldOfView(30).distance, 8.0);
    wide.fieldOfViewDegrees = kNaN;
    EXPECT_EQ(wide.withFieldOfView(30).distance, 8.0);
}

TEST(CameraProjection, FieldOfViewClampsSliderAndLabel) {
    EXPECT_EQ(clampFieldOfView(0), 0);
    EXPECT_EQ(clampFieldOfView(-3), 0);
    EXPECT_EQ(clampFieldOfView(5), 10);
    EXPECT_EQ(clampPerspectiveFieldOfView(0), 10);
    for (const auto clamp : {&clampFieldOfView, &clampPerspectiveFieldOfView}) {
        EXPECT_EQ(clamp(120), 90);
        EXPECT_EQ(clamp(kInf), 45);
        EXPECT_EQ(clamp(kNaN), 45);
        EXPECT_EQ(clamp(33.3), 33.3);
    }
    EXPECT_EQ(fieldOfViewFromSlider(0.04), 0);
    EXPECT_EQ(fieldOfViewFromSlider(kNaN), 0);
    EXPECT_EQ(fieldOfViewFromSlider(0.1), 10);
    EXPECT_EQ(fieldOfViewFromSlider(1.0), 90);
    EXPECT_EQ(fieldOfViewFromSlider(7.0), 90);
    // Raw results 44, 45 and 46 snap to 45; 47 does not.
    for (const double raw : {44.0, 45.0, 46.0, 47.0}) {
        const double slider = (raw - 10) * 0.9 / 80 + 0.1;
        EXPECT_EQ(fieldOfViewFromSlider(slider), raw == 47.0 ? 47.0 : 45.0) << raw;
        EXPECT_NEAR(sliderFromFieldOfView(raw), slider, 1e-15);
    }
    EXPECT_EQ(sliderFromFieldOfView(0), 0);
    EXPECT_EQ(fieldOfViewLabel(45.3), "Default");
    EXPECT_EQ(fieldOfViewLabel(0), "None");
    EXPECT_EQ(fieldOfViewLabel(30.6), "31\u00B0");
    EXPECT_EQ(fieldOfViewLabel(120), "90\u00B0");
}

TEST(CameraProjection, SameOrientationWithinOneHundredthOfADegree) {
    const Camera camera;
    const AxisRotation turn{{0, 0, 1}, 0.02 * std::numbers::pi / 180};
    Camera turned = camera;
    turned.forward = turn.apply(camera.forward);
    turned.up = turn.apply(camera.up);
    EXPECT_FALSE(camera.sameOrientation(turned));
    const AxisRotation nudge{{0, 0, 1}, 0.005 * std::numbers::pi / 180};
    turned.forward = nudge.apply(camera.forward);
    turned.up = nudge.apply(camera.up);
    turned.distance = 50;
    EXPECT_TRUE(camera.sameOrientation(turned));
}

TEST(CameraProjection, ScreenExtentGrowsByPixelOffsets) {
    ScreenExtentContext context;
    context.camera = Camera();
    context.eye = {0, 0, 0};
    context.forward = {0, 1, 0};
    context.right = {1, 0, 0};
    context.up = {0, 0, 1};
    context.pixelsPerUnit = 100;
    context.referenceX = 10;
    accumulateScreenExtent(context, {1, 5, -2});  // (20, −40) pixels
    EXPECT_DOUBLE_EQ(context.extentX, 10);
    EXPECT_DOUBLE_EQ(context.extentY, 40);
    accumulateScreenExtent(context, {1, -5, 0});  // behind the eye: (0, 0)
    EXPECT_DOUBLE_EQ(context.extentX, 10);
    context.camera.fieldOfViewDegrees = 0;  // orthographic sizes by the distance 8
    accumulateScreenExtent(context, {8, -5, 0});
    EXPECT_DOUBLE_EQ(context.extentX, 90);
}

TEST(SnapIncrement, StepsByMagnitude) {
    struct Case {
        double value;
        double step;
    };
    for (const Case c : {Case{0, 0.1}, {0.5, 0.1}, {kNaN, 0.1}, {kInf, 0.1}, {-kInf, 0.1}, {1, 1}, {-3, 1},
                         {9.999, 1}, {10, 5}, {-99, 5}, {100, 10}, {999.9, 10}, {1000, 100}, {1e9, 100}}) {
        EXPECT_EQ(snapIncrement(c.value), c.step) << c.value;
    }
}

}  // namespace
}  // namespace morvi::viewport
