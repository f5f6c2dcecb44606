#include "document/sketch/spatial/spatial_dimensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "tests/document/fakes/fake_sketch_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/sketch/conversion/conversion_fixtures.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::Point3;
using geometry::Vector3;
using Part = SketchReferencePart;

SketchDimension dimensionOf(std::vector<SketchSelectionReference> members, std::string kind = {}) {
    SketchDimension dimension;
    dimension.id = EntityId(5, 900);
    dimension.references = std::move(members);
    dimension.kind = std::move(kind);
    return dimension;
}

TEST(SpatialDimensions, DistancesInThePlaneTheirMembersSpan) {
    ScopedFakeSketchServices services;
    SpatialSketch s;
    const SketchEntityId a = s.point({1, 2, 3});
    const SketchEntityId b = s.point({4, 6, 15});
    const SketchEntityId line = s.line({0, 0, 0}, {0, 0, 10});

    // Two points: along the line through them.
    const SketchDimensionMeasurement between =
        measureSpatialDimension(s.sketch, dimensionOf({member(a), member(b)}), 1e-12);
    EXPECT_NEAR(between.value, 13.0, 1e-12);
    ASSERT_TRUE(between.measuringFrame);
    expectNear(between.measuringFrame->origin(), Point3(1, 2, 3));
    EXPECT_NEAR(between.measuringFrame->xDirection().z(), 12.0 / 13.0, 1e-15);

    // A point and a line: in the plane through both.
    const SketchDimensionMeasurement off =
        measureSpatialDimension(s.sketch, dimensionOf({member(line), member(a)}), 1e-12);
    EXPECT_NEAR(off.value, std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(std::fabs(geometry::dot(off.measuringFrame->axis().vector(), Vector3(2, -1, 0) / std::sqrt(5.0))), 1.0,
                1e-15);
    // A point on the line keeps the line's own plane.
    const SketchEntityId onLine = s.point({0, 0, 4});
    EXPECT_EQ(measureSpatialDimension(s.sketch, dimensionOf({member(line), member(onLine)}), 1e-12).measuringFrame,
              s.placed(line).frame);

    const SketchEntityId same = s.point({1, 2, 3});
    EXPECT_EQ(failureText([&] {
                  (void)measureSpatialDimension(s.sketch, dimensionOf({member(a), member(same)}), 1e-12);
              }),
              "zero_length_spatial_line");
}

TEST(SpatialDimensions, AnglesBetweenSkewLinesMeetAtTheFirstStart) {
    ScopedFakeSketchServices services;
    SpatialSketch s;
    const SketchEntityId first = s.line({1, 1, 1}, {3, 1, 1});
    const SketchEntityId skew = s.line({0, 5, 7}, {0, 6, 8});
    const SketchDimensionMeasurement angle =
        measureSpatialDimension(s.sketch, dimensionOf({member(first), member(skew)}, "angle"), 1e-12);
    EXPECT_NEAR(angle.value, 90.0, 1e-12);
    EXPECT_NEAR(std::fabs(angle.measuringFrame->axis().y()), std::sqrt(0.5), 1e-15);
    ASSERT_TRUE(services.setup.measuredSketch);
    const auto& moved = std::get<SketchLineEntity>(services.setup.measuredSketch->entities.at(1));
    expectNear(moved.start, 0, 0);

    // Parallel lines with no kind: the plane through the first and the
    // second's start, the distance between them.
    const SketchEntityId parallel = s.line({0, 4, 1}, {2, 4, 1});
    const SketchDimensionMeasurement apart =
        measureSpatialDimension(s.sketch, dimensionOf({member(first), member(parallel)}), 1e-12);
    EXPECT_NEAR(apart.value, 3.0, 1e-12);
    EXPECT_NEAR(std::fabs(apart.measuringFrame->axis().z()), 1.0, 1e-15);

    // An axis counts as a line.
    EXPECT_NEAR(measureSpatialDimension(
                    s.sketch, dimensionOf({member(skew), coordinate(coordinateAxis1Kind + 1)}, "angle"), 1e-12)
                    .value,
                45.0, 1e-12);
}

TEST(SpatialDimensions, RadiiAndRefusals) {
    ScopedFakeSketchServices services;
    SpatialSketch s;
    const geometry::AxisPlacement3 tilted = frameAt({1, 2, 3}, {0, 1, 1}, {1, 0, 0});
    const SketchEntityId circle = s.circle(tilted, 2.5);
    const SketchEntityId other = s.circle(worldFrame(), 1.0);
    const SketchEntityId ellipse = s.ellipse(worldFrame(), 3, 1, 0, 1);
    const SketchEntityId point = s.point({0, 0, 0});
    const SketchDimensionMeasurement diameter =
        measureSpatialDimension(s.sketch, dimensionOf({member(circle)}, "diameter"), 1e-12);
    EXPECT_EQ(diameter.value, 5.0);
    EXPECT_EQ(diameter.measuringFrame, tilted);

    const struct Case {
        SketchDimension dimension;
        const char* code;
    } cases[] = {
        {dimensionOf({}), "dimension_arity"},
        {dimensionOf({member(point), member(point), member(point)}), "dimension_arity"},
        {dimensionOf({member(ellipse)}, "radius"), "unsupported_spatial_dimension_geometry"},
        {dimensionOf({coordinate(coordinateOriginKind), coordinate(coordinateAxis1Kind)}),
         "unsupported_spatial_dimension_geometry"},
        {dimensionOf({member(point), member(circle)}), "unsupported_spatial_dimension_pair"},
        {dimensionOf({member(circle), member(other)}), "unsupported_spatial_dimension_pair"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureText([&] { (void)measureSpatialDimension(s.sketch, c.dimension, 1e-12); }), c.code);
}

}  // namespace
}  // namespace morvi::document
