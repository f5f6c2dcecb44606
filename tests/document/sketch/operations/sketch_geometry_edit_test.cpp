// The one entry of the sketch geometry operations: the order of its request
// checks, delete and convert, and that every failure leaves the sketch as it
// was.

#include "document/sketch/operations/sketch_geometry_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using Op = SketchGeometryOperationKind;
constexpr double kEditTolerance = 1e-6;

std::string editFailure(SketchFeature& sketch, const SketchGeometryOperation& operation) {
    try {
        applySketchGeometryOperation(sketch, operation, kEditTolerance, {});
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no failure";
}

SketchGeometryOperation editRequest(Op kind, std::vector<SketchEntityId> targets) {
    SketchGeometryOperation operation;
    operation.kind = kind;
    operation.targets = std::move(targets);
    return operation;
}

TEST(SketchGeometryEdit, ChecksTheRequestInOrder) {
    SketchBuilder b;
    const SketchEntityId a = b.line({0, 0}, {1, 0});
    const SketchFeature before = b.sketch;
    SketchFeature sketch = before;

    SketchGeometryOperation empty = editRequest(Op::deleteEntities, {});
    empty.angle = std::nan("");
    EXPECT_EQ(editFailure(sketch, empty), "empty_geometry_selection");

    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        for (int field = 0; field < 3; ++field) {
            SketchGeometryOperation request = editRequest(Op::deleteEntities, {a});
            (field == 0 ? request.angle : field == 1 ? request.offset : request.sourceParameter) = bad;
            EXPECT_EQ(editFailure(sketch, request), "non_finite_operation") << field;
        }
    }
    EXPECT_EQ(editFailure(sketch, editRequest(Op::deleteEntities, {a, a})), "duplicate_entity_target");
    EXPECT_EQ(editFailure(sketch, editRequest(Op::deleteEntities, {a, SketchEntityId(1, 99)})), "entity_not_in_sketch");
    EXPECT_EQ(editFailure(sketch, editRequest(Op::addDimension, {a})), "unsupported_sketch_operation");
    EXPECT_EQ(editFailure(sketch, editRequest(static_cast<Op>(9), {SketchEntityId(1, 99)})), "entity_not_in_sketch");
    EXPECT_EQ(sketch, before);
}

TEST(SketchGeometryEdit, DeleteKeepsTheRestInOrderAndDropsWhatNamedTheTargets) {
    SketchBuilder b;
    const auto sides = b.polygon({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
    const SketchEntityId circle = b.circle({2, 1.5}, 1);
    b.relate(SketchConstraintKind::horizontal, {whole(sides[0])});
    b.relate(SketchConstraintKind::vertical, {whole(sides[1])});
    b.dimension({whole(sides[0])}, 4);
    b.dimension({whole(circle)}, 2, "diameter");
    SketchFeature sketch = b.sketch;

    applySketchGeometryOperation(sketch, editRequest(Op::deleteEntities, {sides[0], circle}), kEditTolerance, {});
    ASSERT_EQ(sketch.entities.size(), 3u);
    EXPECT_EQ(sketchEntityId(sketch.entities[0]), sides[1]);
    EXPECT_EQ(sketchEntityId(sketch.entities[1]), sides[2]);
    EXPECT_EQ(sketchEntityId(sketch.entities[2]), sides[3]);
    ASSERT_EQ(sketch.constraints.size(), 1u);
    EXPECT_EQ(std::get<SketchConstraint>(sketch.constraints[0]).kind, SketchConstraintKind::vertical);
    EXPECT_TRUE(sketch.dimensions.empty());
    // The corners the deleted side shared are no longer joined; the other two are.
    EXPECT_EQ(sketch.joinedEndpoints.size(), 2u);
}

TEST(SketchGeometryEdit, ConvertAppendsDetachedCopies) {
    SketchBuilder b;
    const SketchEntityId arc = b.arc({1, 1}, 2, 0.25, 1.5);
    const SketchEntityId curve = b.spline({{0, 0}, {1, 2}, {2, -1}, {3, 1}}, 3);
    std::get<SketchSplineEntity>(*b.sketch.findEntity(curve)).drivenByEquations = true;
    SketchFeature sketch = b.sketch;

    SketchGeometryOperation request = editRequest(Op::convert, {arc, curve});
    request.construction = true;
    applySketchGeometryOperation(sketch, request, kEditTolerance, {});
    ASSERT_EQ(sketch.entities.size(), 4u);
    EXPECT_EQ(sketch.entities[0], b.sketch.entities[0]);
    EXPECT_EQ(sketch.entities[1], b.sketch.entities[1]);
    SketchEntity expectedArc = b.sketch.entities[0];
    std::get<SketchArcEntity>(expectedArc).id = {};
    setConstruction(expectedArc, true);
    EXPECT_EQ(sketch.entities[2], expectedArc);
    // The equations stay with the source: the copy is an ordinary spline.
    const auto& copy = std::get<SketchSplineEntity>(sketch.entities[3]);
    EXPECT_FALSE(copy.drivenByEquations);
    EXPECT_EQ(copy.controls, std::get<SketchSplineEntity>(b.sketch.entities[1]).controls);
    EXPECT_TRUE(copy.construction);
}

TEST(SketchGeometryEdit, AFailedFinalValidationLeavesTheSketchAsItWas) {
    SketchBuilder b;
    const SketchEntityId line = b.line({0, 0}, {1, 0});
    b.line({0, 0}, {0, 0});  // already unusable: the operation's last check refuses the result
    const SketchFeature before = b.sketch;
    SketchFeature sketch = before;
    const std::string failure = editFailure(sketch, editRequest(Op::convert, {line}));
    EXPECT_EQ(failure, "invalid_sketch_geometry: a line would be shorter than the modelling tolerance");
    EXPECT_EQ(sketch, before);
}

}  // namespace
}  // namespace morvi::document
