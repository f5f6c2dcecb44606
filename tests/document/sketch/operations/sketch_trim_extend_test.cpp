// Trim and extend through the sketch geometry operation: the pieces a trim
// leaves, how far an extend reaches, and one case for every refusal.

#include "document/sketch/operations/sketch_trim_extend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "document/sketch/operations/sketch_geometry_edit.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::ParameterPoint2;
using Op = SketchGeometryOperationKind;
constexpr double kTrimTolerance = 1e-6;
constexpr double kTrimPi = std::numbers::pi;

SketchGeometryOperation trimRequest(SketchEntityId target, std::vector<SketchEntityId> boundaries, double pick) {
    SketchGeometryOperation operation;
    operation.kind = Op::trim;
    operation.targets = {target};
    operation.boundaries = std::move(boundaries);
    operation.sourceParameter = pick;
    return operation;
}

SketchGeometryOperation extendRequest(SketchEntityId target, std::vector<SketchEntityId> boundaries, bool atEnd) {
    SketchGeometryOperation operation;
    operation.kind = Op::extend;
    operation.targets = {target};
    operation.boundaries = std::move(boundaries);
    operation.extendEnd = atEnd;
    return operation;
}

std::string trimFailure(const SketchFeature& sketch, const SketchGeometryOperation& operation) {
    SketchFeature copy = sketch;
    try {
        applySketchGeometryOperation(copy, operation, kTrimTolerance, {});
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(copy, sketch) << "a refused operation changed the sketch";
        return error.what();
    }
    return "no failure";
}

void expectTrimPoint(const ParameterPoint2& actual, ParameterPoint2 expected) {
    EXPECT_NEAR(actual.u, expected.u, 1e-12);
    EXPECT_NEAR(actual.v, expected.v, 1e-12);
}

// A line along the u axis from 0 to 10 and vertical boundaries.
struct TrimFixture {
    SketchBuilder b;
    SketchEntityId target = b.line({0, 0}, {10, 0});
    SketchEntityId at3 = b.line({3, -1}, {3, 1});
    SketchEntityId at7 = b.line({7, -1}, {7, 1});
    SketchEntityId at5 = b.line({5, -1}, {5, 1});
    SketchEntityId far = b.line({20, -1}, {20, 1});
    SketchEntityId parallel = b.line({0, 1}, {10, 1});
    SketchEntityId behind = b.line({-2, -1}, {-2, 1});
};

TEST(SketchTrim, LinePiecesAroundThePick) {
    TrimFixture f;
    SketchFeature middle = f.b.sketch;
    std::uint64_t next = 500;
    applySketchGeometryOperation(middle, trimRequest(f.target, {f.at3, f.at7}, 0.5), kTrimTolerance,
                                 [&] { return SketchEntityId(1, next++); });
    const auto& kept = std::get<SketchLineEntity>(middle.entities[0]);
    EXPECT_EQ(kept.id, f.target);
    expectTrimPoint(kept.start, {0, 0});
    expectTrimPoint(kept.end, {3, 0});
    const auto& added = std::get<SketchLineEntity>(middle.entities.back());
    EXPECT_EQ(added.id, SketchEntityId(1, 500));
    expectTrimPoint(added.start, {7, 0});
    expectTrimPoint(added.end, {10, 0});

    SketchFeature startSide = f.b.sketch;
    applySketchGeometryOperation(startSide, trimRequest(f.target, {f.at3, f.at7}, 0.2), kTrimTolerance, {});
    EXPECT_EQ(startSide.entities.size(), f.b.sketch.entities.size());
    expectTrimPoint(std::get<SketchLineEntity>(startSide.entities[0]).start, {3, 0});
    expectTrimPoint(std::get<SketchLineEntity>(startSide.entities[0]).end, {10, 0});

    SketchFeature once = f.b.sketch;
    applySketchGeometryOperation(once, trimRequest(f.target, {f.at5}, 0.8), kTrimTolerance, {});
    expectTrimPoint(std::get<SketchLineEntity>(once.entities[0]).end, {5, 0});
}

TEST(SketchTrim, LineWithNothingInsideIsDeleted) {
    TrimFixture f;
    f.b.dimension({whole(f.target)}, 10);
    for (const SketchEntityId boundary : {f.far, f.b.line({1e-7, -1}, {1e-7, 1})}) {
        SketchFeature sketch = f.b.sketch;
        applySketchGeometryOperation(sketch, trimRequest(f.target, {boundary}, 0.5), kTrimTolerance, {});
        EXPECT_EQ(sketch.findEntity(f.target), nullptr);
        EXPECT_TRUE(sketch.dimensions.empty());
    }
    // A line needs no boundary to be trimmed away.
    SketchFeature alone = f.b.sketch;
    applySketchGeometryOperation(alone, trimRequest(f.target, {}, 0.5), kTrimTolerance, {});
    EXPECT_EQ(alone.findEntity(f.target), nullptr);
}

