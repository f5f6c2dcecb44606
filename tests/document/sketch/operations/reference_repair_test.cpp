// References follow the entities that delete, trim and extend change: what
// named a removed entity goes, what named a moved end follows it to the new
// piece, and what cannot follow is dropped.

#include "document/sketch/operations/reference_repair.h"

#include <gtest/gtest.h>

#include <numbers>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/operations/sketch_geometry_edit.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using Op = SketchGeometryOperationKind;
constexpr double kRepairTolerance = 1e-6;

SketchCoincidence pointOnCurve(SketchConstraintId id, SketchEndpointReference point, SketchEntityId curve,
                               double parameter, std::uint8_t kind = 2) {
    SketchCoincidence coincidence;
    coincidence.id = id;
    coincidence.subject = point;
    coincidence.target.kind = kind;
    coincidence.target.entity = retagged<EntityIdTag>(curve);
    coincidence.target.parameter = parameter;
    return coincidence;
}

std::size_t coincidenceCount(const SketchFeature& sketch) {
    std::size_t count = 0;
    for (const auto& entry : sketch.constraints) count += std::holds_alternative<SketchCoincidence>(entry) ? 1 : 0;
    return count;
}

void applyEdit(SketchFeature& sketch, Op kind, std::vector<SketchEntityId> targets,
               std::vector<SketchEntityId> boundaries, double pick, std::uint64_t* nextId) {
    SketchGeometryOperation operation;
    operation.kind = kind;
    operation.targets = std::move(targets);
    operation.boundaries = std::move(boundaries);
    operation.sourceParameter = pick;
    std::function<SketchEntityId()> issue;
    if (nextId != nullptr) issue = [nextId] { return SketchEntityId(1, (*nextId)++); };
    applySketchGeometryOperation(sketch, operation, kRepairTolerance, issue);
}

TEST(SketchReferenceRepair, DeletingALineClearsEveryTraceOfIt) {
    SketchBuilder b;
    const SketchEntityId line = b.line({0, 0}, {4, 0});
    const SketchEntityId other = b.line({4, 0}, {4, 3});
    const SketchEntityId point = b.point({2, 0});
    b.join({line, 2}, {other, 1});
    b.sketch.constraints.emplace_back(pointOnCurve(SketchConstraintId(2, 90), {point, 1}, line, 0.5));
    b.relate(SketchConstraintKind::normal, {whole(line), whole(other)});
    b.dimension({whole(line)}, 4);
    b.sketch.operations.push_back(SketchOperation{EntityId(5, 1), "offset", {}, {line, other}, {}, {}, {}});
    b.sketch.operations.push_back(SketchOperation{EntityId(5, 2), "convert", {}, {line}, {}, {}, {}});
    b.pattern(false, {line, other}, {SketchEntityId(1, 70), SketchEntityId(1, 71)}, 1, 1, {0, 0}, 0);

    SketchFeature sketch = b.sketch;
    applyEdit(sketch, Op::deleteEntities, {line}, {}, 0, nullptr);
    EXPECT_TRUE(sketch.constraints.empty());
    EXPECT_TRUE(sketch.dimensions.empty());
    EXPECT_TRUE(sketch.joinedEndpoints.empty());
    ASSERT_EQ(sketch.operations.size(), 1u);
    EXPECT_EQ(sketch.operations[0].outputs, std::vector<SketchEntityId>{other});
    ASSERT_EQ(sketch.patterns.size(), 1u);
    EXPECT_EQ(sketch.patterns[0].sources, std::vector<SketchEntityId>{other});
    EXPECT_EQ(sketch.patterns[0].instances, std::vector<SketchEntityId>{SketchEntityId(1, 71)});
}

TEST(SketchReferenceRepair, MiddleTrimMovesReferencesToTheNewPiece) {
    SketchBuilder b;
    const SketchEntityId line = b.line({0, 0}, {10, 0});
    const SketchEntityId before = b.line({-3, 2}, {0, 0});
    const SketchEntityId after = b.line({10, 0}, {12, 3});
    const SketchEntityId cut1 = b.line({3, -1}, {3, 1});
    const SketchEntityId cut2 = b.line({7, -1}, {7, 1});
    b.join({before, 2}, {line, 1});
    b.join({line, 2}, {after, 1});
    b.relate(SketchConstraintKind::coincident, {endOf(line), startOf(after)});
    b.relate(SketchConstraintKind::coincident, {startOf(line), endOf(before)});
    b.dimension({whole(line)}, 10);
    b.dimension({whole(line), outsidePoint({0, 5})}, 5);

    SketchFeature sketch = b.sketch;
    std::uint64_t next = 100;
    applyEdit(sketch, Op::trim, {line}, {cut1, cut2}, 0.5, &next);
    const SketchEntityId piece(1, 100);
    ASSERT_NE(sketch.findEntity(piece), nullptr);

    ASSERT_EQ(sketch.constraints.size(), 2u);
    EXPECT_EQ(std::get<SketchConstraint>(sketch.constraints[0]).members[0].entity, piece);
    EXPECT_EQ(std::get<SketchConstraint>(sketch.constraints[0]).members[0].part, SketchReferencePart::end);
    EXPECT_EQ(std::get<SketchConstraint>(sketch.constraints[1]).members[0].entity, line);
    // The length changed and goes; the one with an outside member stays unmeasured.
    ASSERT_EQ(sketch.dimensions.size(), 1u);
    EXPECT_TRUE(sketch.dimensions[0].references[1].external.has_value());
    // The joined corner at the far end now holds the new piece, and both groups still coincide.
    ASSERT_EQ(sketch.joinedEndpoints.size(), 2u);
    EXPECT_EQ(canonicalEndpoint(sketch, {after, 1}), (SketchEndpointReference{after, 1}));
    EXPECT_EQ(joinedEndpoints(sketch, {after, 1}).size(), 2u);
    EXPECT_EQ(joinedEndpoints(sketch, {after, 1})[1], (SketchEndpointReference{piece, 2}));
    EXPECT_NO_THROW(validateJoinedEndpoints(sketch));

    // Without identities for the extra piece nothing can follow to it.
    SketchFeature anonymous = b.sketch;
    applyEdit(anonymous, Op::trim, {line}, {cut1, cut2}, 0.5, nullptr);
    EXPECT_EQ(anonymous.constraints.size(), 1u);
    EXPECT_EQ(anonymous.joinedEndpoints.size(), 1u);
}

