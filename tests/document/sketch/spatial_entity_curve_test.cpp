#include "document/sketch/spatial_entity_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/sketch_solve.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using geometry::Point3;
using testing::failureText;

const geometry::AxisPlacement3 worldXY(Point3(0, 0, 0), geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0));

TEST(SpatialEntityCurve, LinesKeepTheirEndsBitForBit) {
    const Point3 a(0.1, 0.2, 0.3);
    const Point3 b(1.7, -2.9, 3.3);
    const Point3 c(1.7, -2.9, 9.1);
    const auto chain = constructSpatialPrimitive(SketchPrimitiveKind::line, {a, b, c}, worldXY, 0, false, 1e-9);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].pointAt(0.0), a);
    EXPECT_EQ(chain[0].pointAt(1.0), b);
    const Point3 mid = chain[0].pointAt(0.5);
    EXPECT_NEAR(mid.x(), 0.9, 1e-12);
    EXPECT_NEAR(mid.z(), 1.8, 1e-12);
    // The second line runs along the construction axis: its frame's normal
    // comes from the construction x direction.
    EXPECT_NEAR(chain[1].frame.axis().x(), 1.0, 1e-15);

    EXPECT_EQ(failureText([&] {
                  (void)constructSpatialPrimitive(SketchPrimitiveKind::line, {a, a}, worldXY, 0, false, 1e-9);
              }),
              "zero_length_spatial_line");
    EXPECT_EQ(failureText([&] {
                  (void)constructSpatialPrimitive(SketchPrimitiveKind::point, {a, b}, worldXY, 0, false, 1e-9);
              }),
              "point_requires_one_position");
}

TEST(SpatialEntityCurve, CurvesNeedCoplanarPointsSplinesKeepHeights) {
    const std::vector<Point3> lifted{{0, 0, 0}, {2, 0, 0}, {3, 1, 0.5}};
    EXPECT_EQ(failureText([&] {
                  (void)constructSpatialPrimitive(SketchPrimitiveKind::circle, {lifted[0], lifted[2]}, worldXY, 0,
                                                  false, 1e-9);
              }),
              "spatial_primitive_requires_coplanar_points");
    const auto spline = constructSpatialPrimitive(SketchPrimitiveKind::spline, lifted, worldXY, 0, false, 1e-9);
    ASSERT_EQ(spline.size(), 1u);
    EXPECT_EQ(spline[0].normalControls, (std::vector<double>{0, 0, 0.5}));
    EXPECT_EQ(spline[0].pointAt(1.0), lifted[2]);

    SpatialEntityCurve wrong = spline[0];
    wrong.normalControls.pop_back();
    EXPECT_EQ(failureText([&] { (void)wrong.pointAt(0.5); }), "spatial_spline_control_count");
    EXPECT_EQ(failureText([&] { wrong.validate(1e-9); }), "invalid_spatial_normal_controls");
}

TEST(SpatialEntityCurve, StoringAPlacementReplacesOrAppends) {
    SketchFeature sketch;
    sketch.sketchKind = SketchKind::spatial;
    sketch.header.parameterSchema = 26;
    auto line =
        constructSpatialPrimitive(SketchPrimitiveKind::line, {{0, 0, 0}, {0, 3, 4}}, worldXY, 0, false, 1e-9)[0];
    const SketchEntityId id(1, 1);
    line.lineEnds.clear();  // the ends come back from the frame
    sketch.storeSpatialPlacement(id, line);
    ASSERT_EQ(sketch.spatialPlacements.size(), 1u);
    ASSERT_EQ(sketch.spatialPlacements[0].lineEnds.size(), 2u);
    EXPECT_NEAR(sketch.spatialPlacements[0].lineEnds[1].z(), 4.0, 1e-12);

    sketch.header.parameterSchema = 25;
    sketch.storeSpatialPlacement(id, line);
    EXPECT_EQ(sketch.spatialPlacements.size(), 1u);
    EXPECT_TRUE(sketch.spatialPlacements[0].lineEnds.empty());

    SketchLineEntity stored = std::get<SketchLineEntity>(line.entity);
    stored.id = id;
    sketch.entities.push_back(stored);
    EXPECT_EQ(placedSpatialEntity(sketch, sketch.entities[0]).frame, line.frame);
    sketch.spatialPlacements.clear();
    EXPECT_EQ(failureText([&] { (void)placedSpatialEntity(sketch, sketch.entities[0]); }),
              "spatial_entity_placement_missing");
}