TEST(SketchTrim, CircleBecomesTheArcOverTheOtherSide) {
    SketchBuilder b;
    const SketchEntityId circle = b.circle({0, 0}, 2);
    const SketchEntityId chord = b.line({1, -3}, {1, 3});
    b.dimension({whole(circle)}, 4, "diameter");
    SketchFeature sketch = b.sketch;
    applySketchGeometryOperation(sketch, trimRequest(circle, {chord}, 0.0), kTrimTolerance, {});
    const auto& arc = std::get<SketchArcEntity>(sketch.entities[0]);
    EXPECT_EQ(arc.id, circle);
    EXPECT_NEAR(arc.startAngle, kTrimPi / 3, 1e-12);
    EXPECT_NEAR(arc.sweep, 4 * kTrimPi / 3, 1e-12);
    ASSERT_EQ(sketch.dimensions.size(), 1u);
    EXPECT_EQ(sketch.dimensions[0].kind, "radius");
    EXPECT_DOUBLE_EQ(sketch.dimensions[0].value, 2.0);
}

TEST(SketchTrim, ArcsEllipsesAndSplinesKeepTheirOutsideParts) {
    SketchBuilder b;
    const SketchEntityId arc = b.arc({0, 0}, 2, 0.0, kTrimPi);
    const SketchEntityId spline = b.spline({{0, -1}, {1, 1}, {2, -1}, {3, 1}}, 3);
    const SketchEntityId vertical = b.line({0, -3}, {0, 3});
    const SketchEntityId across = b.line({1.5, -3}, {1.5, 3});
    b.sketch.entities.push_back(
        SketchEllipseEntity{SketchEntityId(1, 300), {0, 0}, {1, 0}, 3, 1, false, 0, 2 * kTrimPi});

    SketchFeature arcTrim = b.sketch;
    std::uint64_t next = 400;
    applySketchGeometryOperation(arcTrim, trimRequest(arc, {vertical}, kTrimPi / 2 + 0.3), kTrimTolerance,
                                 [&] { return SketchEntityId(1, next++); });
    EXPECT_EQ(std::get<SketchArcEntity>(arcTrim.entities[0]).startAngle, 0.0);
    EXPECT_NEAR(std::get<SketchArcEntity>(arcTrim.entities[0]).sweep, kTrimPi / 2, 1e-12);

    SketchFeature splineTrim = b.sketch;
    applySketchGeometryOperation(splineTrim, trimRequest(spline, {across}, 0.9), kTrimTolerance, {});
    const auto& kept = std::get<SketchSplineEntity>(splineTrim.entities[1]);
    EXPECT_EQ(kept.startParameter, 0.0);
    EXPECT_NEAR(sketchEntityPoint(kept, kept.endParameter).u, 1.5, 1e-9);

    // A whole ellipse cut by two lines keeps the side away from the pick.
    SketchFeature ellipseTrim = b.sketch;
    applySketchGeometryOperation(ellipseTrim, trimRequest(SketchEntityId(1, 300), {vertical}, 0.0), kTrimTolerance, {});
    const auto& half = std::get<SketchEllipseEntity>(ellipseTrim.entities.back());
    EXPECT_NEAR(half.startParameter, kTrimPi / 2, 1e-9);
    EXPECT_NEAR(half.endParameter, 3 * kTrimPi / 2, 1e-9);
}

TEST(SketchExtend, LinesAndArcsReachTheNextCrossing) {
    TrimFixture f;
    const SketchEntityId shortLine = f.b.line({0, -0.5}, {4, -0.5});
    SketchFeature sketch = f.b.sketch;
    applySketchGeometryOperation(sketch, extendRequest(shortLine, {f.at5, f.at7}, true), kTrimTolerance, {});
    expectTrimPoint(std::get<SketchLineEntity>(*sketch.findEntity(shortLine)).end, {5, -0.5});

    // Extending the start runs backwards to the boundary behind it.
    SketchFeature backwards = f.b.sketch;
    applySketchGeometryOperation(backwards, extendRequest(shortLine, {f.behind, f.at7}, false), kTrimTolerance, {});
    expectTrimPoint(std::get<SketchLineEntity>(*backwards.findEntity(shortLine)).start, {-2, -0.5});

    // An arc extended past its start angle reaches a boundary behind its start.
    SketchBuilder b;
    const SketchEntityId arc = b.arc({0, 0}, 1, 0.5, 1.0);
    const SketchEntityId boundary = b.line({0, 0}, {2, -2});
    SketchFeature arcSketch = b.sketch;
    applySketchGeometryOperation(arcSketch, extendRequest(arc, {boundary}, true), kTrimTolerance, {});
    const auto& longer = std::get<SketchArcEntity>(*arcSketch.findEntity(arc));
    EXPECT_NEAR(longer.startAngle, 0.5, 1e-12);
    EXPECT_NEAR(longer.startAngle + longer.sweep, 2 * kTrimPi - kTrimPi / 4, 1e-9);

    // A reference segment acts as an unbounded line.
    SketchGeometryOperation toSegment = extendRequest(shortLine, {}, true);
    toSegment.referenceSegments = {{{8, 5}, {8, 6}}, {{6, 0}, {6, 5e-7}}};
    SketchFeature segmentSketch = f.b.sketch;
    applySketchGeometryOperation(segmentSketch, toSegment, kTrimTolerance, {});
    expectTrimPoint(std::get<SketchLineEntity>(*segmentSketch.findEntity(shortLine)).end, {8, -0.5});
}

