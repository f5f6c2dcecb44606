// Mirror and patterns through the sketch geometry operation, and the
// relations that tie associative copies to their sources.

#include "document/sketch/operations/sketch_mirror_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "document/sketch/operations/sketch_copy_relations.h"
#include "document/sketch/operations/sketch_geometry_edit.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/ids/identifier_generator.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::ParameterPoint2;
using Op = SketchGeometryOperationKind;
constexpr double kCopyTolerance = 1e-6;
constexpr double kCopyPi = std::numbers::pi;

SketchGeometryOperation copyRequest(Op kind, std::vector<SketchEntityId> targets, ParameterPoint2 first,
                                    ParameterPoint2 second, std::uint32_t count = 2, double angle = 0.0) {
    SketchGeometryOperation operation;
    operation.kind = kind;
    operation.targets = std::move(targets);
    operation.first = first;
    operation.second = second;
    operation.count = count;
    operation.angle = angle;
    return operation;
}

std::string copyFailure(SketchFeature sketch, const SketchGeometryOperation& operation) {
    try {
        applySketchGeometryOperation(sketch, operation, kCopyTolerance, {});
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no failure";
}

// Gives the appended entities identities, as the edit command does.
std::vector<SketchEntityId> nameNewEntities(SketchFeature& sketch, geometry::IdentifierGenerator& identifiers) {
    std::vector<SketchEntityId> named;
    for (SketchEntity& entity : sketch.entities) {
        std::visit(
            [&](auto& alternative) {
                if (alternative.id == SketchEntityId{}) {
                    alternative.id = identifiers.next<geometry::SketchEntityIdTag>();
                    named.push_back(alternative.id);
                }
            },
            entity);
    }
    return named;
}

void expectSameGeometry(const SketchEntity& actual, const SketchEntity& expected) {
    ASSERT_EQ(actual.index(), expected.index());
    const SketchParameterRange a = sketchEntityDomain(actual);
    const SketchParameterRange e = sketchEntityDomain(expected);
    for (int i = 0; i <= 8; ++i) {
        const ParameterPoint2 p = sketchEntityPoint(actual, a.start + (a.end - a.start) * i / 8.0);
        const ParameterPoint2 q = sketchEntityPoint(expected, e.start + (e.end - e.start) * i / 8.0);
        EXPECT_NEAR(p.u, q.u, 1e-12);
        EXPECT_NEAR(p.v, q.v, 1e-12);
    }
}

struct AllKinds {
    SketchBuilder b;
    std::vector<SketchEntityId> ids;
    AllKinds() {
        ids.push_back(b.line({1, 2}, {3, 2.5}));
        ids.push_back(b.circle({-1, 1}, 0.75));
        ids.push_back(b.point({2, -1}));
        ids.push_back(b.arc({0.5, 0.5}, 1.5, 0.1, 1.0));
        b.sketch.entities.push_back(
            SketchEllipseEntity{SketchEntityId(1, 300), {2, 3}, {std::cos(0.3), std::sin(0.3)}, 2, 1, false, 0.2, 2.5});
        ids.push_back(SketchEntityId(1, 300));
        ids.push_back(b.spline({{0, 0}, {1, 2}, {2, -1}, {3, 1}}, 3));
    }
};

TEST(SketchMirror, ArcsFlipTheirSweep) {
    SketchBuilder b;
    const SketchEntityId arc = b.arc({0, 0}, 1, 0.1, 1.0);
    SketchFeature acrossU = b.sketch;
    applySketchGeometryOperation(acrossU, copyRequest(Op::mirror, {arc}, {0, 0}, {1, 0}), kCopyTolerance, {});
    const auto& u = std::get<SketchArcEntity>(acrossU.entities.back());
    EXPECT_NEAR(u.startAngle, -0.1, 1e-15);
    EXPECT_EQ(u.sweep, -1.0);
    SketchFeature acrossV = b.sketch;
    applySketchGeometryOperation(acrossV, copyRequest(Op::mirror, {arc}, {0, 0}, {0, 1}), kCopyTolerance, {});
    const auto& v = std::get<SketchArcEntity>(acrossV.entities.back());
    EXPECT_NEAR(v.startAngle, kCopyPi - 0.1, 1e-15);
    EXPECT_EQ(v.sweep, -1.0);
    EXPECT_EQ(copyFailure(b.sketch, copyRequest(Op::mirror, {arc}, {1, 1}, {1, 1 + 5e-7})), "degenerate_mirror_axis");
}

TEST(SketchMirror, MirroringTwiceGivesBackEveryKind) {
    AllKinds kinds;
    const ParameterPoint2 a{0.3, -0.7};
    const ParameterPoint2 c{2.1, 1.9};
    SketchFeature sketch = kinds.b.sketch;
    applySketchGeometryOperation(sketch, copyRequest(Op::mirror, kinds.ids, a, c), kCopyTolerance, {});
    geometry::IdentifierGenerator identifiers(1, 1000);
    const std::vector<SketchEntityId> once = nameNewEntities(sketch, identifiers);
    applySketchGeometryOperation(sketch, copyRequest(Op::mirror, once, a, c), kCopyTolerance, {});
    const std::size_t n = kinds.ids.size();
    ASSERT_EQ(sketch.entities.size(), 3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const SketchEntity& original = sketch.entities[i];
        const SketchEntity& mirrored = sketch.entities[n + i];
        const SketchEntity& back = sketch.entities[2 * n + i];
        expectSameGeometry(back, original);
        // The first copy is the reflection across the axis: its start (a
        // circle's centre, a point's position) is the reflected start.
        const auto reflected = [&](const ParameterPoint2& p) {
            const double du = c.u - a.u, dv = c.v - a.v;
            const double along = ((p.u - a.u) * du + (p.v - a.v) * dv) / (du * du + dv * dv);
            return ParameterPoint2(2 * (a.u + along * du) - p.u, 2 * (a.v + along * dv) - p.v);
        };
        const auto anchor = [](const SketchEntity& e) {
            if (const auto* circle = std::get_if<SketchCircleEntity>(&e)) return circle->centre;
            return sketchEntityPoint(e, sketchEntityDomain(e).start);
        };
        const ParameterPoint2 expected = reflected(anchor(original));
        EXPECT_NEAR(anchor(mirrored).u, expected.u, 1e-12);
        EXPECT_NEAR(anchor(mirrored).v, expected.v, 1e-12);
    }
}

TEST(SketchPattern, CircularInstanceAngles) {
    SketchBuilder b;
    const SketchEntityId point = b.point({2, 0});
    const struct {
        std::uint32_t count;
        double angle;
        std::vector<double> expected;
    } cases[] = {
        {4, 2 * kCopyPi, {kCopyPi / 2, kCopyPi, 3 * kCopyPi / 2}},
        {4, kCopyPi, {kCopyPi / 3, 2 * kCopyPi / 3, kCopyPi}},
        {4, 2 * kCopyPi + 5e-10, {kCopyPi / 2, kCopyPi, 3 * kCopyPi / 2}},
        {3, -kCopyPi / 2, {-kCopyPi / 4, -kCopyPi / 2}},
    };
    for (const auto& c : cases) {
        SketchFeature sketch = b.sketch;
        applySketchGeometryOperation(
            sketch, copyRequest(Op::circularPattern, {point}, {0, 0}, {0, 0}, c.count, c.angle), kCopyTolerance, {});
        ASSERT_EQ(sketch.entities.size(), c.expected.size() + 1);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const ParameterPoint2 p = std::get<SketchPointEntity>(sketch.entities[i + 1]).position;
            EXPECT_NEAR(p.u, 2 * std::cos(c.expected[i]), 1e-12) << c.count << " " << c.angle;
            EXPECT_NEAR(p.v, 2 * std::sin(c.expected[i]), 1e-12) << c.count << " " << c.angle;
        }
    }
}

