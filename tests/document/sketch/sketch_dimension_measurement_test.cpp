#include "document/sketch/sketch_dimension_measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_feature.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;

SketchDimension dimensionOf(std::vector<SketchSelectionReference> references, std::string kind,
                            geometry::ParameterPoint2 label, std::uint8_t flags = 0) {
    SketchDimension d;
    d.references = std::move(references);
    d.kind = std::move(kind);
    d.labelX = label.u;
    d.labelY = label.v;
    d.flags = flags;
    return d;
}

std::string refusal(const SketchFeature& sketch, const SketchDimension& dimension) {
    try {
        (void)measureSketchDimension(sketch, dimension, 1e-9);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
}

TEST(SketchDimensionMeasurement, KindsAndValuesFollowTheReferences) {
    SketchBuilder b;
    const SketchEntityId p = b.point({0, 0});
    const SketchEntityId q = b.point({10, 0});
    const SketchEntityId low = b.line({0, 0}, {10, 0});
    const SketchEntityId high = b.line({2, 4}, {9, 4});
    const SketchEntityId slanted = b.line({0, 0}, {5, 5 * std::sqrt(3.0)});
    const SketchEntityId upright = b.line({0, 0}, {0, 7});
    const SketchEntityId circle = b.circle({3, 3}, 5);
    const SketchEntityId arc = b.arc({3, 3}, 5, 0, 1);
    const SketchEntityId axis = b.line({0, -5}, {0, 5});
    std::get<SketchLineEntity>(b.sketch.entities.back()).construction = true;
    const SketchEntityId ellipse(1, 90);
    b.sketch.entities.push_back(SketchEllipseEntity{ellipse, {0, 0}, {0, 2}, 4, 1, false, 0, 6.4});
    struct Case {
        const char* name;
        SketchDimension dimension;
        std::string kind;
        double value;
    };
    const Case cases[] = {
        {"two points", dimensionOf({whole(p), whole(q)}, "", {5, 3}), "linear", 10},
        {"parallel lines", dimensionOf({whole(low), whole(high)}, "", {5, 2}), "linear", 4},
        {"a line alone", dimensionOf({whole(slanted)}, "angle", {1, 1}), "linear", 10},
        {"angle inside", dimensionOf({whole(low), whole(slanted)}, "", {5, 2}), "angle", 60},
        {"angle behind the first line", dimensionOf({whole(low), whole(slanted)}, "", {-2.5, 4.33}), "angle", 120},
        {"angle behind both", dimensionOf({whole(low), whole(slanted)}, "", {-5, -2}), "angle", 60},
        {"a stored angle keeps its flags", dimensionOf({whole(low), whole(slanted)}, "angle", {-5, -2}, 1), "angle",
         120},
        {"perpendicular as an angle", dimensionOf({whole(low), whole(upright)}, "angle", {1, 1}), "angle", 90},
        {"a circle is a diameter", dimensionOf({whole(circle)}, "radius", {9, 9}), "diameter", 10},
        {"an arc is a radius", dimensionOf({whole(arc)}, "", {9, 9}), "radius", 5},
        {"point to a centre line", dimensionOf({whole(q), whole(axis)}, "", {5, 1}), "centerline_diameter", 20},
        {"point to a line", dimensionOf({whole(q), whole(upright)}, "", {5, 1}), "linear", 10},
        {"ellipse along its major axis", dimensionOf({whole(ellipse)}, "", {0, 9}), "major_radius", 4},
        {"ellipse across", dimensionOf({whole(ellipse)}, "", {9, 0}), "minor_radius", 1},
        {"outside point to a point", dimensionOf({outsidePoint({3, 4}), whole(p)}, "", {1, 1}), "linear", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SketchDimensionMeasurement measured = measureSketchDimension(b.sketch, c.dimension, 1e-9);
        EXPECT_EQ(measured.kind, c.kind);
        EXPECT_NEAR(measured.value, c.value, 1e-9);
    }

    EXPECT_EQ(refusal(b.sketch, dimensionOf({whole(low), whole(upright)}, "", {1, 1})),
              "perpendicular_angle_not_supported");
    EXPECT_EQ(refusal(b.sketch, dimensionOf({whole(p)}, "", {1, 1})), "dimension_requires_second_entity");
    EXPECT_EQ(refusal(b.sketch, dimensionOf({whole(p), whole(p)}, "", {1, 1})), "duplicate_dimension_reference");
    EXPECT_EQ(refusal(b.sketch, dimensionOf({whole(p), whole(circle)}, "", {1, 1})), "unsupported_dimension_pair");
    EXPECT_EQ(refusal(b.sketch, dimensionOf({whole(SketchEntityId(5, 5))}, "", {1, 1})),
              "dimension_entity_not_in_sketch");
    EXPECT_EQ(refusal(b.sketch, dimensionOf({centreOf(low)}, "", {1, 1})), "invalid_dimension_reference");
    EXPECT_EQ(refusal(b.sketch, dimensionOf({}, "", {1, 1})), "invalid_dimension");
    EXPECT_EQ(refusal(b.sketch, dimensionOf({whole(p), whole(q)}, "centerline_diameter", {1, 1})),
              "centerline_diameter_requires_centerline");
    EXPECT_EQ(refusal(b.sketch, dimensionOf({startOf(low), whole(p)}, "", {1, 1})).substr(0, 15), "zero_dimension:");
    EXPECT_EQ(refusal(b.sketch, dimensionOf({whole(low), whole(high)}, "angle", {1, 1})),
              "Parameter-space point must be finite");
}

TEST(SketchDimensionMeasurement, MemberLinesAreSketchLinesOrOutsideEdges) {
    SketchBuilder b;
    const SketchEntityId line = b.line({1, 2}, {3, 4});
    const SketchEntityId circle = b.circle({0, 0}, 1);
    ASSERT_TRUE(dimensionMemberLine(b.sketch, whole(line)).has_value());
    EXPECT_EQ(dimensionMemberLine(b.sketch, whole(line))->end, (geometry::ParameterPoint2{3, 4}));
    EXPECT_FALSE(dimensionMemberLine(b.sketch, whole(circle)).has_value());
    EXPECT_FALSE(dimensionMemberLine(b.sketch, startOf(line)).has_value());
    const auto outside = dimensionMemberLine(b.sketch, outsideLine({0, 0}, {0, 9}));
    ASSERT_TRUE(outside.has_value());
    EXPECT_EQ(outside->end, (geometry::ParameterPoint2{0, 9}));
}

}  // namespace
}  // namespace morvi::document
