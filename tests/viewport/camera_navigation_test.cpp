// Navigation: zoom targets, relative adjustments (with document-length
// pans), orbits that keep the pivot under the pointer, panning that keeps
// the point under the pointer, and spotlight drags.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "viewport/camera.h"
#include "viewport/camera_navigation.h"
#include "viewport/camera_projection.h"
#include "viewport/spotlight.h"

namespace morvi::viewport {
namespace {

Camera cameraAt(const Vec3& eye, const Vec3& target, double fov = 45.0) {
    Camera camera;
    camera.distance = (target - eye).length();
    camera.fieldOfViewDegrees = fov;
    camera.lookFrom(eye, target - eye, {0, 0, 1});
    return camera;
}

double distanceBetween(const Vec3& a, const Vec3& b) { return (a - b).length(); }

TEST(CameraNavigation, ZoomTargets) {
    EXPECT_DOUBLE_EQ(zoomDistanceTarget(8, 0, false, 1, 0.1), 8 * std::exp(0.1));
    EXPECT_DOUBLE_EQ(zoomDistanceTarget(8, 4, true, -2, 0.1), 4 * std::exp(-0.2));
    EXPECT_EQ(zoomDistanceTarget(8, 0, false, 100, 0.1), 200.0);
    EXPECT_EQ(zoomDistanceTarget(8, 0, false, -400, 0.1), 1e-5);
    EXPECT_EQ(zoomDistanceTarget(8, 0, false, std::nan(""), 0.1), 8.0);
    EXPECT_EQ(zoomDistanceTarget(500, 0, false, std::numeric_limits<double>::infinity(), 0.1), 200.0);
}

TEST(CameraNavigation, AdjustmentsZoomPanAndOrbit) {
    const Camera camera = cameraAt({4, -6, 3}, {0.5, 0.2, 0.1});
    const Camera same = adjustCamera(camera, 1, 0, 0, 0, 0);
    EXPECT_LT(distanceBetween(same.target, camera.target), 1e-12);
    EXPECT_LT(distanceBetween(same.forward, camera.forward), 1e-12);
    EXPECT_LT(distanceBetween(same.up, camera.up), 1e-12);

    const Camera zoomed = adjustCamera(camera, 2, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(zoomed.distance, 2 * camera.distance);
    EXPECT_LT(distanceBetween(zoomed.target, camera.target), 1e-12);

    // A horizontal orbit of 90 degrees turns the eye a quarter about the up.
    const Camera turned = adjustCamera(camera, 1, 0, 0, 90, 0);
    EXPECT_LT(distanceBetween(turned.target, camera.target), 1e-12);
    Vec3 f, r, u;
    cameraBasis(camera, f, r, u);
    const Vec3 expectedEye = camera.target + AxisRotation{u, M_PI / 2}.apply(camera.perspectiveEye() - camera.target);
    EXPECT_LT(distanceBetween(turned.perspectiveEye(), expectedEye), 1e-12);

    // Pans in document millimetres move the display-unit target by 1/1000.
    const Camera panned = adjustCameraByDocumentLengths(camera, 1, 50, -20, 0, 0, 1000);
    EXPECT_LT(distanceBetween(panned.target, camera.target + r * 0.05 - u * 0.02), 1e-12);
    EXPECT_LT(distanceBetween(panned.target, adjustCamera(camera, 1, 0.05, -0.02, 0, 0).target), 1e-15);
    EXPECT_EQ(adjustCameraByDocumentLengths(camera, 1, 50, 0, 0, 0, 0).target, same.target);

    Camera degenerate = camera;
    degenerate.up = {};
    EXPECT_EQ(adjustCamera(degenerate, 2, 1, 1, 30, 30), degenerate);
}

TEST(CameraNavigation, OrbitAboutTheOriginKeepsATargetAtTheOrigin) {
    Camera camera = cameraAt({3, -5, 2}, {0, 0, 0});
    const Vec3 eye = camera.perspectiveEye();
    Vec3 f, r, u;
    cameraBasis(camera, f, r, u);
    orbitCameraAboutOrigin(camera, 125, 0);
    EXPECT_LT(camera.target.length(), 1e-12);
    EXPECT_LT(distanceBetween(camera.perspectiveEye(), AxisRotation{u, -1.0}.apply(eye)), 1e-12);
    orbitCameraAboutOrigin(camera, 0, 40);
    EXPECT_LT(camera.target.length(), 1e-12);
}

TEST(CameraNavigation, PivotStaysUnderThePointer) {
    const int width = 300;
    const int height = 200;
    const Vec3 pivot{0.7, -0.3, 0.4};
    for (const double fov : {45.0, 0.0}) {
        Camera camera = cameraAt({4, -6, 3}, {0, 0, 0}, fov);
        const ViewportPixel pointer{210, 64};
        orbitCameraAboutPivot(camera, pivot, pointer, 37, -12, width, height);
        const ProjectedPoint p =
            camera.project(pivot, static_cast<double>(width) / height, camera.effectiveDistance(), 0.0);
        ASSERT_TRUE(p.valid);
        EXPECT_NEAR((p.x * 0.5 + 0.5) * width - 0.5, pointer.x, 1e-9) << fov;
        EXPECT_NEAR((0.5 - p.y * 0.5) * height - 0.5, pointer.y, 1e-9) << fov;
    }
}

TEST(CameraNavigation, PanKeepsThePointUnderThePointer) {
    const Camera camera = cameraAt({4, -6, 3}, {1, 1, 0});
    Camera moved = camera;
    panCamera(moved, {50, 60}, {50, 60}, 300, 200);
    EXPECT_EQ(moved, camera);
    const Vec3 grabbed = targetPlanePointAtPixel(camera, {50, 60}, 300, 200);
    panCamera(moved, {50, 60}, {180, 20}, 300, 200);
    EXPECT_LT(distanceBetween(targetPlanePointAtPixel(moved, {180, 20}, 300, 200), grabbed), 1e-12);
    EXPECT_EQ(moved.forward, camera.forward);
}

TEST(CameraNavigation, SpotlightDrags) {
    const Camera camera = cameraAt({4, -6, 3}, {0, 0, 0});
    Spotlight light;
    light.position = {1, 2, 2};
    light.direction = {0, 0, -3};
    const Spotlight aimed = dragSpotlight(light, 2, camera, {10, 10}, {70, -40}, 300, 200, -0.008);
    EXPECT_NEAR(aimed.direction.length(), 1.0, 1e-15);
    EXPECT_EQ(aimed.position, light.position);
    const Spotlight moved = dragSpotlight(light, 1, camera, {10, 10}, {70, -40}, 300, 200, -0.008);
    Vec3 f, r, u;
    cameraBasis(camera, f, r, u);
    EXPECT_NEAR(dot(moved.position - light.position, f), 0.0, 1e-12);
    EXPECT_GT((moved.position - light.position).length(), 0.1);
    EXPECT_EQ(dragSpotlight(light, 3, camera, {10, 10}, {70, -40}, 300, 200, -0.008), light);
}

}  // namespace
}  // namespace morvi::viewport