TEST(SketchPattern, RefusesCountsLimitsAndDegenerateSteps) {
    SketchBuilder b;
    std::vector<SketchEntityId> many;
    for (int i = 0; i < 65; ++i) many.push_back(b.point({static_cast<double>(i), 0}));
    const SketchEntityId one = many.front();
    EXPECT_EQ(copyFailure(b.sketch, copyRequest(Op::linearPattern, {one}, {0, 0}, {1, 0}, 1)), "invalid_pattern_count");
    EXPECT_EQ(copyFailure(b.sketch, copyRequest(Op::linearPattern, {one}, {0, 0}, {1, 0}, 1025)),
              "invalid_pattern_count");
    EXPECT_EQ(copyFailure(b.sketch, copyRequest(Op::linearPattern, many, {0, 0}, {1, 0}, 1025)),
              "invalid_pattern_count");
    EXPECT_EQ(copyFailure(b.sketch, copyRequest(Op::linearPattern, many, {0, 0}, {1, 0}, 1024)),
              "pattern_output_limit");
    EXPECT_EQ(copyFailure(b.sketch, copyRequest(Op::linearPattern, {one}, {1, 1}, {1, 1 + 5e-7}, 3)),
              "degenerate_pattern");
    EXPECT_EQ(copyFailure(b.sketch, copyRequest(Op::circularPattern, {one}, {1, 1}, {0, 0}, 3, 1e-13)),
              "degenerate_pattern");
    EXPECT_EQ(copyFailure(b.sketch, copyRequest(Op::circularPattern, {one}, {1, 1}, {0, 0}, 3, 7.0)),
              "degenerate_pattern");
}