TEST(SketchReferenceRepair, CircleTrimmedToAnArc) {
    SketchBuilder b;
    const SketchEntityId circle = b.circle({0, 0}, 2);
    const SketchEntityId chord = b.line({1, -3}, {1, 3});
    const SketchEntityId centrePoint = b.point({0, 0});
    b.relate(SketchConstraintKind::coincident, {startOf(circle), startOf(centrePoint)});
    b.dimension({whole(circle)}, 4, "diameter");
    SketchFeature sketch = b.sketch;
    applyEdit(sketch, Op::trim, {circle}, {chord}, 0.0, nullptr);
    EXPECT_TRUE(sketch.constraints.empty());
    ASSERT_EQ(sketch.dimensions.size(), 1u);
    EXPECT_EQ(sketch.dimensions[0].kind, "radius");
}

TEST(SketchReferenceRepair, PointsOnTrimmedCurvesKeepTheirPlaceOrLoseIt) {
    SketchBuilder b;
    const SketchEntityId arc = b.arc({0, 0}, 2, 0.0, 3.0);
    const SketchEntityId line = b.line({0, -4}, {10, -4});
    const SketchEntityId onArc = b.point({2 * std::cos(0.5), 2 * std::sin(0.5)});
    const SketchEntityId onLine = b.point({2, -4});
    const SketchEntityId atLineStart = b.point({0, -4});
    const SketchEntityId arcCut = b.line({0, 0}, {-4, 4});
    const SketchEntityId lineCut = b.line({5, -5}, {5, -3});
    b.sketch.constraints.emplace_back(pointOnCurve(SketchConstraintId(2, 80), {onArc, 1}, arc, 0.5));
    b.sketch.constraints.emplace_back(pointOnCurve(SketchConstraintId(2, 81), {onLine, 1}, line, 0.2));
    b.sketch.constraints.emplace_back(pointOnCurve(SketchConstraintId(2, 82), {atLineStart, 1}, line, 0.0, 1));

    SketchFeature sketch = b.sketch;
    applyEdit(sketch, Op::trim, {arc}, {arcCut}, 2.8, nullptr);
    applyEdit(sketch, Op::trim, {line}, {lineCut}, 0.8, nullptr);
    ASSERT_EQ(coincidenceCount(sketch), 2u);
    EXPECT_EQ(std::get<SketchCoincidence>(sketch.constraints[0]).subject.entity, onArc);
    // The line kept its start, so the coincidence on its start stays; the one
    // at parameter 0.2 would now name another place.
    EXPECT_EQ(std::get<SketchCoincidence>(sketch.constraints[1]).subject.entity, atLineStart);
}

TEST(SketchReferenceRepair, PatternSlotsFollowDeletedSourcesAndInstances) {
    SketchBuilder b;
    const SketchEntityId a = b.line({0, 0}, {1, 0});
    const SketchEntityId c = b.circle({0, 2}, 0.5);
    std::vector<SketchEntityId> instances;
    for (int step = 1; step <= 2; ++step) {
        instances.push_back(b.line({2.0 * step, 0}, {2.0 * step + 1, 0}));
        instances.push_back(b.circle({2.0 * step, 2}, 0.5));
    }
    b.pattern(false, {a, c}, instances, 2, 0, {0, 0}, 0);

    SketchFeature sourceGone = b.sketch;
    applyEdit(sourceGone, Op::deleteEntities, {a}, {}, 0, nullptr);
    EXPECT_EQ(sourceGone.patterns[0].sources, std::vector<SketchEntityId>{c});
    EXPECT_EQ(sourceGone.patterns[0].instances, (std::vector<SketchEntityId>{instances[1], instances[3]}));

    SketchFeature instanceGone = b.sketch;
    applyEdit(instanceGone, Op::deleteEntities, {instances[2]}, {}, 0, nullptr);
    EXPECT_EQ(instanceGone.patterns[0].instances,
              (std::vector<SketchEntityId>{instances[0], instances[1], SketchEntityId{}, instances[3]}));

    SketchFeature allGone = b.sketch;
    applyEdit(allGone, Op::deleteEntities, instances, {}, 0, nullptr);
    EXPECT_TRUE(allGone.patterns.empty());
}

}  // namespace
}  // namespace morvi::document
