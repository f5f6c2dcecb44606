#include "viewport/entity_drag_state.h"

#include "viewport/camera.h"
#include "viewport/vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace morvi::viewport {
namespace {

// Looking down −Z from 2 units above the origin: X right, Y up on screen.
DragView topDownView(double fov = 45.0) {
    Camera camera;
    camera.target = {};
    camera.forward = {0.0, 0.0, -1.0};
    camera.up = {0.0, 1.0, 0.0};
    camera.distance = 2.0;
    camera.fieldOfViewDegrees = fov;
    return makeDragView(camera, 800, 600);
}

EntityDragState anchoredMove(DragKind kind, double fov = 45.0) {
    EntityDragState state;
    state.beginMove(kind, {}, topDownView(fov));
    EXPECT_TRUE(state.anchorAt({400, 300}));
    return state;
}

TEST(EntityDragState, ParseTypedNumber) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    for (const Case c : {Case{"", false, 0}, Case{"-", false, 0}, Case{".", false, 0}, Case{"-.", false, 0},
                         Case{"12.5", true, 12.5}, Case{"-0.", true, 0.0}, Case{"0.25", true, 0.25},
                         Case{"-3", true, -3}, Case{"1e999", false, 0}, Case{"3x", false, 0}, Case{"inf", false, 0},
                         Case{"nan", false, 0}, Case{" 1", false, 0}}) {
        const auto [ok, value] = parseTypedNumber(c.text);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(EntityDragState, TypingRules) {
    EntityDragState state = anchoredMove(1);
    EXPECT_FALSE(EntityDragState().keyChar('1')) << "inactive";
    const auto type = [&](const std::string& keys) {
        for (const char k : keys) state.keyChar(static_cast<unsigned char>(k));
    };
    type(".");
    EXPECT_EQ(state.typedText(0), "0.");
    EXPECT_TRUE(state.typing());
    type(".5-");
    EXPECT_EQ(state.typedText(0), "0.5") << "a second '.' and a '-' after a digit are ignored";
    state.keyChar(8);
    EXPECT_EQ(state.typedText(0), "0.");
    state.keyChar(127);
    EXPECT_EQ(state.typedText(0), "");
    type("-.");
    EXPECT_EQ(state.typedText(0), "-0.");
    state.keyChar(127);
    type("123456789012345678");
    EXPECT_EQ(state.typedText(0).size(), 18u);
    EXPECT_TRUE(state.keyChar('9'));
    EXPECT_EQ(state.typedText(0).size(), 18u) << "an 18-character field takes no more digits";
    EXPECT_FALSE(state.keyChar('a'));

    // Only the second field typed: the first coordinate is kept.
    EntityDragState plane = anchoredMove(1);
    plane.setOffset({0.02, 0.01, 0.0});
    EXPECT_TRUE(plane.nextField());
    for (const char k : std::string("-40")) plane.keyChar(static_cast<unsigned char>(k));
    const auto committed = plane.commitTyped();
    ASSERT_TRUE(committed);
    EXPECT_TRUE(committed->typed);
    EXPECT_DOUBLE_EQ(committed->offset.x, 0.02);
    EXPECT_DOUBLE_EQ(committed->offset.y, -0.04);
    EXPECT_FALSE(plane.anchored());
    // Nothing typed in either field commits nothing; an axis drag takes no
    // second field.
    EntityDragState empty = anchoredMove(1);
    empty.nextField();
    EXPECT_FALSE(empty.commitTyped());
    EntityDragState axis = anchoredMove(2);
    EXPECT_FALSE(axis.nextField());
    for (const char k : std::string("12.5")) axis.keyChar(static_cast<unsigned char>(k));
    EXPECT_DOUBLE_EQ(axis.commitTyped()->offset.y, 0.0125);
    // A pointer move discards the typing.
    EntityDragState moved = anchoredMove(0);
    moved.keyChar('7');
    moved.dragTo({410, 300}, false);
    EXPECT_FALSE(moved.typing());
    EXPECT_EQ(moved.typedText(0), "");
}

TEST(EntityDragState, SnapsToGrowingSteps) {
    struct Case {
        double value, snapped;
    };
    for (const Case c : {Case{0.0537, 0.055}, Case{0.00042, 0.0004}, Case{-0.0537, -0.055}, Case{0.0031, 0.003},
                         Case{0.5437, 0.54}, Case{1.2345, 1.2}}) {
        EntityDragState state = anchoredMove(0);
        state.dragTo({400, 300}, true);
        ASSERT_TRUE(state.snapping());
        EXPECT_NEAR(state.snapPoint({c.value, 0.3, 0.0}).x, c.snapped, 1e-12) << c.value;
        EXPECT_EQ(state.offset().y, 0.0) << "an axis drag keeps to its axis";
    }
    // Without the snap key the offset is taken as given.
    EntityDragState loose = anchoredMove(1);
    EXPECT_DOUBLE_EQ(loose.snapPoint({0.0537, 0.00042, 0.0}).y, 0.00042);
    // A pointer drag moves by twice the pixel's scene length at the anchor
    // depth per pixel (gain 1 along the axis).
    EntityDragState pointer = anchoredMove(0);
    const auto moved = pointer.dragTo({410, 300}, false);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->offset.x, 10 * 4 * std::tan(std::numbers::pi / 8) * 2.0 / 600, 1e-12);
}

TEST(EntityDragState, PolarStepsAndPlaneModes) {
    struct Case {
        double radius, angle, snapped;
    };
    for (const Case c : {Case{0.005, 20.0, 15.0}, Case{0.05, 22.0, 20.0}, Case{0.2, 22.4, 22.0}}) {
        EntityDragState state = anchoredMove(1);
        state.setOffset({c.radius, 0.0, 0.0});
        state.dragTo({400, 300}, true);
        state.cyclePlaneMode(-1);
        ASSERT_EQ(state.planeMode(), 2);
        const double a = c.angle * std::numbers::pi / 180;
        const Vec3 snapped = state.snapPoint({std::cos(a) * 0.3, std::sin(a) * 0.3, 0.0});
        EXPECT_NEAR(std::atan2(snapped.y, snapped.x) * 180 / std::numbers::pi, c.snapped, 1e-9) << c.radius;
        EXPECT_NEAR(snapped.length(), c.radius, 1e-12);
        EXPECT_DOUBLE_EQ(state.polarAngle(), c.snapped);
    }
    EntityDragState cycling = anchoredMove(5);
    cycling.cyclePlaneMode(1);
    EXPECT_EQ(cycling.planeMode(), 3) << "only while snapping";
    cycling.dragTo({400, 300}, true);
    cycling.cyclePlaneMode(1);
    EXPECT_EQ(cycling.planeMode(), 0);
    cycling.cyclePlaneMode(-1);
    EXPECT_EQ(cycling.planeMode(), 3);
    // Lock mode 0 of the ZX plane: X moves and snaps, Z stays locked.
    cycling.setOffset({0.0123, 0.0, 0.0456});
    cycling.cyclePlaneMode(1);
    const Vec3 locked = cycling.snapPoint({0.0537, 0.0, 0.9});
    EXPECT_NEAR(locked.x, 0.055, 1e-12);
    EXPECT_DOUBLE_EQ(locked.z, 0.0456);
}

TEST(EntityDragState, GainStaysBounded) {
    for (const int side : {-1, 1}) {
        EntityDragState state = anchoredMove(0);
        for (int i = 1; i <= 400; ++i) {
            state.dragTo({400 + i, 300 + side * 40 * i}, false);
            EXPECT_GE(state.gain(), 0.08);
            EXPECT_LE(state.gain(), 12.0);
        }
        EXPECT_DOUBLE_EQ(state.gain(), side > 0 ? 12.0 : 0.08);
    }
}

TEST(EntityDragState, RotationDrags) {
    EntityDragState state;
    state.beginRotate(4, {}, topDownView());
    ASSERT_TRUE(state.anchorAt({401, 299}));
    EXPECT_EQ(state.projectedPoint(), (ViewportPixel{400, 300}));
    // Within 6 pixels of the centre: (dx − dy) × 0.45 degrees per move,
    // negated here since the view looks against the Z axis.
    auto turned = state.dragTo({403, 298}, false);
    ASSERT_TRUE(turned && turned->rotation);
    EXPECT_NEAR(turned->angle, -(2 - (-1)) * 0.45, 1e-12);
    // Further out the angle is the pointer's turn about the centre.
    state.dragTo({500, 300}, false);
    const double before = state.rotationTotal();
    turned = state.dragTo({400, 200}, false);
    EXPECT_NEAR(state.rotationTotal() - before, 90.0, 1e-9);
    turned = state.dragTo({400, 199}, true);
    EXPECT_EQ(std::fmod(turned->angle, 5.0), 0.0);
    // Typed degrees are not divided.
    state.keyChar('3');
    state.keyChar('0');
    const auto typed = state.commitTyped();
    ASSERT_TRUE(typed && typed->rotation && typed->typed);
    EXPECT_EQ(typed->angle, 30.0);
    EXPECT_EQ(state.rotationTotal(), 30.0);
    state.cancel();
    EXPECT_FALSE(state.active());
    EXPECT_FALSE(state.dragTo({1, 1}, false));
}

}  // namespace
}  // namespace morvi::viewport