TEST(SketchPattern, LinearCopiesAndTheirPatternRelation) {
    SketchBuilder b;
    const SketchEntityId a = b.line({0, 0}, {1, 0});
    const SketchEntityId c = b.circle({0, 2}, 0.5);
    SketchFeature sketch = b.sketch;
    const SketchGeometryOperation request = copyRequest(Op::linearPattern, {a, c}, {1, 1}, {3, 1.5}, 3);
    applySketchGeometryOperation(sketch, request, kCopyTolerance, {});
    ASSERT_EQ(sketch.entities.size(), 6u);
    // Source by source, step by step: A1, A2, B1, B2.
    EXPECT_NEAR(std::get<SketchLineEntity>(sketch.entities[2]).start.u, 2.0, 1e-15);
    EXPECT_NEAR(std::get<SketchLineEntity>(sketch.entities[3]).start.u, 4.0, 1e-15);
    EXPECT_NEAR(std::get<SketchCircleEntity>(sketch.entities[4]).centre.v, 2.5, 1e-15);
    EXPECT_NEAR(std::get<SketchCircleEntity>(sketch.entities[5]).centre.v, 3.0, 1e-15);

    geometry::IdentifierGenerator identifiers(1, 100);
    const std::vector<SketchEntityId> added = nameNewEntities(sketch, identifiers);
    const SketchCopyRelations relations = relateSketchCopies(sketch, request, added, identifiers, kCopyTolerance);
    ASSERT_EQ(sketch.patterns.size(), 1u);
    const SketchPattern& pattern = sketch.patterns[0];
    EXPECT_EQ(relations.createdRelations, std::vector<EntityId>{pattern.id});
    EXPECT_EQ(pattern.sources, (std::vector<SketchEntityId>{a, c}));
    EXPECT_EQ(pattern.instances, (std::vector<SketchEntityId>{added[0], added[2], added[1], added[3]}));
    EXPECT_EQ(pattern.placement, (std::array<double, 4>{2, 0.5, 0, 0}));
    EXPECT_THROW(relateSketchCopies(sketch, request, {added[0]}, identifiers, kCopyTolerance), std::invalid_argument);
}