using Part = SketchReferencePart;

SketchConstraint pointsCoincide(const SketchEntityId& a, const SketchEntityId& b) {
    SketchConstraint relation;
    relation.id = SketchConstraintId(5, 900);
    relation.kind = SketchConstraintKind::coincident;
    relation.members = {testing::member(a, Part::start), testing::member(b, Part::start)};
    return relation;
}

TEST(SpatialPlacements, ValidationNamesTheFirstBrokenRule) {
    struct Case {
        const char* expected;
        std::function<void(SketchFeature&)> damage;
    };
    const Case cases[] = {
        {"ok", [](SketchFeature&) {}},
        {"planar_sketch_has_spatial_placements", [](SketchFeature& s) { s.sketchKind = SketchKind::planar; }},
        {"spatial_placement_count_mismatch", [](SketchFeature& s) { s.spatialPlacements.pop_back(); }},
        {"spatial_sketch_requires_spatial_schema", [](SketchFeature& s) { s.header.parameterSchema = 13; }},
        {"spatial_constraint_requires_schema_15",
         [](SketchFeature& s) {
             s.header.parameterSchema = 14;
             std::get<SketchConstraint>(s.constraints[0]).frame = worldXY;
         }},
        {"coordinate_snap_requires_schema_16",
         [](SketchFeature& s) {
             s.header.parameterSchema = 15;
             std::get<SketchConstraint>(s.constraints[0]).snap = SketchSnapTarget{9, {}, 0, 0, 0, 0};
         }},
        {"unsatisfied_spatial_constraint",
         [](SketchFeature& s) {
             s.spatialPlacements[2].frame = testing::frameAt({4, 5, 6.1}, {0, 0, 1}, {1, 0, 0});
         }},
        // The counts match and every entity finds a placement, but two
        // placements share an identity.
        {"invalid_spatial_placement_identity",
         [](SketchFeature& s) {
             s.constraints.clear();
             std::get<SketchPointEntity>(s.entities[3]).id = std::get<SketchPointEntity>(s.entities[2]).id;
             s.spatialPlacements[3].entity = s.spatialPlacements[2].entity;
         }},
        {"invalid_spatial_placement_identity",
         [](SketchFeature& s) {
             std::get<SketchLineEntity>(s.entities[0]).id = SketchEntityId(0, 7);
             s.spatialPlacements[0].entity = SketchEntityId(0, 7);
         }},
        // Schema 25 keeps no line ends; 26 needs them, and they must agree
        // with the frame.
        {"invalid_spatial_line_ends", [](SketchFeature& s) { s.header.parameterSchema = 25; }},
        {"invalid_spatial_line_ends", [](SketchFeature& s) { s.spatialPlacements[0].lineEnds.clear(); }},
        {"invalid_spatial_line_ends",
         [](SketchFeature& s) { s.spatialPlacements[0].lineEnds[1] = geometry::Point3(1.7, -2.9, 3.3 + 1e-6); }},
        {"invalid_spatial_constraint_geometry",
         [](SketchFeature& s) { std::get<SketchCircleEntity>(s.entities[1]).radius = 0; }},
        {"invalid_sketch_geometry: a circle or arc radius would not exceed the modelling tolerance",
         [](SketchFeature& s) { std::get<SketchCircleEntity>(s.entities[1]).radius = 1e-10; }},
    };
    testing::SpatialSketch base;
    base.line({0.1, 0.2, 0.3}, {1.7, -2.9, 3.3});
    base.circle(testing::frameAt({1, 2, 3}, {0.3, -0.4, 1}, {1, 0.2, 0}), 2.5);
    const SketchEntityId p = base.point({4, 5, 6});
    const SketchEntityId q = base.point({4, 5, 6});
    base.sketch.constraints.emplace_back(pointsCoincide(p, q));
    for (const Case& c : cases) {
        SketchFeature sketch = base.sketch;
        c.damage(sketch);
        EXPECT_EQ(failureText([&] { sketch.validateSpatialPlacements(1e-9); }), c.expected);
    }
    SketchFeature planar;
    EXPECT_EQ(failureText([&] { planar.validateSpatialPlacements(1e-9); }), "ok");
}

