// Editing pattern relations in place: counts up and down (and back again),
// steps, centres and angles, and the limits that creating a pattern has.

#include "document/sketch/operations/sketch_pattern_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "document/sketch/operations/sketch_copy_relations.h"
#include "document/sketch/operations/sketch_geometry_edit.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/ids/identifier_generator.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::ParameterPoint2;
constexpr double kEditPatternTolerance = 1e-6;
constexpr double kEditPatternPi = std::numbers::pi;

// A sketch with a pattern made the way the edit command makes one: the
// operation, fresh identities for the copies, then the pattern relation.
struct PatternedSketch {
    SketchFeature sketch;
    EntityId pattern;
    geometry::IdentifierGenerator identifiers{1, 1000};

    PatternedSketch(SketchBuilder& b, SketchGeometryOperation operation) : sketch(b.sketch) {
        applySketchGeometryOperation(sketch, operation, kEditPatternTolerance, {});
        std::vector<SketchEntityId> added;
        for (SketchEntity& entity : sketch.entities) {
            std::visit(
                [&](auto& e) {
                    if (e.id == SketchEntityId{})
                        added.push_back(e.id = identifiers.next<geometry::SketchEntityIdTag>());
                },
                entity);
        }
        pattern = relateSketchCopies(sketch, operation, added, identifiers, kEditPatternTolerance).createdRelations[0];
    }

    std::vector<SketchEntityId> edit(const SketchPatternEdit& change) {
        return editSketchPattern(sketch, pattern, change, identifiers, kEditPatternTolerance);
    }
};

SketchGeometryOperation patternRequest(SketchGeometryOperationKind kind, std::vector<SketchEntityId> targets,
                                       std::uint32_t count, ParameterPoint2 first, ParameterPoint2 second,
                                       double angle = 0.0) {
    SketchGeometryOperation operation;
    operation.kind = kind;
    operation.targets = std::move(targets);
    operation.count = count;
    operation.first = first;
    operation.second = second;
    operation.angle = angle;
    return operation;
}

std::string patternEditFailure(PatternedSketch& patterned, const SketchPatternEdit& change) {
    SketchFeature before = patterned.sketch;
    try {
        (void)patterned.edit(change);
    } catch (const std::invalid_argument& error) {
        patterned.sketch = before;
        return error.what();
    }
    return "no failure";
}

void expectSameEntityGeometry(const SketchEntity& a, const SketchEntity& b) {
    ASSERT_EQ(a.index(), b.index());
    EXPECT_EQ(sketchEntityId(a), sketchEntityId(b));
    EXPECT_EQ(isConstruction(a), isConstruction(b));
    const SketchParameterRange ra = sketchEntityDomain(a);
    const SketchParameterRange rb = sketchEntityDomain(b);
    for (int i = 0; i <= 4; ++i) {
        const ParameterPoint2 p = sketchEntityPoint(a, ra.start + (ra.end - ra.start) * i / 4.0);
        const ParameterPoint2 q = sketchEntityPoint(b, rb.start + (rb.end - rb.start) * i / 4.0);
        EXPECT_NEAR(p.u, q.u, 1e-12);
        EXPECT_NEAR(p.v, q.v, 1e-12);
    }
}

TEST(SketchPatternEdit, CountUpAddsSlotsAndCountDownDeletesThem) {
    SketchBuilder b;
    const SketchEntityId source = b.line({0, 0}, {1, 0});
    PatternedSketch p(b, patternRequest(SketchGeometryOperationKind::linearPattern, {source}, 3, {0, 0}, {2, 0.5}));
    const std::vector<SketchEntityId> before = p.sketch.patterns[0].instances;
    p.sketch.dimensions.push_back(SketchDimension{EntityId(3, 1), {whole(before[1])}, 0, 0, 0, 1.0, "linear", 1, 0});

    const std::vector<SketchEntityId> added = p.edit({5, {}, {}, {}});
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(p.sketch.patterns[0].instances, (std::vector<SketchEntityId>{before[0], before[1], added[0], added[1]}));
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& line = std::get<SketchLineEntity>(*p.sketch.findEntity(added[k]));
        EXPECT_NEAR(line.start.u, 2.0 * (k + 3), 1e-12);
        EXPECT_NEAR(line.start.v, 0.5 * (k + 3), 1e-12);
    }

    EXPECT_TRUE(p.edit({2, {}, {}, {}}).empty());
    EXPECT_EQ(p.sketch.patterns[0].instances, std::vector<SketchEntityId>{before[0]});
    EXPECT_EQ(p.sketch.findEntity(before[1]), nullptr);
    EXPECT_EQ(p.sketch.findEntity(added[0]), nullptr);
    EXPECT_TRUE(p.sketch.dimensions.empty());
    EXPECT_EQ(p.sketch.entities.size(), 2u);
}

// Count up then down, and the step changed then changed back, give back the
// sketch as it was.
TEST(SketchPatternEdit, EditsUndoneGiveBackTheOriginal) {
    SketchBuilder b;
    const SketchEntityId arc = b.arc({3, 0}, 1, 0.2, 2.0);
    const SketchEntityId point = b.point({4, 1});
    PatternedSketch p(
        b, patternRequest(SketchGeometryOperationKind::circularPattern, {arc, point}, 4, {0, 0}, {0, 0}, 1.5));
    const SketchFeature original = p.sketch;
    (void)p.edit({9, {}, {}, {}});
    EXPECT_EQ(p.sketch.entities.size(), 2u + 2u * 8u);
    (void)p.edit({4, {}, {}, {}});
    (void)p.edit({{}, {}, ParameterPoint2(1, -1), 2.5});
    (void)p.edit({{}, {}, ParameterPoint2(0, 0), 1.5});
    ASSERT_EQ(p.sketch.entities.size(), original.entities.size());
    for (std::size_t i = 0; i < original.entities.size(); ++i)
        expectSameEntityGeometry(p.sketch.entities[i], original.entities[i]);
    EXPECT_EQ(p.sketch.patterns, original.patterns);
}