TEST(SketchMirror, AssociativeCopiesGetSymmetricRelations) {
    SketchBuilder b;
    const SketchEntityId line = b.line({1, 1}, {2, 3});
    const SketchEntityId point = b.point({3, 1});
    const SketchEntityId axis = b.line({0, 4}, {0, -1});
    const SketchGeometryOperation request = copyRequest(Op::mirror, {line, point}, {0, -1}, {0, 4});

    SketchFeature reused = b.sketch;
    applySketchGeometryOperation(reused, request, kCopyTolerance, {});
    geometry::IdentifierGenerator identifiers(1, 100);
    std::vector<SketchEntityId> added = nameNewEntities(reused, identifiers);
    SketchCopyRelations relations = relateSketchCopies(reused, request, added, identifiers, kCopyTolerance);
    EXPECT_EQ(relations.axisEntity, axis);
    EXPECT_FALSE(relations.axisCreated);
    ASSERT_EQ(reused.constraints.size(), 2u);
    const auto& symmetric = std::get<SketchConstraint>(reused.constraints[1]);
    EXPECT_EQ(symmetric.kind, SketchConstraintKind::symmetric);
    EXPECT_EQ(symmetric.members[0], startOf(point));
    EXPECT_EQ(symmetric.members[1], startOf(added[1]));
    EXPECT_EQ(symmetric.members[2], whole(axis));

    SketchGeometryOperation elsewhere = request;
    elsewhere.first = {5, 0};
    elsewhere.second = {5, 1};
    SketchFeature created = b.sketch;
    applySketchGeometryOperation(created, elsewhere, kCopyTolerance, {});
    added = nameNewEntities(created, identifiers);
    relations = relateSketchCopies(created, elsewhere, added, identifiers, kCopyTolerance);
    ASSERT_TRUE(relations.axisCreated);
    const auto& newAxis = std::get<SketchLineEntity>(created.entities.back());
    EXPECT_EQ(newAxis.id, relations.axisEntity);
    EXPECT_TRUE(newAxis.construction);
    ASSERT_EQ(created.constraints.size(), 4u);
    EXPECT_EQ(std::get<SketchConstraint>(created.constraints[0]).kind, SketchConstraintKind::fixed);
    EXPECT_EQ(std::get<SketchConstraint>(created.constraints[1]).kind, SketchConstraintKind::fixed);
    EXPECT_EQ(std::get<SketchConstraint>(created.constraints[1]).anchors,
              std::vector<geometry::Point3>{geometry::Point3(5, 1, 0)});
    EXPECT_EQ(relations.createdRelations.size(), 4u);

    SketchGeometryOperation notALine = request;
    notALine.axisEntity = point;
    EXPECT_THROW(relateSketchCopies(created, notALine, {added[0], added[1]}, identifiers, kCopyTolerance),
                 std::invalid_argument);
}

// Copies of an equation-driven curve are ordinary splines: the equations stay
// with the source.
TEST(SketchPattern, CopiesOfEquationDrivenSplinesAreNotDriven) {
    SketchBuilder b;
    const SketchEntityId curve = b.spline({{0, 0}, {1, 2}, {2, -1}, {3, 1}}, 3);
    std::get<SketchSplineEntity>(*b.sketch.findEntity(curve)).drivenByEquations = true;
    for (const Op kind : {Op::mirror, Op::linearPattern, Op::circularPattern}) {
        SketchFeature sketch = b.sketch;
        applySketchGeometryOperation(sketch, copyRequest(kind, {curve}, {5, 0}, {5, 1}, 3, 1.0), kCopyTolerance, {});
        ASSERT_GT(sketch.entities.size(), 1u);
        for (std::size_t i = 1; i < sketch.entities.size(); ++i)
            EXPECT_FALSE(std::get<SketchSplineEntity>(sketch.entities[i]).drivenByEquations);
        EXPECT_TRUE(std::get<SketchSplineEntity>(sketch.entities[0]).drivenByEquations);
    }
}

}  // namespace
}  // namespace morvi::document
