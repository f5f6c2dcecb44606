#include "viewport/drag_camera.h"

#include "viewport/camera.h"
#include "viewport/camera_projection.h"
#include "viewport/entity_drag_state.h"
#include "viewport/vec3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace morvi::viewport {
namespace {

Camera lookingDown(double distance = 4.0) {
    Camera camera;
    camera.target = {};
    camera.forward = {0.0, 0.0, -1.0};
    camera.up = {0.0, 1.0, 0.0};
    camera.distance = distance;
    return camera;
}

void expectVecNear(const Vec3& a, const Vec3& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Where a point appears, pixels from the view centre (y down).
void screenOffset(const Camera& camera, const Vec3& p, int width, int height, double& x, double& y) {
    const ProjectedPoint n = camera.project(p, double(width) / height, camera.distance, 0.0);
    x = n.x * width / 2;
    y = -n.y * height / 2;
}

TEST(DragCamera, ZeroMoves) {
    const FollowStep still = followPointer(0.0, 0.0, 800, 600, 0.05, 0.5, 4.0, 48.0, {30.0, 20.0}, 10.0, -5.0);
    EXPECT_EQ(still.panX, 0.0);
    EXPECT_EQ(still.panY, 0.0);
    EXPECT_EQ(still.pointX, 0.0);
    EXPECT_EQ(still.pointY, 0.0);
    EXPECT_EQ(still.zoom, 1.0);
    Camera camera = lookingDown();
    camera.fieldOfViewDegrees = 30.0;
    const Vec3 anchor{0.3, -0.2, 0.1};
    for (const double depth : {2.5, 0.0}) {
        const Camera follow = followCamera(camera, anchor, {}, depth, 800, 600, 0.05, 4.0, 48.0, {});
        expectVecNear(follow.target, anchor, 1e-15);
        EXPECT_EQ(follow.distance, std::max(depth, 1e-5));
        EXPECT_EQ(follow.forward, camera.forward);
        EXPECT_EQ(follow.fieldOfViewDegrees, 30.0);
    }
}

// Reaching the viewport edge gives the maximum zoom; with a maximum of 1 the
// point stops at the comfort box.
TEST(DragCamera, EdgeZoomAndMargins) {
    const FollowStep edge = followPointer(400.0, 0.0, 800, 600, 0.05, 0.5, 4.0, 0.0, {}, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(edge.zoom, 4.0);
    const FollowStep flat = followPointer(400.0, 0.0, 800, 600, 0.05, 0.5, 0.5, 0.0, {}, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(flat.zoom, 1.0);
    EXPECT_DOUBLE_EQ(flat.pointX, 400.0 - 800 * 0.05);
    // Margins of 0 and 0.6 act as 0.01 and 0.49; 1 × 1 pixel as 2 × 2.
    struct Case {
        double margin, actsAs;
    };
    for (const Case c : {Case{0.0, 0.01}, Case{0.6, 0.49}}) {
        const FollowStep a = followPointer(150.0, 40.0, 800, 600, c.margin, 0.5, 2.0, 10.0, {5.0, 5.0}, 0.0, 0.0);
        const FollowStep b = followPointer(150.0, 40.0, 800, 600, c.actsAs, 0.5, 2.0, 10.0, {5.0, 5.0}, 0.0, 0.0);
        EXPECT_EQ(a.pointX, b.pointX);
        EXPECT_EQ(a.panY, b.panY);
        EXPECT_EQ(a.zoom, b.zoom);
    }
    const FollowStep tiny = followPointer(3.0, 0.0, 1, 1, 0.05, 0.5, 2.0, 0.0, {}, 0.0, 0.0);
    const FollowStep two = followPointer(3.0, 0.0, 2, 2, 0.05, 0.5, 2.0, 0.0, {}, 0.0, 0.0);
    EXPECT_EQ(tiny.pointX, two.pointX);
    EXPECT_EQ(tiny.zoom, two.zoom);
}

// The camera is a function of the pointer's travel: out and back returns it;
// and the dragged point stays where the follow step puts it on the screen.
TEST(DragCamera, FollowIsAFunctionOfTravel) {
    const Camera camera = lookingDown();
    const Vec3 anchor{0.5, 0.25, 0.0};
    const ViewportPixel start{500, 250};
    const double depth = 4.0;
    for (const DragKind kind : {0, 1, 4, 9}) {
        DragFollow last{};
        for (const ViewportPixel p : {ViewportPixel{600, 260}, ViewportPixel{790, 100}, ViewportPixel{799, 0},
                                      ViewportPixel{300, 590}}) {
            last = followDrag(camera, anchor, start, p, kind, depth, 800, 600, 0.05, 4.0, 48.0, {20.0, 10.0});
            EXPECT_GE(last.zoom, 1.0);
            EXPECT_LE(last.zoom, 4.0);
            if (kind == 1) {
                // The dragged point stays on the screen of the follow camera.
                double x, y;
                screenOffset(last.camera, anchor + last.displacement, 800, 600, x, y);
                EXPECT_LE(std::abs(x), 400.0);
                EXPECT_LE(std::abs(y), 300.0);
            }
        }
        const DragFollow back = followDrag(camera, anchor, start, start, kind, depth, 800, 600, 0.05, 4.0, 48.0,
                                           {20.0, 10.0});
        expectVecNear(back.camera.target, anchor, 1e-12);
        EXPECT_NEAR(back.camera.distance, depth, 1e-12);
        expectVecNear(back.displacement, {}, 1e-12);
    }
    // An X-axis drag with purely vertical travel (X horizontal on screen)
    // moves nothing.
    const DragFollow vertical =
        followDrag(camera, anchor, start, {500, 100}, 0, depth, 800, 600, 0.05, 4.0, 48.0, {});
    expectVecNear(vertical.displacement, {}, 1e-15);
}

TEST(DragCamera, AimingAndOrientations) {
    // Facing an XY-plane drag: −Z from a view that looks down, +Z from one
    // that looks up.
    DragView down = makeDragView(lookingDown(), 800, 600);
    EXPECT_EQ(dragFacingOrientation(1, down, false).direction, (Vec3{0.0, 0.0, -1.0}));
    DragView up = down;
    up.forward = {0.0, 0.3, 0.95};
    EXPECT_EQ(dragFacingOrientation(1, up, false).direction, (Vec3{0.0, 0.0, 1.0}));
    EXPECT_EQ(dragFacingOrientation(1, up, true).direction, (Vec3{0.0, 0.0, -1.0}));
    // An axis drag looking exactly along the axis takes its direction from
    // the view's up; its up then shows the axis vertical or horizontal.
    DragView along = down;
    along.forward = {1.0, 0.0, 0.0};
    along.up = {0.0, 0.0, 1.0};
    const DragOrientation across = dragFacingOrientation(0, along, false);
    EXPECT_EQ(across.direction, (Vec3{0.0, 0.0, 1.0}));
    // The X axis shown horizontal: nearer the fall-back up than vertical.
    EXPECT_EQ(across.up, (Vec3{0.0, 1.0, 0.0}));
    // Looking along Z keeps looking the way the view did.
    EXPECT_EQ(dragAlongOrientation(4, down, false).direction, (Vec3{0.0, 0.0, -1.0}));

    // The eye on the point: distance 1e-5; an aim keeps the distance otherwise.
    Camera camera = lookingDown(3.0);
    const Camera onPoint = aimCameraForDrag(camera, camera.perspectiveEye(), 0, 1, 800, 600);
    EXPECT_EQ(onPoint.distance, 1e-5);
    const Vec3 point{0.5, 0.5, 0.0};
    const Camera aimed = aimCameraForDrag(camera, point, 0, 0, 800, 600);
    expectVecNear(aimed.target, point, 1e-12);
    EXPECT_NEAR(aimed.distance, (camera.perspectiveEye() - point).length(), 1e-12);
    EXPECT_NEAR(dot(aimed.forward, Vec3{1.0, 0.0, 0.0}), 0.0, 1e-12) << "faces across the X axis";
    // A free kind has nothing to look along: the camera is kept as it was.
    EXPECT_EQ(aimCameraForDrag(camera, point, 2, 7, 800, 600), camera);
    EXPECT_TRUE(isUsableDirection(aimCameraForDrag(camera, point, 0, 7, 800, 600).forward));

    // The opposite view looks back at the midpoint from the other side.
    const Camera opposite = oppositeCameraView(camera, {0.0, 0.0, 1.0}, {0.0, 0.0, 0.0});
    expectVecNear(opposite.forward, {0.0, 0.0, 1.0}, 1e-12);
    expectVecNear(opposite.perspectiveEye(), {0.0, 0.0, 0.5 - (3.0 - 0.5)}, 1e-12);
}

}  // namespace
}  // namespace morvi::viewport
