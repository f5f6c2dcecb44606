#include <gtest/gtest.h>

#include <functional>

#include "document/sketch/solver/cleanup/tied_coordinates.h"
#include "document/sketch/solver/sketch_solve.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::Point3;
using Kind = SketchConstraintKind;
using Part = SketchReferencePart;

Point3 pointPosition(const SpatialSketch& s, const SketchEntityId& id) { return s.placed(id).frame.origin(); }
Point3 lineEnd(const SpatialSketch& s, const SketchEntityId& id, int end) { return s.placed(id).pointAt(end); }

struct SpatialTieCase {
    const char* name;
    std::function<SpatialSketch()> build;
    std::function<void(const SpatialSketch&)> check;
};

const geometry::AxisPlacement3 alongY = frameAt({0, 0, 0}, {0, 0, 1}, {0, 1, 0});

const SpatialTieCase spatialTieCases[] = {
    {"a point on the origin ends exactly there",
     [] {
         SpatialSketch s;
         const SketchEntityId p = s.point({1e-12, -2e-12, 3e-12});
         s.sketch.constraints.emplace_back(spatialRelation(Kind::coincident, {member(p, Part::start), coordinate(9)}));
         return s;
     },
     [](const SpatialSketch& s) {
         EXPECT_EQ(pointPosition(s, sketchEntityId(s.sketch.entities[0])), Point3(0, 0, 0));
     }},
    {"a point on the second axis loses x and z, and sits at its parameter",
     [] {
         SpatialSketch s;
         const SketchEntityId p = s.point({1e-12, 2.5, -1e-12});
         s.sketch.constraints.emplace_back(
             spatialRelation(Kind::coincident, {member(p, Part::start), coordinate(11)}, 2.5));
         return s;
     },
     [](const SpatialSketch& s) {
         EXPECT_EQ(pointPosition(s, sketchEntityId(s.sketch.entities[0])), Point3(0, 2.5, 0));
     }},
    {"a horizontal line whose frame's x runs along y is parallel to y",
     [] {
         SpatialSketch s;
         const SketchEntityId l = s.line({1, 2, 3}, {1 + 1e-12, 6, 3 - 1e-12});
         SketchConstraint h = spatialRelation(Kind::horizontal, {member(l)});
         h.frame = alongY;
         s.sketch.constraints.emplace_back(h);
         return s;
     },
     [](const SpatialSketch& s) {
         const SketchEntityId l = sketchEntityId(s.sketch.entities[0]);
         EXPECT_EQ(lineEnd(s, l, 1), Point3(1, 6, 3));
         EXPECT_EQ(lineEnd(s, l, 0), Point3(1, 2, 3));
         // Rebuilt: its frame starts at its start.
         EXPECT_EQ(s.placed(l).frame.origin(), Point3(1, 2, 3));
     }},
    {"parallel to a line held along an axis, and a line along the third axis",
     [] {
         SpatialSketch s;
         const SketchEntityId a = s.line({0, 0, 0}, {1e-12, 0, 4});
         const SketchEntityId b = s.line({2, 2, 0}, {2, 2 + 1e-12, 3});
         s.sketch.constraints.emplace_back(spatialRelation(Kind::parallel, {member(b), member(a)}));
         s.sketch.constraints.emplace_back(spatialRelation(Kind::parallel, {member(a), coordinate(12)}));
         return s;
     },
     [](const SpatialSketch& s) {
         const SketchEntityId a = sketchEntityId(s.sketch.entities[0]);
         const SketchEntityId b = sketchEntityId(s.sketch.entities[1]);
         EXPECT_EQ(lineEnd(s, a, 1), Point3(0, 0, 4));
         EXPECT_EQ(lineEnd(s, b, 1), Point3(2, 2, 3));
     }},
    {"a fixed point ends on its anchor, joined ends meet exactly",
     [] {
         SpatialSketch s;
         const SketchEntityId p = s.point({1 + 1e-12, 2, 3});
         SketchConstraint fixed = spatialRelation(Kind::fixed, {member(p, Part::start)});
         fixed.anchors = {Point3(1, 2, 3)};
         s.sketch.constraints.emplace_back(fixed);
         const SketchEntityId a = s.line({0, 0, 0}, {1, 1, 1});
         const SketchEntityId b = s.line({1 + 1e-12, 1, 1}, {2, 0, 1});
         s.sketch.joinedEndpoints.push_back({{a, 2}, {b, 1}});
         return s;
     },
     [](const SpatialSketch& s) {
         EXPECT_EQ(pointPosition(s, sketchEntityId(s.sketch.entities[0])), Point3(1, 2, 3));
         EXPECT_EQ(lineEnd(s, sketchEntityId(s.sketch.entities[2]), 0), Point3(1, 1, 1));
     }},
};

