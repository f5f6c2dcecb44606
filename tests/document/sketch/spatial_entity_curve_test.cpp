#include "document/sketch/spatial_entity_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/failure_text.h"

namespace morvi::document {
namespace {

using geometry::Point3;

const geometry::AxisPlacement3 worldXY(Point3(0, 0, 0), geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0));

using testing::refusal;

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

    EXPECT_EQ(refusal([&] {
                  (void)constructSpatialPrimitive(SketchPrimitiveKind::line, {a, a}, worldXY, 0, false, 1e-9);
              }),
              "zero_length_spatial_line");
    EXPECT_EQ(refusal([&] {
                  (void)constructSpatialPrimitive(SketchPrimitiveKind::point, {a, b}, worldXY, 0, false, 1e-9);
              }),
              "point_requires_one_position");
}

TEST(SpatialEntityCurve, CurvesNeedCoplanarPointsSplinesKeepHeights) {
    const std::vector<Point3> lifted{{0, 0, 0}, {2, 0, 0}, {3, 1, 0.5}};
    EXPECT_EQ(refusal([&] {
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
    EXPECT_EQ(refusal([&] { (void)wrong.pointAt(0.5); }), "spatial_spline_control_count");
    EXPECT_EQ(refusal([&] { wrong.validate(1e-9); }), "invalid_spatial_normal_controls");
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
    EXPECT_EQ(refusal([&] { (void)placedSpatialEntity(sketch, sketch.entities[0]); }),
              "spatial_entity_placement_missing");
}

}  // namespace
}  // namespace morvi::document
