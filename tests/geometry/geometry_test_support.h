#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geometry/primitives/point3.h"

// Expects `statement` to throw exactly `type` (not a subclass caught by a
// wider handler) with the message `text`.
#define EXPECT_THROW_TEXT(statement, type, text)                                             \
    do {                                                                                     \
        bool morviThrew = false;                                                             \
        try {                                                                                \
            (void)(statement);                                                               \
        } catch (const type& error) {                                                        \
            morviThrew = true;                                                               \
            EXPECT_EQ(std::string(error.what()), std::string(text)) << #statement;           \
            EXPECT_EQ(typeid(error), typeid(type)) << "thrown type differs: " << #statement; \
        } catch (const std::exception& error) {                                              \
            ADD_FAILURE() << #statement << " threw another type: " << error.what();          \
            morviThrew = true;                                                               \
        }                                                                                    \
        if (!morviThrew) ADD_FAILURE() << #statement << " did not throw";                    \
    } while (false)

namespace morvi::geometry::test {

inline constexpr double kPi = std::numbers::pi;

inline void expectNear(const Vector3& actual, double x, double y, double z, double tolerance) {
    EXPECT_NEAR(actual.x(), x, tolerance);
    EXPECT_NEAR(actual.y(), y, tolerance);
    EXPECT_NEAR(actual.z(), z, tolerance);
}

inline void expectNear(const Point3& actual, double x, double y, double z, double tolerance) {
    EXPECT_NEAR(actual.x(), x, tolerance);
    EXPECT_NEAR(actual.y(), y, tolerance);
    EXPECT_NEAR(actual.z(), z, tolerance);
}

inline double distance(const Point3& a, const Point3& b) { return (a - b).length(); }

}  // namespace morvi::geometry::test
