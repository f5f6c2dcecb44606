#include "document/sketch/sketch_entity_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace morvi::document {
namespace {

using std::numbers::pi;
const SketchEntityId id(1, 1);

std::string refusal(const SketchEntity& entity, double tolerance) {
    try {
        validateSketchEntity(entity, tolerance);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
}

TEST(SketchEntityChecks, EachUnusableShapeSaysWhy) {
    const std::string prefix = "invalid_sketch_geometry: ";
    struct Case {
        SketchEntity entity;
        double tolerance;
        std::string reason;  // empty: usable
    };
    const double huge = std::numeric_limits<double>::max();
    const Case cases[] = {
        {SketchLineEntity{id, {0, 0}, {1e-3, 0}, false}, 1e-3, "a line would be shorter than the modelling tolerance"},
        {SketchLineEntity{id, {0, 0}, {2e-3, 0}, false}, 1e-3, ""},
        {SketchLineEntity{id, {0, 0}, {1, 0}, false}, 0.0, "the modelling tolerance is not positive"},
        {SketchCircleEntity{id, {0, 0}, 1e-3, false}, 1e-3,
         "a circle or arc radius would not exceed the modelling tolerance"},
        // The sample's own point check speaks first.
        {SketchCircleEntity{id, {huge, 0}, huge, false}, 1e-3, "!Parameter-space point must be finite"},
        {SketchArcEntity{id, {0, 0}, 1, 0, 2 * pi, false}, 1e-3,
         "an arc would be empty, a whole turn or shorter than the modelling tolerance"},
        {SketchArcEntity{id, {0, 0}, 1, 0, -1e-3, false}, 1e-3,
         "an arc would be empty, a whole turn or shorter than the modelling tolerance"},
        {SketchArcEntity{id, {0, 0}, 1, 0, -0.5, false}, 1e-3, ""},
        {SketchEllipseEntity{id, {0, 0}, {1, 0}, 1, 2, false, 0, 2 * pi}, 1e-3,
         "an ellipse needs a minor radius above the modelling tolerance and no larger than its major radius"},
        {SketchEllipseEntity{id, {0, 0}, {1, 0}, 2, 1, false, 0.5, 0.5}, 1e-3,
         "an elliptical arc would be empty, more than a turn or shorter than the modelling tolerance"},
        {SketchEllipseEntity{id, {0, 0}, {0, 0}, 2, 1, false, 0, 1}, 1e-3,
         "an ellipse needs a minor radius above the modelling tolerance and no larger than its major radius"},
        {SketchSplineEntity{id, {{0, 0}, {1, 0}}, 1, {0, 0, 1}, false, false, 0, 1, false}, 1e-3,
         "a spline's knots are not its clamped uniform knots"},
        {SketchSplineEntity{id, {{0, 0}, {0, 1e-4}}, 1, {0, 0, 1, 1}, false, false, 0, 1, false}, 1e-3,
         "two consecutive spline controls are closer than the modelling tolerance"},
        {SketchSplineEntity{id, {{0, 0}, {0, 1e-4}}, 1, {0, 0, 1, 1}, false, false, 0, 1, true}, 1e-3,
         "an equation driven curve needs 4 to 16387 controls over its whole range"},
        // Equation-driven controls may crowd closer than the tolerance, and their length is not tested.
        {SketchSplineEntity{
             id, {{0, 0}, {0, 1e-5}, {0, 2e-5}, {0, 3e-5}}, 3, {0, 0, 0, 0, 1, 1, 1, 1}, false, false, 0, 1, true},
         1e-3, ""},
        {SketchPointEntity{id, {3, 4}, false}, 1e-3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.empty() ? "usable" : c.reason);
        // A reason starting with '!' is the whole message, without the prefix.
        const std::string expected =
            c.reason.empty() ? "" : (c.reason[0] == '!' ? c.reason.substr(1) : prefix + c.reason);
        EXPECT_EQ(refusal(c.entity, c.tolerance), expected);
    }
}

TEST(SketchEntityChecks, AnglesReduceIntoOneTurn) {
    EXPECT_DOUBLE_EQ(normalizeAngle(-pi / 2), 1.5 * pi);
    EXPECT_DOUBLE_EQ(normalizeAngle(5 * pi), pi);
    EXPECT_EQ(normalizeAngle(0.0), 0.0);
    EXPECT_LT(normalizeAngle(2 * pi), 2 * pi);
}

}  // namespace
}  // namespace morvi::document