// The solver accepts residuals of 1e-8 of its length scale: a solved 3-D
// sketch a metre across, whose points agree to a few 1e-7 mm, is valid.
TEST(SpatialPlacements, SolvedLargeSketchesPassAtTheSolversBar) {
    testing::SpatialSketch s;
    s.line({0, 0, 0}, {1000, 0, 0});
    const SketchEntityId p = s.point({400, 300, 200});
    const SketchEntityId q = s.point({400 + 4e-7, 300, 200});
    s.sketch.constraints.emplace_back(pointsCoincide(p, q));
    EXPECT_TRUE(sketchConstraintsSatisfied(s.sketch));
    EXPECT_EQ(failureText([&] { s.sketch.validateSpatialPlacements(1e-9); }), "ok");

    s.sketch.spatialPlacements[2].frame = testing::frameAt({400 + 2e-5, 300, 200}, {0, 0, 1}, {1, 0, 0});
    EXPECT_FALSE(sketchConstraintsSatisfied(s.sketch));
    EXPECT_EQ(failureText([&] { s.sketch.validateSpatialPlacements(1e-9); }), "unsatisfied_spatial_constraint");

    testing::SpatialSketch drawn;
    drawn.line({0, 0, 0}, {1000, 10, 0});
    const SketchEntityId a = drawn.point({250, 700, 310});
    const SketchEntityId b = drawn.point({252.5, 695, 311});
    drawn.sketch.constraints.emplace_back(pointsCoincide(a, b));
    std::string error;
    ASSERT_TRUE(solve(drawn.sketch, std::nullopt, &error)) << error;
    EXPECT_EQ(failureText([&] { drawn.sketch.validateSpatialPlacements(1e-9); }), "ok");

    // A dimension that is not a number holds nothing: refused, not passed.
    testing::SpatialSketch measured;
    const SketchEntityId held = measured.line({0, 0, 0}, {1000, 0, 0});
    SketchDimension length;
    length.id = EntityId(8, 1);
    length.references = {testing::member(held)};
    length.kind = "linear";
    length.driving = 1;
    length.value = 1000;
    measured.sketch.dimensions.push_back(length);
    EXPECT_EQ(failureText([&] { measured.sketch.validateSpatialPlacements(1e-9); }), "ok");
    measured.sketch.dimensions[0].value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(failureText([&] { measured.sketch.validateSpatialPlacements(1e-9); }),
              "invalid_spatial_constraint_geometry");
}

