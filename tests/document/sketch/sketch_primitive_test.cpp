#include "document/sketch/sketch_primitive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_entity_rules.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using geometry::ParameterPoint2;
using std::numbers::pi;
using testing::drawnSpline;
using testing::failureText;

std::string validation(const SketchEntity& entity, double tolerance = 1e-6) {
    return failureText([&] { validateSketchEntity(entity, tolerance); });
}

TEST(SketchEntityValidation, EveryKindByItsRules) {
    const std::string prefix = "invalid_sketch_geometry: ";
    SketchSplineEntity offKnots = drawnSpline({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}});
    offKnots.knots[4] = std::nextafter(0.5, 1.0);
    SketchSplineEntity badDegree = drawnSpline({{0, 0}, {1, 1}});
    badDegree.degree = 3;
    SketchSplineEntity reversedRange = drawnSpline({{0, 0}, {1, 1}, {2, 0}});
    reversedRange.startParameter = 0.8;
    reversedRange.endParameter = 0.2;
    SketchSplineEntity bezierOfFive = drawnSpline({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}});
    SketchSplineEntity repeated = drawnSpline({{0, 0}, {1, 0}, {2, 0}});
    repeated.controls[1] = repeated.controls[0];
    bezierOfFive.bezier = true;
    const struct Case {
        const char* name;
        SketchEntity entity;
        std::string expected;
    } cases[] = {
        {"line", SketchLineEntity{{}, {0, 0}, {1, 0}, false}, "ok"},
        {"short line", SketchLineEntity{{}, {0, 0}, {1e-7, 0}, false},
         prefix + "a line would be shorter than the modelling tolerance"},
        {"clockwise arc", SketchArcEntity{{}, {0, 0}, 1, 1, -2, false}, "ok"},
        {"whole-turn arc", SketchArcEntity{{}, {0, 0}, 1, 0, 2 * pi, false},
         prefix + "an arc would be empty, a whole turn or shorter than the modelling tolerance"},
        {"whole ellipse", SketchEllipseEntity{{}, {0, 0}, {1, 0}, 2, 1, false, 0, 2 * pi}, "ok"},
        {"ellipse running backwards", SketchEllipseEntity{{}, {0, 0}, {0, 1}, 2, 1, false, 1, -1}, "ok"},
        {"ellipse direction not unit", SketchEllipseEntity{{}, {0, 0}, {1.0000001, 0}, 2, 1, false, 0, 1},
         prefix + "an ellipse needs a minor radius above the modelling tolerance and no larger than its major radius"},
        {"ellipse minor above major", SketchEllipseEntity{{}, {0, 0}, {1, 0}, 1, 2, false, 0, 1},
         prefix + "an ellipse needs a minor radius above the modelling tolerance and no larger than its major radius"},
        {"drawn spline", drawnSpline({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}), "ok"},
        {"knots off by one ulp", offKnots, prefix + "a spline's knots are not its clamped uniform knots"},
        {"two controls of degree 3", badDegree, prefix + "a spline needs 2 to 256 controls"},
        {"range backwards", reversedRange, prefix + "a spline's parameter range is not within 0 to 1"},
        {"Bezier of five", bezierOfFive, prefix + "a Bezier needs exactly 4 controls"},
        {"repeated control", repeated,
         prefix + "two consecutive spline controls are closer than the modelling tolerance"},
    };
    for (const Case& c : cases) EXPECT_EQ(validation(c.entity), c.expected) << c.name;
    for (const double tolerance : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(validation(SketchLineEntity{{}, {0, 0}, {1, 0}, false}, tolerance),
                  prefix + "the modelling tolerance is not positive");
}

