// The camera record and its maths: the default view, aiming, mirroring and
// orbiting, checked against rotations and reflections written out by hand.

#include "viewport/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace morvi::viewport {
namespace {

void expectNear(const Vec3& actual, const Vec3& expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

void expectSameBits(const Vec3& a, const Vec3& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

void expectSameCamera(const Camera& a, const Camera& b) {
    expectSameBits(a.target, b.target);
    expectSameBits(a.forward, b.forward);
    expectSameBits(a.up, b.up);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.fieldOfViewDegrees, b.fieldOfViewDegrees);
}

void expectCameraNear(const Camera& a, const Camera& b, double tolerance) {
    expectNear(a.target, b.target, tolerance, "target");
    expectNear(a.forward, b.forward, tolerance, "forward");
    expectNear(a.up, b.up, tolerance, "up");
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.fieldOfViewDegrees, b.fieldOfViewDegrees);
}

// A camera off every axis, so that no component hides a sign error.
Camera obliqueCamera() {
    Camera camera;
    camera.distance = 3.5;
    camera.fieldOfViewDegrees = 30.0;
    camera.lookFrom({1.0, -2.0, 0.5}, {0.3, 0.8, -0.4}, {0.0, 0.0, 1.0});
    return camera;
}

TEST(CameraTest, DefaultViewLooksDownAtTheOriginFromTheFirstQuadrant) {
    const Camera camera;
    expectNear(camera.perspectiveEye(), {4.6529, 6.1206, 2.3608}, 5e-5, "eye");
    expectNear(camera.forward, {-0.5816, -0.7651, -0.2764}, 5e-5, "forward");
    expectNear(camera.up, {-0.1672, -0.2200, 0.9611}, 5e-5, "up");
    expectNear(camera.target, {0.0, 0.0, 0.15}, 0.0, "target");
    EXPECT_NEAR(camera.forward.length(), 1.0, 1e-15);
    EXPECT_NEAR(camera.up.length(), 1.0, 1e-15);
    EXPECT_NEAR(dot(camera.forward, camera.up), 0.0, 1e-15);
    // Up leans towards +Z: the horizon is level on screen.
    EXPECT_NEAR(cross(camera.forward, camera.up).z, 0.0, 1e-15);
    EXPECT_EQ(camera.distance, 8.0);
    EXPECT_EQ(camera.fieldOfViewDegrees, 45.0);
}

TEST(CameraTest, NormalisationOfUnusableVectorsGivesZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Vec3& v : {Vec3{0, 0, 0}, Vec3{nan, 1, 0}, Vec3{1, 0, nan}}) {
        expectSameBits(normalized(v), Vec3{});
    }
    expectNear(normalized({3.0, 0.0, -4.0}), {0.6, 0.0, -0.8}, 1e-16, "3-4-5");
}

TEST(CameraTest, BasisIsRightHandedAndOrthonormalFromASloppyUpHint) {
    Camera camera;
    camera.forward = {0.0, 2.0, 0.0};
    camera.up = {0.0, 0.7, 3.0};
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cameraBasis(camera, forward, right, up);
    expectNear(forward, {0, 1, 0}, 1e-15, "forward");
    expectNear(right, {1, 0, 0}, 1e-15, "right");
    expectNear(up, {0, 0, 1}, 1e-15, "up");
}

TEST(CameraTest, LookFromKeepsDistanceAndLeavesUpZeroForAParallelHint) {
    Camera camera;
    camera.distance = 2.0;
    camera.lookFrom({1.0, 1.0, 1.0}, {0.0, 0.0, -5.0}, {0.0, 0.0, 1.0});
    expectSameBits(camera.up, Vec3{});
    expectNear(camera.forward, {0, 0, -1}, 0.0, "forward");
    expectNear(camera.target, {1, 1, -1}, 0.0, "target");
    expectNear(camera.perspectiveEye(), {1, 1, 1}, 0.0, "eye");
}