TEST(SketchTrimExtend, EveryRefusalHasItsCode) {
    TrimFixture f;
    const SketchEntityId circle = f.b.circle({5, 0}, 1);
    const SketchEntityId point = f.b.point({1, 1});
    const SketchEntityId arc = f.b.arc({0, 0}, 2, 0.0, kTrimPi / 2);
    const SketchEntityId startRay = f.b.line({0, 0}, {3, 0});
    const SketchEntityId endRay = f.b.line({0, 0}, {0, 3});
    const SketchEntityId spline = f.b.spline({{0, 0}, {1, 1}, {2, 0}}, 2);
    const SketchEntityId nearEnd = f.b.line({10 + 5e-7, -1}, {10 + 5e-7, 1});
    const SketchFeature& s = f.b.sketch;

    SketchGeometryOperation twoTargets = trimRequest(f.target, {f.at3}, 0.5);
    twoTargets.targets.push_back(circle);
    SketchGeometryOperation tinySegment = extendRequest(f.target, {}, true);
    tinySegment.referenceSegments = {{{12, 0}, {12, 5e-7}}};

    const struct {
        SketchGeometryOperation operation;
        const char* code;
    } cases[] = {
        {twoTargets, "target_and_boundaries_required"},
        {extendRequest(f.target, {}, true), "target_and_boundaries_required"},
        {trimRequest(point, {f.at3}, 0), "unsupported_trim_extend_geometry"},
        {extendRequest(circle, {f.at3}, true), "unsupported_trim_extend_geometry"},
        {extendRequest(spline, {f.at3}, true), "unsupported_trim_extend_geometry"},
        {trimRequest(f.target, {f.at3, f.target}, 0.5), "self_boundary"},
        {trimRequest(f.target, {SketchEntityId(1, 999)}, 0.5), "entity_not_in_sketch"},
        {trimRequest(f.target, {f.far}, 1.5), "invalid_trim_parameter"},
        {trimRequest(f.target, {f.at3}, -0.5), "invalid_trim_parameter"},
        {trimRequest(circle, {f.parallel}, 0.5), "no_unambiguous_intersection"},
        {extendRequest(f.target, {f.parallel}, true), "no_unambiguous_intersection"},
        {tinySegment, "no_unambiguous_intersection"},
        {trimRequest(f.target, {f.at5}, 1.0), "ambiguous_trim_parameter"},
        {trimRequest(f.target, {f.at3, f.at7}, 0.3), "trim_at_intersection"},
        {trimRequest(circle, {f.at5}, kTrimPi / 2), "trim_at_intersection"},
        {trimRequest(arc, {startRay, endRay}, kTrimPi / 4), "complete_trim_removal"},
        {trimRequest(circle, {f.b.line({5, 0.5}, {7, 0.5})}, 0.5), "closed_curve_requires_two_intersections"},
        {extendRequest(f.target, {f.at3, f.behind}, true), "no_forward_intersection"},
        {extendRequest(f.target, {nearEnd}, true), "no_forward_intersection"},
    };
    for (const auto& c : cases) EXPECT_EQ(trimFailure(s, c.operation), c.code) << c.code;
}

TEST(SketchTrimExtend, PiecesOfEachKind) {
    SketchBuilder b;
    const SketchEntityId line = b.line({0, 0}, {4, 2});
    const SketchEntityId circle = b.circle({1, 1}, 2);
    const SketchEntity& lineEntity = *b.sketch.findEntity(line);
    const auto linePiece = std::get<SketchLineEntity>(sketchEntityPiece(lineEntity, 0.25, 1.0));
    EXPECT_EQ(linePiece.id, line);
    expectTrimPoint(linePiece.start, {1, 0.5});
    expectTrimPoint(linePiece.end, {4, 2});
    const auto arcPiece = std::get<SketchArcEntity>(sketchEntityPiece(*b.sketch.findEntity(circle), 1.0, 0.5));
    EXPECT_EQ(arcPiece.id, circle);
    EXPECT_EQ(arcPiece.startAngle, 1.0);
    EXPECT_EQ(arcPiece.sweep, -0.5);
    EXPECT_THROW((void)sketchEntityPiece(SketchPointEntity{{}, {0, 0}, false}, 0, 1), std::invalid_argument);
}

}  // namespace
}  // namespace morvi::document