TEST(SketchPrimitive, ArcsInTheirThreeForms) {
    SketchArcOptions threePoint;
    threePoint.mode = SketchArcMode::threePoint;
    // Through (1, 0), (0, -1), (-1, 0): clockwise, half a turn.
    const auto clockwise = std::get<SketchArcEntity>(
        buildSketchPrimitive(SketchPrimitiveKind::arc, {{1, 0}, {0, -1}, {-1, 0}}, 0, false, 1e-9, threePoint).at(0));
    EXPECT_NEAR(clockwise.centre.u, 0, 1e-15);
    EXPECT_NEAR(clockwise.radius, 1, 1e-15);
    EXPECT_NEAR(clockwise.sweep, -pi, 1e-12);
    EXPECT_EQ(
        failureText([&] {
            (void)buildSketchPrimitive(SketchPrimitiveKind::arc, {{0, 0}, {1, 1}, {2, 2}}, 0, false, 1e-9, threePoint);
        }),
        "invalid_sketch_geometry: the three arc points are in line or coincide");

    // A centre arc to the diametrically opposite point turns +pi unless told.
    const auto half = std::get<SketchArcEntity>(
        buildSketchPrimitive(SketchPrimitiveKind::arc, {{0, 0}, {2, 0}, {-2, 0}}, 0, false, 1e-9).at(0));
    EXPECT_NEAR(half.sweep, pi, 1e-12);
    SketchArcOptions given;
    given.sweep = 2 * pi;
    EXPECT_EQ(failureText([&] {
                  (void)buildSketchPrimitive(SketchPrimitiveKind::arc, {{0, 0}, {2, 0}, {2, 0}}, 0, false, 1e-9, given);
              }),
              "invalid_sketch_geometry: the arc would be empty or a whole turn");
    EXPECT_EQ(
        failureText([&] {
            (void)buildSketchPrimitive(SketchPrimitiveKind::arc, {{0, 0}, {10, 0}, {10.5, 0}}, 0, false, 0.000001);
        }),
        "invalid_sketch_geometry: the arc's end point is 0.5 mm off the circle of radius 10 mm through its start "
        "point about its centre, more than the modelling tolerance of 0.000001 mm; place it on that circle, for "
        "example at (10, 0) in the same direction");

    // Leaving (0, 0) along +x towards (2, 2): a quarter circle about (0, 2).
    SketchArcOptions tangent;
    tangent.mode = SketchArcMode::tangent;
    tangent.tangent = geometry::ParameterVector2{1, 0};
    const auto quarter = std::get<SketchArcEntity>(
        buildSketchPrimitive(SketchPrimitiveKind::arc, {{0, 0}, {2, 2}}, 0, false, 1e-9, tangent).at(0));
    EXPECT_NEAR(quarter.centre.v, 2, 1e-12);
    EXPECT_NEAR(quarter.sweep, pi / 2, 1e-12);
}

TEST(SketchPrimitive, ShapesMadeOfSeveralEntities) {
    const auto rectangle = buildSketchPrimitive(SketchPrimitiveKind::rectangle, {{5, 7}, {-3, 2}}, 0, false, 1e-9);
    ASSERT_EQ(rectangle.size(), 4u);
    EXPECT_EQ(std::get<SketchLineEntity>(rectangle[0]).start, ParameterPoint2(-3, 2));
    EXPECT_EQ(std::get<SketchLineEntity>(rectangle[1]).end, ParameterPoint2(5, 7));

    // A slot's four entities join end to end.
    const auto slot = buildSketchPrimitive(SketchPrimitiveKind::slot, {{0, 0}, {4, 0}, {1, 1}}, 0, false, 1e-9);
    ASSERT_EQ(slot.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const ParameterPoint2 end = *sketchEntityEndPosition(slot[i], 2);
        const ParameterPoint2 next = *sketchEntityEndPosition(slot[(i + 1) % 4], 1);
        EXPECT_NEAR(end.u, next.u, 1e-12);
        EXPECT_NEAR(end.v, next.v, 1e-12);
    }

    const auto triangle = buildSketchPrimitive(SketchPrimitiveKind::polygon, {{0, 0}, {1, 0}}, 3, false, 1e-9);
    ASSERT_EQ(triangle.size(), 3u);
    EXPECT_EQ(std::get<SketchLineEntity>(triangle[0]).start, ParameterPoint2(1, 0));
    EXPECT_EQ(failureText([] {
                  (void)buildSketchPrimitive(SketchPrimitiveKind::polygon, {{0, 0}, {1, 0}}, 129, false, 1e-9);
              }),
              "invalid_sketch_geometry: a polygon needs 3 to 128 sides");

    const auto segment = std::get<SketchSplineEntity>(
        buildSketchPrimitive(SketchPrimitiveKind::spline, {{0, 0}, {1, 1}}, 0, false, 1e-9).at(0));
    EXPECT_EQ(segment.degree, 1);
    EXPECT_EQ(segment.knots, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(failureText([] {
                  (void)buildSketchPrimitive(SketchPrimitiveKind::bezier, {{0, 0}, {1, 1}, {2, 0}}, 0, false, 1e-9);
              }),
              "invalid_sketch_geometry: the primitive was given the wrong number of points");
    EXPECT_EQ(failureText([] {
                  (void)buildSketchPrimitive(SketchPrimitiveKind::ellipse, {{0, 0}, {3, 0}, {5, 0}}, 0, false, 1e-9);
              }),
              "invalid_sketch_geometry: an ellipse needs a minor radius above the modelling tolerance and no larger "
              "than its major radius");
    EXPECT_EQ(failureText([] {
                  (void)buildSketchPrimitive(static_cast<SketchPrimitiveKind>(10), {{0, 0}}, 0, false, 1e-9);
              }),
              "invalid_sketch_geometry: this primitive kind cannot be constructed");
}

}  // namespace
}  // namespace morvi::document