TEST(CameraTest, DegenerateMirrorAndOrbitReturnTheCameraUnchanged) {
    const Camera camera = obliqueCamera();
    for (const Vec3& bad : {Vec3{0, 0, 0}, Vec3{0.0, 0.0, std::numeric_limits<double>::quiet_NaN()}}) {
        expectSameCamera(mirrorCamera(camera, {1, 2, 3}, bad), camera);
        expectSameCamera(orbitCamera(camera, {1, 2, 3}, bad, 0.7), camera);
    }
}

TEST(CameraTest, MirrorReflectsEyeAndViewAndTurnsHandedness) {
    const Camera camera = obliqueCamera();
    const Vec3 planePoint{0.5, 0.25, -1.0};
    const Vec3 normal = normalized({1.0, 2.0, 2.0});
    const Camera mirrored = mirrorCamera(camera, planePoint, normal * 3.0);
    const auto reflectPoint = [&](const Vec3& p) { return p - normal * (2.0 * dot(p - planePoint, normal)); };
    const auto reflectDirection = [&](const Vec3& d) { return d - normal * (2.0 * dot(d, normal)); };
    expectNear(mirrored.perspectiveEye(), reflectPoint(camera.perspectiveEye()), 1e-14, "eye");
    expectNear(mirrored.target, reflectPoint(camera.target), 1e-14, "target");
    expectNear(mirrored.forward, reflectDirection(camera.forward), 1e-15, "forward");
    expectNear(mirrored.up, reflectDirection(camera.up), 1e-15, "up");
    Vec3 f0, r0, u0, f1, r1, u1;
    cameraBasis(camera, f0, r0, u0);
    cameraBasis(mirrored, f1, r1, u1);
    // A reflection swaps left and right on screen.
    expectNear(r1, -reflectDirection(r0), 1e-15, "right");

    const Camera back = mirrorCamera(mirrored, planePoint, normal);
    expectCameraNear(back, camera, 1e-12);
}

TEST(CameraTest, OrbitTurnsTheEyeAboutThePivotAndBack) {
    const Camera camera = obliqueCamera();
    const Vec3 pivot{0.5, 0.5, 0.0};
    const double angle = 0.9;
    const Camera orbited = orbitCamera(camera, pivot, {0.0, 0.0, 2.0}, angle);
    // About +Z the rotation is the plain 2-D one.
    const auto turn = [&](const Vec3& v) {
        return Vec3{v.x * std::cos(angle) - v.y * std::sin(angle), v.x * std::sin(angle) + v.y * std::cos(angle), v.z};
    };
    expectNear(orbited.perspectiveEye(), pivot + turn(camera.perspectiveEye() - pivot), 1e-14, "eye");
    expectNear(orbited.forward, turn(camera.forward), 1e-15, "forward");
    expectNear(orbited.up, turn(camera.up), 1e-15, "up");

    const Vec3 slantedAxis{1.0, -1.0, 0.5};
    const Camera there = orbitCamera(camera, pivot, slantedAxis, 2.3);
    EXPECT_NEAR((there.perspectiveEye() - pivot).length(), (camera.perspectiveEye() - pivot).length(), 1e-14);
    expectCameraNear(orbitCamera(there, pivot, slantedAxis, -2.3), camera, 1e-12);
    // A full turn is the identity.
    expectCameraNear(orbitCamera(camera, pivot, slantedAxis, 2.0 * std::numbers::pi), camera, 1e-12);
}

TEST(CameraTest, AxisRotationMovesBasisVectorsAsAQuarterTurn) {
    const AxisRotation quarter{{0.0, 0.0, 1.0}, std::numbers::pi / 2.0};
    expectNear(quarter.apply({1, 0, 0}), {0, 1, 0}, 1e-16, "x to y");
    expectNear(quarter.apply({0, 1, 0}), {-1, 0, 0}, 1e-16, "y to -x");
    expectNear(quarter.apply({0, 0, 2}), {0, 0, 2}, 0.0, "axis fixed");
    const AxisRotation third{normalized({1, 1, 1}), 2.0 * std::numbers::pi / 3.0};
    expectNear(third.apply({1, 0, 0}), {0, 1, 0}, 1e-15, "cyclic x to y");
}

}  // namespace
}  // namespace morvi::viewport