TEST(SketchPatternEdit, ZeroSlotsStayEmptyAndConstructionFlagsStay) {
    SketchBuilder b;
    const SketchEntityId source = b.circle({0, 0}, 0.5);
    PatternedSketch p(b, patternRequest(SketchGeometryOperationKind::linearPattern, {source}, 4, {0, 0}, {2, 0}));
    const std::vector<SketchEntityId> instances = p.sketch.patterns[0].instances;
    SketchGeometryOperation removal;
    removal.kind = SketchGeometryOperationKind::deleteEntities;
    removal.targets = {instances[1]};
    applySketchGeometryOperation(p.sketch, removal, kEditPatternTolerance, {});
    setConstruction(*p.sketch.findEntity(instances[2]), true);

    (void)p.edit({{}, ParameterPoint2(3, 1), {}, {}});
    EXPECT_EQ(p.sketch.patterns[0].instances[1], SketchEntityId{});
    EXPECT_EQ(p.sketch.entities.size(), 3u);
    const auto& third = std::get<SketchCircleEntity>(*p.sketch.findEntity(instances[2]));
    EXPECT_TRUE(third.construction);
    EXPECT_NEAR(third.centre.u, 9.0, 1e-12);
    EXPECT_NEAR(third.centre.v, 3.0, 1e-12);
}

TEST(SketchPatternEdit, RefusesEditsThePatternCannotTake) {
    SketchBuilder b;
    const SketchEntityId source = b.point({1, 0});
    PatternedSketch linear(b, patternRequest(SketchGeometryOperationKind::linearPattern, {source}, 3, {0, 0}, {1, 0}));
    PatternedSketch circular(
        b, patternRequest(SketchGeometryOperationKind::circularPattern, {source}, 3, {0, 0}, {0, 0}, 1.0));
    EXPECT_EQ(patternEditFailure(linear, {{}, {}, ParameterPoint2(0, 0), {}}), "invalid_pattern_centre");
    EXPECT_EQ(patternEditFailure(circular, {{}, ParameterPoint2(1, 0), {}, {}}), "invalid_pattern_displacement");
    EXPECT_EQ(patternEditFailure(linear, {{}, ParameterPoint2(5e-7, 0), {}, {}}), "invalid_pattern_displacement");
    EXPECT_EQ(patternEditFailure(circular, {{}, {}, {}, 0.0}), "invalid_pattern_angle");
    EXPECT_EQ(patternEditFailure(linear, {{}, {}, {}, 1.0}), "invalid_pattern_angle");
    EXPECT_EQ(patternEditFailure(linear, {1, {}, {}, {}}), "invalid_pattern_count");
    EXPECT_EQ(patternEditFailure(linear, {1025, {}, {}, {}}), "invalid_pattern_count");
    (void)circular.edit({{}, {}, {}, 2 * kEditPatternPi + 5e-10});
    EXPECT_EQ(circular.sketch.patterns[0].angle, 2 * kEditPatternPi);

    EXPECT_THROW((void)editSketchPattern(linear.sketch, EntityId(7, 7), {}, linear.identifiers, kEditPatternTolerance),
                 std::invalid_argument);
    SketchFeature orphan = linear.sketch;
    std::erase_if(orphan.entities, [&](const SketchEntity& e) { return sketchEntityId(e) == source; });
    EXPECT_THROW((void)editSketchPattern(orphan, linear.pattern, {}, linear.identifiers, kEditPatternTolerance),
                 std::invalid_argument);
}

// Editing the count is bound by the same output limit as making the pattern:
// 65 sources at count 1024 would add 66,495 instances.
TEST(SketchPatternEdit, CountEditsKeepTheOutputLimit) {
    SketchBuilder b;
    std::vector<SketchEntityId> sources;
    for (int i = 0; i < 65; ++i) sources.push_back(b.point({0, static_cast<double>(i)}));
    PatternedSketch p(b, patternRequest(SketchGeometryOperationKind::linearPattern, sources, 2, {0, 0}, {1, 0}));
    EXPECT_EQ(patternEditFailure(p, {1024, {}, {}, {}}), "pattern_output_limit");
    EXPECT_EQ(p.sketch.entities.size(), 130u);
    EXPECT_NO_THROW((void)p.edit({1009, {}, {}, {}}));
    EXPECT_EQ(p.sketch.entities.size(), 65u * 1009u);
    EXPECT_NO_THROW((void)p.edit({2, {}, {}, {}}));
    EXPECT_EQ(p.sketch.entities.size(), 130u);
}

TEST(SketchPatternEdit, RegeneratedCopiesOfDrivenSplinesAreNotDriven) {
    SketchBuilder b;
    const SketchEntityId curve = b.spline({{0, 0}, {1, 2}, {2, -1}, {3, 1}}, 3);
    std::get<SketchSplineEntity>(*b.sketch.findEntity(curve)).drivenByEquations = true;
    PatternedSketch p(b, patternRequest(SketchGeometryOperationKind::linearPattern, {curve}, 2, {0, 0}, {0, 3}));
    const std::vector<SketchEntityId> added = p.edit({3, {}, {}, {}});
    ASSERT_EQ(added.size(), 1u);
    for (const SketchEntityId& id : p.sketch.patterns[0].instances)
        EXPECT_FALSE(std::get<SketchSplineEntity>(*p.sketch.findEntity(id)).drivenByEquations);
}

}  // namespace
}  // namespace morvi::document