TEST(SpatialTiedCoordinates, MakesTiedCoordinatesExactlyEqual) {
    for (const SpatialTieCase& c : spatialTieCases) {
        SCOPED_TRACE(c.name);
        SpatialSketch s = c.build();
        ASSERT_TRUE(sketchConstraintsSatisfied(s.sketch));
        EXPECT_TRUE(cleanUpTiedCoordinates(s.sketch));
        EXPECT_TRUE(sketchConstraintsSatisfied(s.sketch));
        c.check(s);
        const SketchFeature cleaned = s.sketch;
        EXPECT_FALSE(cleanUpTiedCoordinates(s.sketch));
        EXPECT_EQ(s.sketch, cleaned);
    }
}

TEST(SpatialTiedCoordinates, WhatItLeavesAlone) {
    struct Case {
        const char* name;
        std::function<SpatialSketch()> build;
    };
    const Case cases[] = {
        {"a sketch of schema 25",
         [] {
             SpatialSketch s;
             const SketchEntityId p = s.point({1e-12, 0, 0});
             s.sketch.constraints.emplace_back(
                 spatialRelation(Kind::coincident, {member(p, Part::start), coordinate(9)}));
             s.sketch.header.parameterSchema = 25;
             for (SpatialPlacement& placement : s.sketch.spatialPlacements) placement.lineEnds.clear();
             return s;
         }},
        {"a horizontal whose direction is no coordinate axis",
         [] {
             SpatialSketch s;
             const SketchEntityId l = s.line({0, 0, 0}, {3, 4 + 1e-12, 0});
             SketchConstraint h = spatialRelation(Kind::horizontal, {member(l)});
             h.frame = frameAt({0, 0, 0}, {0, 0, 1}, {0.6, 0.8, 0});
             s.sketch.constraints.emplace_back(h);
             return s;
         }},
        {"a fixed whole line",
         [] {
             SpatialSketch s;
             const SketchEntityId l = s.line({0, 0, 0}, {3, 4 + 1e-12, 0});
             SketchConstraint fixed = spatialRelation(Kind::fixed, {member(l)});
             fixed.anchors = {Point3(0, 0, 0)};
             s.sketch.constraints.emplace_back(fixed);
             return s;
         }},
        {"a circle whose centre is not its frame's origin, coincident with the origin",
         [] {
             SpatialSketch s;
             const SketchEntityId c = s.add(
                 {SketchCircleEntity{{}, {1e-12, 0}, 2, false}, frameAt({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), {}, {}});
             s.sketch.constraints.emplace_back(
                 spatialRelation(Kind::coincident, {member(c, Part::centre), coordinate(9)}));
             return s;
         }},
        {"a coincidence record",
         [] {
             SpatialSketch s;
             const SketchEntityId a = s.line({0, 0, 0}, {1, 1, 1});
             const SketchEntityId b = s.line({1, 1, 1}, {2, 0, 1});
             SketchCoincidence on;
             on.id = SketchConstraintId(5, 99);
             on.subject = {b, 1};
             on.target = {1, retagged<EntityIdTag>(a), 1.0};
             s.sketch.constraints.emplace_back(on);
             return s;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpatialSketch s = c.build();
        const SketchFeature before = s.sketch;
        EXPECT_FALSE(cleanUpTiedCoordinates(s.sketch));
        EXPECT_EQ(s.sketch, before);
    }
}

}  // namespace
}  // namespace morvi::document
