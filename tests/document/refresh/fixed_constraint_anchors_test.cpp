#include "document/refresh/fixed_constraint_anchors.h"

#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_feature.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::Point3;

std::string refusal(const SketchFeature& sketch, const SketchConstraint& relation) {
    std::vector<double> residuals;
    try {
        fixedConstraintAnchors(sketch, relation, 1.0, residuals);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
}

SketchConstraint fixedOf(const SketchFeature& sketch, const SketchSelectionReference& member) {
    SketchConstraint relation;
    relation.kind = SketchConstraintKind::fixed;
    relation.members = {member};
    relation.anchors = fixedEntityPositions(sketch, member);
    return relation;
}

TEST(FixedConstraintAnchors, PositionsOfEachKind) {
    SketchBuilder b;
    const SketchEntityId circle = b.circle({1, 2}, 3);
    const SketchEntityId arc = b.arc({0, 0}, 2, 0, std::numbers::pi);
    const SketchEntityId line = b.line({0, 0}, {4, 0});
    EXPECT_EQ(fixedEntityPositions(b.sketch, whole(circle)),
              (std::vector<Point3>{Point3(1, 2, 0), Point3(4, 2, 0), Point3(1, 5, 0)}));
    const std::vector<Point3> arcPoints = fixedEntityPositions(b.sketch, whole(arc));
    ASSERT_EQ(arcPoints.size(), 4U);
    EXPECT_NEAR(arcPoints[2].y(), 2.0, 1e-15);
    EXPECT_NEAR(arcPoints[3].x(), -2.0, 1e-15);
    EXPECT_EQ(fixedEntityPositions(b.sketch, endOf(line)), (std::vector<Point3>{Point3(4, 0, 0)}));
    EXPECT_THROW((void)fixedEntityPositions(b.sketch, whole(SketchEntityId(8, 8))), std::invalid_argument);
    EXPECT_THROW((void)fixedEntityPositions(b.sketch, centreOf(line)), std::invalid_argument);
}

TEST(FixedConstraintAnchors, AWholeLineMaySlideAlongItselfOnly) {
    SketchBuilder b;
    const SketchEntityId line = b.line({0, 0}, {4, 0});
    const SketchConstraint relation = fixedOf(b.sketch, whole(line));
    std::get<SketchLineEntity>(b.sketch.entities[0]) = SketchLineEntity{line, {1, 0}, {7, 0}, false};
    std::vector<double> residuals;
    fixedConstraintAnchors(b.sketch, relation, 2.0, residuals);
    EXPECT_EQ(residuals, (std::vector<double>{0, 0, 0, 0}));
    std::get<SketchLineEntity>(b.sketch.entities[0]).end = {7, 1};
    residuals.clear();
    fixedConstraintAnchors(b.sketch, relation, 2.0, residuals);
    EXPECT_EQ(residuals, (std::vector<double>{0, 0, 0, 0.5}));
}

TEST(FixedConstraintAnchors, MalformedRelationsAreRefused) {
    SketchBuilder b;
    const SketchEntityId line = b.line({0, 0}, {4, 0});
    SketchConstraint relation = fixedOf(b.sketch, whole(line));
    SketchConstraint twoMembers = relation;
    twoMembers.members.push_back(whole(line));
    EXPECT_EQ(refusal(b.sketch, twoMembers), "Invalid fixed constraint arity");
    SketchConstraint none = relation;
    none.anchors.clear();
    EXPECT_EQ(refusal(b.sketch, none), "Invalid fixed anchors");
    SketchConstraint collapsed = relation;
    collapsed.anchors = {Point3(1, 1, 0), Point3(1, 1, 0)};
    EXPECT_EQ(refusal(b.sketch, collapsed), "Invalid fixed line support");

    std::vector<geometry::ParameterPoint2> controls;
    for (int i = 0; i < 513; ++i) controls.push_back({static_cast<double>(i), 0});
    const SketchEntityId spline = b.spline(controls, 1);
    SketchConstraint many = relation;
    many.members = {whole(spline)};
    many.anchors = fixedEntityPositions(b.sketch, whole(spline));
    EXPECT_EQ(refusal(b.sketch, many), "Invalid fixed anchors");
}

}  // namespace
}  // namespace morvi::document
