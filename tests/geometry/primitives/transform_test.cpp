#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/primitives/transform3.h"
#include "geometry/units/display_coordinate_context.h"
#include "geometry/units/length_unit.h"
#include "tests/geometry/geometry_test_support.h"

namespace morvi::geometry {
namespace {

using test::expectNear;

std::array<double, 16> diagonal(double a, double b, double c) {
    return {a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, 1};
}

std::array<double, 16> translation(double x, double y, double z) {
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

TEST(TransformTest, ConstructionChecksInInvariantOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::array<double, 16> entries;
        const char* message;
    };
    const Case cases[] = {
        {diagonal(-1, 1, 1), "Transform must be invertible and right-handed"},
        {diagonal(1e-6, 1e-6, 1e-6), "Transform must be invertible and right-handed"},
        {diagonal(1, 0, 1), "Transform must be invertible and right-handed"},
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}, "Transform must be affine"},
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}, "Transform must be affine"},
        // A NaN in the fourth row is reported as a value, not as the row.
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, nan, 0, 0, 1}, "Transform values must be finite"},
        {{1, 0, 0, std::numeric_limits<double>::infinity(), 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         "Transform values must be finite"},
    };
    for (const Case& c : cases) EXPECT_THROW_TEXT(Transform3::fromMatrix(c.entries), std::invalid_argument, c.message);
    EXPECT_NO_THROW(Transform3::fromMatrix(diagonal(2, 0.5, 3)));  // non-uniform scaling keeps orientation
}

TEST(TransformTest, InverseOfScaleAndOfRigidMotion) {
    const Transform3 scale = Transform3::fromMatrix(diagonal(2, 2, 2));
    EXPECT_EQ(scale.inverse(), Transform3::fromMatrix(diagonal(0.5, 0.5, 0.5)));

    const AxisPlacement3 frame(Point3(1, -2, 5), Direction3(1, 1, 1), Direction3(1, 0, 0));
    const Transform3 placed = frame.toTransform();
    const Point3 p(3, 4, -7);
    expectNear(placed.inverse().applyToPoint(placed.applyToPoint(p)), 3, 4, -7, 1e-12);
    const Transform3 product = placed * placed.inverse();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.at(r, c), r == c ? 1.0 : 0.0, 1e-14);
}

TEST(TransformTest, OverflowInCompositionAndInversionIsRefused) {
    // Constructible (an infinite determinant is above the threshold) but not
    // invertible with finite numbers.
    const Transform3 huge = Transform3::fromMatrix(diagonal(1e200, 1e200, 1e200));
    EXPECT_THROW_TEXT(huge.inverse(), std::invalid_argument, "Transform is not invertible and right-handed");
    EXPECT_THROW_TEXT(huge * huge, std::invalid_argument, "Transform values must be finite");
    std::array<double, 16> farShrink = diagonal(0.5, 0.5, 0.5);
    farShrink[3] = 1e308;
    EXPECT_THROW_TEXT(Transform3::fromMatrix(farShrink).inverse(), std::invalid_argument,
                      "Geometry coordinates must be finite");
}

