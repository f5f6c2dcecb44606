// Crossings of every pair of sketch curve kinds (splines of degree 1 to 7,
// arc and ellipse ends included) against roots that intersection_table.py
// finds independently with mpmath at 50 digits.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/sketch/intersection/sketch_curve_intersection.h"
#include "tests/document/sketch/python_oracle.h"

namespace morvi::document {
namespace {

struct TableCurve {
    int kind;
    std::vector<double> values;
};

struct TableCase {
    const char* name;
    TableCurve first;
    TableCurve second;
    bool boundFirst;
    bool boundSecond;
    std::vector<std::array<double, 4>> crossings;  // first parameter, second parameter, u, v
};

const TableCase kIntersectionTable[] = {
#include "tests/document/sketch/intersection/intersection_table.inc"
};

using geometry::ParameterPoint2;

SketchEntity tableEntity(const TableCurve& curve) {
    const std::vector<double>& v = curve.values;
    switch (curve.kind) {
        case 0:
            return SketchLineEntity{{}, {v[0], v[1]}, {v[2], v[3]}, false};
        case 1:
            return SketchCircleEntity{{}, {v[0], v[1]}, v[2], false};
        case 3:
            return SketchArcEntity{{}, {v[0], v[1]}, v[2], v[3], v[4], false};
        case 4:
            return SketchEllipseEntity{{}, {v[0], v[1]}, {v[2], v[3]}, v[4], v[5], false, v[6], v[7]};
        default: {
            SketchSplineEntity spline;
            spline.degree = static_cast<std::int32_t>(v[0]);
            const auto count = static_cast<std::size_t>(v[1]);
            for (std::size_t i = 0; i < count; ++i) spline.controls.emplace_back(v[2 + 2 * i], v[3 + 2 * i]);
            const std::size_t knotStart = 2 + 2 * count;
            spline.knots.assign(v.begin() + static_cast<std::ptrdiff_t>(knotStart), v.end() - 2);
            spline.startParameter = v[v.size() - 2];
            spline.endParameter = v.back();
            return spline;
        }
    }
}

TEST(SketchCurveIntersectionTable, MatchesHighPrecisionRoots) {
    constexpr double tolerance = 1e-7;
    for (const TableCase& row : kIntersectionTable) {
        SCOPED_TRACE(row.name);
        std::uint64_t budget = 1u << 20;
        const std::vector<SketchCurveIntersection> found = intersectSketchCurves(
            tableEntity(row.first), tableEntity(row.second), tolerance, row.boundFirst, row.boundSecond, &budget);
        ASSERT_EQ(found.size(), row.crossings.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i].firstParameter, row.crossings[i][0], 1e-9) << "crossing " << i;
            EXPECT_NEAR(found[i].secondParameter, row.crossings[i][1], 1e-9) << "crossing " << i;
            EXPECT_NEAR(found[i].point.u, row.crossings[i][2], 1e-9) << "crossing " << i;
            EXPECT_NEAR(found[i].point.v, row.crossings[i][3], 1e-9) << "crossing " << i;
        }
    }
}

// Swapping the curves swaps the parameters and keeps the crossings.
TEST(SketchCurveIntersectionTable, SwappedPairsGiveTheSameCrossings) {
    constexpr double tolerance = 1e-7;
    for (const TableCase& row : kIntersectionTable) {
        SCOPED_TRACE(row.name);
        std::uint64_t budget = 1u << 20;
        const std::vector<SketchCurveIntersection> found = intersectSketchCurves(
            tableEntity(row.second), tableEntity(row.first), tolerance, row.boundSecond, row.boundFirst, &budget);
        ASSERT_EQ(found.size(), row.crossings.size());
        for (const std::array<double, 4>& expected : row.crossings) {
            const bool present = std::any_of(found.begin(), found.end(), [&](const SketchCurveIntersection& c) {
                return std::fabs(c.firstParameter - expected[1]) < 1e-9 &&
                       std::fabs(c.secondParameter - expected[0]) < 1e-9;
            });
            EXPECT_TRUE(present) << "crossing at " << expected[2] << ", " << expected[3];
        }
    }
}

TEST(SketchCurveIntersectionTable, TableMatchesItsGenerator) {
    const std::string folder = testing::documentTestFolder() + "sketch/intersection/";
    const std::optional<std::string> python = testing::pythonWithModules({"mpmath"});
    if (!python) GTEST_SKIP() << "python3-mpmath is not installed";
    const std::optional<std::string> generated = testing::runPythonScript(*python, folder + "intersection_table.py");
    ASSERT_TRUE(generated.has_value());
    EXPECT_EQ(*generated, testing::readTextFile(folder + "intersection_table.inc"));
}

}  // namespace
}  // namespace morvi::document
