#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"
#include "tests/geometry/geometry_test_support.h"

namespace morvi::geometry {
namespace {

using test::expectNear;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr const char* coordinates = "Geometry coordinates must be finite";

TEST(FinitenessTest, ClassifiesEdgeValues) {
    EXPECT_TRUE(isFinite(0.0));
    EXPECT_TRUE(isFinite(-0.0));
    EXPECT_TRUE(isFinite(std::numeric_limits<double>::denorm_min()));
    EXPECT_TRUE(isFinite(std::numeric_limits<double>::max()));
    EXPECT_FALSE(isFinite(inf));
    EXPECT_FALSE(isFinite(-inf));
    EXPECT_FALSE(isFinite(nan));
    EXPECT_NO_THROW(requireFinite(1, 2, 3));
    EXPECT_THROW_TEXT(requireFinite(1, nan, 3), std::invalid_argument, coordinates);
}

TEST(ValueTypesTest, NonFiniteConstructionAndOverflowAreRefused) {
    const std::function<void()> cases[] = {
        [] { (void)Point3(nan, 0, 0); },
        [] { (void)Point3(0, inf, 0); },
        [] { (void)Vector3(0, 0, -inf); },
        [] { (void)Direction3(nan, 1, 0); },
        [] { (void)(Vector3(1e308, 0, 0) + Vector3(1e308, 0, 0)); },
        [] { (void)(Point3(1e308, 0, 0) + Vector3(1e308, 0, 0)); },
        [] { (void)(Point3(-1e308, 0, 0) - Point3(1e308, 0, 0)); },
        [] { (void)(Point3(1e308, 0, 0) - Vector3(-1e308, 0, 0)); },
        [] { (void)(Vector3(1e200, 0, 0) * 1e200); },
        [] { (void)cross(Vector3(0, 1e200, 0), Vector3(0, 0, 1e200)); },
    };
    for (const auto& attempt : cases) EXPECT_THROW_TEXT(attempt(), std::invalid_argument, coordinates);
}

TEST(ValueTypesTest, ArithmeticFollowsItsFormulas) {
    expectNear(Point3(3, 0, 0) - Point3(1, 0, 0), 2, 0, 0, 0);  // from the second point to the first
    expectNear(Point3(1, 2, 3) + Vector3(1, 1, 1), 2, 3, 4, 0);
    expectNear(Point3(1, 2, 3) - Vector3(1, 1, 1), 0, 1, 2, 0);
    expectNear(-Vector3(1, -2, 3), -1, 2, -3, 0);
    expectNear(Vector3(1, 2, 3) * 2.0, 2, 4, 6, 0);
    expectNear(Vector3(2, 4, 6) / 2.0, 1, 2, 3, 0);
    expectNear(cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), 0, 0, 1, 0);
    EXPECT_EQ(dot(Vector3(1, 2, 3), Vector3(4, -5, 6)), 12.0);
    EXPECT_EQ(Vector3(3, 4, 0).length(), 5.0);
    EXPECT_EQ(Vector3(1e200, 1e200, 0).length(), inf);  // unchecked
}

TEST(ValueTypesTest, DivisionChecksTheDivisorThenTheResult) {
    const char* divisor = "Vector divisor must be finite and non-zero";
    EXPECT_THROW_TEXT(Vector3(1, 0, 0) / 0.0, std::invalid_argument, divisor);
    EXPECT_THROW_TEXT(Vector3(1, 0, 0) / inf, std::invalid_argument, divisor);
    EXPECT_THROW_TEXT(Vector3(1, 0, 0) / nan, std::invalid_argument, divisor);
    EXPECT_THROW_TEXT(Vector3(1, 0, 0) / 1e-320, std::invalid_argument, coordinates);

    const char* parameterDivisor = "Parameter vector divisor must be finite and non-zero";
    EXPECT_THROW_TEXT(ParameterVector2({1, 0}) / 0.0, std::invalid_argument, parameterDivisor);
    EXPECT_THROW_TEXT(ParameterVector2({1, 0}) / nan, std::invalid_argument, parameterDivisor);
    const ParameterVector2 unchecked = ParameterVector2{1, 0} / 1e-320;  // the result is not tested
    EXPECT_EQ(unchecked.u, inf);
}

TEST(DirectionTest, NormalisesOrRefusesZeroAndOverflowingLengths) {
    const char* magnitude = "Direction must have non-zero magnitude";
    EXPECT_THROW_TEXT(Direction3(1e-16, 0, 0), std::invalid_argument, magnitude);
    EXPECT_THROW_TEXT(Direction3(1e-15, 0, 0), std::invalid_argument, magnitude);
    EXPECT_THROW_TEXT(Direction3(0, 0, 0), std::invalid_argument, magnitude);
    EXPECT_THROW_TEXT(Direction3(1e200, 1e200, 0), std::invalid_argument, magnitude);
    EXPECT_THROW_TEXT(Direction3(Vector3(0, 0, 0)), std::invalid_argument, magnitude);

    const Direction3 tiny(2e-15, 0, 0);
    EXPECT_EQ(tiny.x(), 1.0);
    EXPECT_EQ(tiny.y(), 0.0);
    const Direction3 slanted(3, 4, 0);
    EXPECT_NEAR(slanted.x(), 0.6, 1e-15);
    EXPECT_NEAR(slanted.y(), 0.8, 1e-15);
}

TEST(AxisPlacementTest, ProjectsTheReferenceOffTheAxis) {
    const Point3 origin(1, 2, 3);
    const AxisPlacement3 leaning(origin, Direction3(0, 0, 1), Direction3(1, 0, 1));
    expectNear(leaning.xDirection().vector(), 1, 0, 0, 1e-15);
    expectNear(leaning.yDirection().vector(), 0, 1, 0, 1e-15);
    EXPECT_EQ(leaning.origin(), origin);

    // Right-handed for an arbitrary axis.
    const AxisPlacement3 skew(origin, Direction3(1, 2, 3), Direction3(-2, 0.5, 1));
    expectNear(cross(skew.xDirection(), skew.yDirection()), skew.axis().x(), skew.axis().y(), skew.axis().z(), 1e-14);
    EXPECT_NEAR(dot(skew.xDirection(), skew.axis()), 0.0, 1e-15);
}

TEST(AxisPlacementTest, RefusesReferencesAlongTheAxis) {
    const char* parallel = "Placement reference direction is parallel to its axis";
    const Point3 origin(0, 0, 0);
    EXPECT_THROW_TEXT(AxisPlacement3(origin, Direction3(0, 0, 1), Direction3(0, 0, 1)), std::invalid_argument,
                      parallel);
    EXPECT_THROW_TEXT(AxisPlacement3(origin, Direction3(0, 0, 1), Direction3(0, 0, -1)), std::invalid_argument,
                      parallel);
    EXPECT_THROW_TEXT(AxisPlacement3(origin, Direction3(0, 0, 1), Direction3(1e-13, 0, 1)), std::invalid_argument,
                      parallel);
    EXPECT_NO_THROW(AxisPlacement3(origin, Direction3(0, 0, 1), Direction3(1e-11, 0, 1)));
}

TEST(ParameterPointTest, FiniteCoordinatesAndCheckedTranslation) {
    const char* message = "Parameter-space point must be finite";
    EXPECT_THROW_TEXT(ParameterPoint2(nan, 0), std::invalid_argument, message);
    EXPECT_THROW_TEXT(ParameterPoint2(0, -inf), std::invalid_argument, message);
    EXPECT_THROW_TEXT((ParameterPoint2(1e308, 0) + ParameterVector2{1e308, 0}), std::invalid_argument, message);
    const ParameterPoint2 moved = ParameterPoint2(1, 2) + ParameterVector2{0.5, -1};
    EXPECT_EQ(moved.u, 1.5);
    EXPECT_EQ(moved.v, 1.0);
    const ParameterVector2 d = difference2d(ParameterPoint2(3, 4), ParameterPoint2(1, 1));
    EXPECT_EQ(d.u, 2.0);
    EXPECT_EQ(d.v, 3.0);
    const ParameterVector2 s = scaled2d(ParameterVector2{1, -2}, 3);
    EXPECT_EQ(s.u, 3.0);
    EXPECT_EQ(s.v, -6.0);
}

}  // namespace
}  // namespace morvi::geometry