TEST(SpatialPlacements, RefreshingLineEndsFillsOnlyWhatIsMissing) {
    testing::SpatialSketch s;
    const SketchEntityId tilted = s.line({0.1, 0.2, 0.3}, {1.7, -2.9, 3.3});
    s.line({5, 5, 5}, {6, 7, 8});
    const SketchFeature drawn = s.sketch;
    s.sketch.spatialPlacements[1].lineEnds.clear();
    s.sketch.refreshSpatialLineEnds();
    EXPECT_EQ(s.sketch.spatialPlacements[0], drawn.spatialPlacements[0]);
    ASSERT_EQ(s.sketch.spatialPlacements[1].lineEnds.size(), 2u);
    EXPECT_EQ(s.sketch.spatialPlacements[1].lineEnds[0],
              placedSpatialEntity(s.sketch, s.sketch.entities[1]).pointAt(0.0));
    EXPECT_LT((s.sketch.spatialPlacements[1].lineEnds[1] - geometry::Point3(6, 7, 8)).length(), 1e-12);

    s.sketch.header.parameterSchema = 25;
    s.sketch.spatialPlacements[1].lineEnds.clear();
    s.sketch.refreshSpatialLineEnds();
    EXPECT_TRUE(s.sketch.spatialPlacements[1].lineEnds.empty());
    (void)tilted;
}

TEST(SpatialPlacements, TangentArcsLeaveLinesAndArcsAlongTheirEnds) {
    const geometry::AxisPlacement3 identity = worldXY;
    // Planar: arcs of positive and of negative sweep ending at the same point
    // leave it in opposite directions; the start of a line leaves backwards.
    SketchFeature sketch;
    const SketchEntityId ccw(1, 1);
    const SketchEntityId cw(1, 2);
    const SketchEntityId line(1, 3);
    sketch.entities.push_back(SketchArcEntity{ccw, {0, 0}, 2, 0, std::numbers::pi / 2, false});
    sketch.entities.push_back(SketchArcEntity{cw, {0, 0}, 2, std::numbers::pi, -std::numbers::pi / 2, false});
    sketch.entities.push_back(SketchLineEntity{line, {1, 1}, {4, 5}, false});
    const auto leaving = [&](const SketchEntityId& id, std::uint8_t end, const geometry::Point3& at) {
        return tangentArcStartDirection(sketch, {id, end}, at, identity, 1e-9);
    };
    const auto ccwEnd = leaving(ccw, 2, {0, 2, 0});
    const auto cwEnd = leaving(cw, 2, {0, 2, 0});
    const auto ccwStart = leaving(ccw, 1, {2, 0, 0});
    ASSERT_TRUE(ccwEnd && cwEnd && ccwStart);
    EXPECT_NEAR(ccwEnd->u, -1.0, 1e-15);
    EXPECT_NEAR(ccwEnd->v, 0.0, 1e-15);
    EXPECT_NEAR(cwEnd->u, 1.0, 1e-15);
    EXPECT_NEAR(ccwStart->v, -1.0, 1e-15);
    const auto lineStart = leaving(line, 1, {1, 1, 0});
    ASSERT_TRUE(lineStart);
    EXPECT_NEAR(lineStart->u, -0.6, 1e-15);
    EXPECT_NEAR(lineStart->v, -0.8, 1e-15);
    EXPECT_FALSE(leaving(line, 2, {4, 5.1, 0}));  // far from the end
    EXPECT_FALSE(leaving(line, 3, {4, 5, 0}));    // not an end
    EXPECT_FALSE(leaving(SketchEntityId(1, 9), 1, {4, 5, 0}));

    // Spatial: a line along the working plane's y leaves its end along +v; a
    // plane the line crosses gives nothing.
    testing::SpatialSketch s;
    const SketchEntityId rising = s.line({1, 1, 1}, {1, 4, 1});
    const geometry::AxisPlacement3 working = testing::frameAt({0, 0, 1}, {0, 0, 1}, {1, 0, 0});
    const auto along = tangentArcStartDirection(s.sketch, {rising, 2}, {1, 4, 1}, working, 1e-9);
    ASSERT_TRUE(along);
    EXPECT_NEAR(along->u, 0.0, 1e-15);
    EXPECT_NEAR(along->v, 1.0, 1e-15);
    const geometry::AxisPlacement3 across = testing::frameAt({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    EXPECT_FALSE(tangentArcStartDirection(s.sketch, {rising, 2}, {1, 4, 1}, across, 1e-9));
}

}  // namespace
}  // namespace morvi::document
