#include "document/sketch/sketch_reference_points.h"

#include <gtest/gtest.h>

#include <numbers>

#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::ParameterPoint2;

SketchSelectionReference control(SketchEntityId id, std::uint32_t index) {
    SketchSelectionReference reference = whole(id);
    reference.part = SketchReferencePart::controlPoint;
    reference.controlIndex = index;
    return reference;
}

TEST(SketchReferencePoints, NamedPointsAreFoundAndMoved) {
    SketchBuilder b;
    const SketchEntityId line = b.line({0, 0}, {4, 0});
    const SketchEntityId other = b.line({4, 0}, {4, 3});
    b.join({line, 2}, {other, 1});
    const SketchEntityId arc = b.arc({1, 1}, 2, 0, std::numbers::pi / 2);
    const SketchEntityId spline = b.spline({{0, 5}, {1, 6}, {2, 5}}, 2);

    EXPECT_EQ(sketchReferencePoint(b.sketch, endOf(line)), (ParameterPoint2{4, 0}));
    EXPECT_EQ(sketchReferencePoint(b.sketch, centreOf(arc)), (ParameterPoint2{1, 1}));
    EXPECT_EQ(sketchReferencePoint(b.sketch, control(spline, 1)), (ParameterPoint2{1, 6}));
    EXPECT_FALSE(sketchReferencePoint(b.sketch, control(spline, 3)).has_value());
    EXPECT_FALSE(sketchReferencePoint(b.sketch, whole(line)).has_value());
    EXPECT_FALSE(sketchReferencePoint(b.sketch, centreOf(line)).has_value());

    ASSERT_TRUE(moveSketchControl(b.sketch, endOf(line), {5, 1}));
    EXPECT_EQ(lineOf(b.sketch, other).start, (ParameterPoint2{5, 1}));  // the joined end follows
    ASSERT_TRUE(moveSketchControl(b.sketch, centreOf(arc), {2, 2}));
    EXPECT_EQ(arcOf(b.sketch, arc).radius, 2.0);
    ASSERT_TRUE(moveSketchControl(b.sketch, control(spline, 2), {3, 3}));
    EXPECT_EQ(std::get<SketchSplineEntity>(entityOf(b.sketch, spline)).controls[2], (ParameterPoint2{3, 3}));
    const SketchFeature before = b.sketch;
    EXPECT_FALSE(moveSketchControl(b.sketch, whole(line), {0, 0}));
    EXPECT_FALSE(moveSketchControl(b.sketch, startOf(SketchEntityId(7, 7)), {0, 0}));
    EXPECT_EQ(b.sketch, before);
}

TEST(SketchReferencePoints, EntitiesMeetThroughGroupsThenRelations) {
    SketchBuilder b;
    const SketchEntityId a = b.line({0, 0}, {1, 0});
    const SketchEntityId c = b.line({1, 0}, {1, 1});
    const SketchEntityId d = b.line({5, 5}, {6, 6});
    b.join({a, 2}, {c, 1});
    const auto joined = meetingEndpoints(b.sketch, c, a);
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->first, (SketchEndpointReference{c, 1}));
    EXPECT_EQ(joined->second, (SketchEndpointReference{a, 2}));
    EXPECT_FALSE(meetingEndpoints(b.sketch, a, d).has_value());
    EXPECT_FALSE(meetingEndpoints(b.sketch, a, a).has_value());
    b.relate(SketchConstraintKind::coincident, {startOf(d), endOf(c)});
    const auto related = meetingEndpoints(b.sketch, c, d);
    ASSERT_TRUE(related.has_value());
    EXPECT_EQ(related->first, (SketchEndpointReference{c, 2}));
    EXPECT_EQ(related->second, (SketchEndpointReference{d, 1}));
}

TEST(SketchReferencePoints, AnEllipseAxisIsAUnitLineFromItsCentre) {
    SketchBuilder b;
    const SketchEntityId e(1, 50);
    b.sketch.entities.push_back(SketchEllipseEntity{e, {1, 2}, {0, 3}, 3, 1, false, 0, 1});
    const auto axis = ellipseAxisLine(b.sketch, whole(e));
    ASSERT_TRUE(axis.has_value());
    EXPECT_EQ(axis->start, (ParameterPoint2{1, 2}));
    EXPECT_EQ(axis->end, (ParameterPoint2{1, 3}));
    std::get<SketchEllipseEntity>(b.sketch.entities[0]).majorDirection = {0, 0};
    EXPECT_FALSE(ellipseAxisLine(b.sketch, whole(e)).has_value());
}

}  // namespace
}  // namespace morvi::document