TEST(TransformTest, CompositionAppliesTheRightOperandFirst) {
    const Transform3 shift = Transform3::fromMatrix(translation(1, 2, 3));
    const Transform3 quarterTurn = Transform3::fromMatrix({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    expectNear((shift * quarterTurn).applyToPoint(Point3(1, 0, 0)), 1, 3, 3, 0);
    expectNear((quarterTurn * shift).applyToPoint(Point3(1, 0, 0)), -2, 2, 3, 0);
}

TEST(TransformTest, VectorsIgnoreTranslationAndDirectionsStayUnit) {
    const Transform3 shift = Transform3::fromMatrix(translation(5, 0, 0));
    expectNear(shift.applyToVector(Vector3(1, 0, 0)), 1, 0, 0, 0);
    expectNear(shift.applyToPoint(Point3(1, 0, 0)), 6, 0, 0, 0);

    const Transform3 stretch = Transform3::fromMatrix(diagonal(3, 1, 1));
    const Direction3 mapped = stretch.applyToDirection(Direction3(1, 1, 0));
    expectNear(mapped.vector(), 3 / std::sqrt(10.0), 1 / std::sqrt(10.0), 0, 1e-15);

    const Transform3 huge = Transform3::fromMatrix(diagonal(1e300, 1e300, 1e300));
    EXPECT_THROW_TEXT(huge.applyToPoint(Point3(1e10, 0, 0)), std::invalid_argument,
                      "Geometry coordinates must be finite");
}

TEST(TransformTest, EqualityIsExactButTreatsSignedZerosAlike) {
    EXPECT_EQ(Transform3::fromMatrix(translation(0.0, 0, 0)), Transform3::fromMatrix(translation(-0.0, 0, 0)));
    EXPECT_FALSE(Transform3::fromMatrix(translation(1e-300, 0, 0)) == Transform3::identity());
    EXPECT_EQ(Transform3::fromMatrix(diagonal(2, 3, 4)).determinant(), 24.0);
}

TEST(BoundingBoxTest, GrowsComponentWise) {
    BoundingBox3 box;
    EXPECT_THROW_TEXT(box.minimum(), std::logic_error, "Empty bounds have no minimum");
    EXPECT_THROW_TEXT(box.maximum(), std::logic_error, "Empty bounds have no maximum");
    box.include(Point3(1, 2, 3));
    expectNear(toVector(box.minimum()), 1, 2, 3, 0);
    expectNear(toVector(box.maximum()), 1, 2, 3, 0);
    box.include(Point3(0, 5, 3));
    expectNear(toVector(box.minimum()), 0, 2, 3, 0);
    expectNear(toVector(box.maximum()), 1, 5, 3, 0);
}

TEST(BoundingBoxTest, DisjointOnlyWhenStrictlyApartOnAnAxis) {
    auto box = [](Point3 a, Point3 b) {
        BoundingBox3 result;
        result.include(a);
        result.include(b);
        return result;
    };
    const BoundingBox3 unit = box(Point3(0, 0, 0), Point3(1, 1, 1));
    struct Case {
        BoundingBox3 other;
        bool disjoint;
    };
    const Case cases[] = {
        {box(Point3(1, 0, 0), Point3(2, 1, 1)), false},                        // touching faces meet
        {box(Point3(std::nextafter(1.0, 2.0), 0, 0), Point3(2, 1, 1)), true},  // just apart along x
        {box(Point3(0, -3, 0), Point3(1, -0.5, 1)), true},                     // apart along y
        {box(Point3(0.2, 0.2, 1.5), Point3(0.3, 0.3, 2)), true},               // apart along z
        {box(Point3(0.2, 0.2, 0.2), Point3(0.3, 0.3, 0.3)), false},            // inside
        {box(Point3(-5, -5, -5), Point3(5, 5, 5)), false},                     // around
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit.disjointFrom(c.other), c.disjoint);
        EXPECT_EQ(c.other.disjointFrom(unit), c.disjoint);
    }
    const BoundingBox3 empty;
    EXPECT_THROW_TEXT(unit.disjointFrom(empty), std::logic_error, "Empty bounds have no minimum");
    EXPECT_THROW_TEXT(empty.disjointFrom(unit), std::logic_error, "Empty bounds have no minimum");
}

TEST(LengthUnitTest, ConvertsThroughMillimetres) {
    EXPECT_EQ(convertLength(25.4, LengthUnit::millimetres, LengthUnit::inches), 1.0);
    EXPECT_EQ(convertLength(1, LengthUnit::metres, LengthUnit::millimetres), 1000.0);
    EXPECT_EQ(convertLength(2, LengthUnit::inches, LengthUnit::metres), 0.0508);
    const auto bogus = static_cast<LengthUnit>(3);
    EXPECT_THROW_TEXT(convertLength(1, bogus, LengthUnit::metres), std::invalid_argument, "Unknown length unit");
    EXPECT_THROW_TEXT(convertLength(1, LengthUnit::metres, bogus), std::invalid_argument, "Unknown length unit");
    EXPECT_THROW_TEXT(millimetresPerUnit(bogus), std::invalid_argument, "Unknown length unit");
}

TEST(DisplayContextTest, ScalesThenOrients) {
    const DocumentDisplayCoordinateContext standard;
    expectNear(standard.toDisplay(Point3(1000, -2000, 500)), 1, -2, 0.5, 1e-15);

    const Transform3 quarterTurn = Transform3::fromMatrix({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const DocumentDisplayCoordinateContext turned(quarterTurn, 10);
    expectNear(turned.toDisplay(Point3(10, 0, 0)), 0, 1, 0, 1e-15);

    EXPECT_THROW_TEXT(DocumentDisplayCoordinateContext(Transform3::fromMatrix(translation(0, 1, 0)), 1000),
                      std::invalid_argument, "Display orientation cannot translate document space");
    // A scale without a finite positive reciprocal would map every point to garbage.
    for (double scale : {0.0, -1.0, std::nan(""), double(INFINITY), 1e-320})
        EXPECT_THROW_TEXT(DocumentDisplayCoordinateContext(Transform3::identity(), scale), std::invalid_argument,
                          "Display scale must be finite and positive");
}

}  // namespace
}  // namespace morvi::geometry
