// Booleans of curved solids through the public entry (the cases of
// curved_boolean_cases.h): every result must be a valid solid whose volume
// and area agree with the exact values to a millionth and whose face count
// is that of the exact shape.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "tests/topology/boolean/curved_boolean_cases.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {

void PrintTo(const CurvedBooleanCase& c, std::ostream* out) { *out << c.name; }

namespace {

class CurvedBooleanQuality : public ::testing::TestWithParam<CurvedBooleanCase> {};

// With every engine in force, and once more without the exact prismatic
// engine, which takes the axis-aligned cylinders first: then the general
// engine answers for them too.
TEST_P(CurvedBooleanQuality, ResultIsTheExactSolid) {
    const CurvedBooleanCase& c = GetParam();
    const std::vector<SolidUnionOperand> operands = curvedOperands(c.operands);
    BooleanEngines withoutPrismatic = builtInBooleanEngines();
    withoutPrismatic.prismatic = {};
    withoutPrismatic.prismaticOperandsQualify = {};
    for (const bool prismatic : {true, false}) {
        SCOPED_TRACE(prismatic ? "every engine" : "without the prismatic engine");
        const BooleanEnginesScope scope(prismatic ? builtInBooleanEngines() : withoutPrismatic);
        const SolidUnionResult result =
            evaluateSolidBoolean(c.operation, operands, 900, {}, {}, {}, newestSolidUnionCanonicalization());
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        const BrepValidationReport report = validateBrep(*result.brep, {});
        EXPECT_TRUE(report.valid);
        const double measured = trimmedRegionVolume(*result.brep);
        EXPECT_NEAR(measured, c.volume, 1e-6 * c.volume);
        // Validation's own body volume: the same B-rep, its own integrator
        // (the measure's quadrature is good to about 2e-8 on the fitted
        // intersection curves).
        double reported = 0.0;
        for (const BrepBodyVolume& body : report.bodyVolumes) reported += body.volume;
        EXPECT_NEAR(reported, measured, 1e-7 * c.volume);
        EXPECT_NEAR(trimmedSurfaceArea(*result.brep), c.area, 1e-6 * c.area);
        EXPECT_EQ(result.brep->storage.faces.size(), c.faces);
    }
}

std::string curvedCaseName(const ::testing::TestParamInfo<CurvedBooleanCase>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, CurvedBooleanQuality, ::testing::ValuesIn(curvedSolidBooleanCases()), curvedCaseName);

// The measures the table relies on, on whole operands: curved faces with
// seams and poles, and a spline lid, integrate to the exact volume and area.
TEST(CurvedBooleanQualityMeasures, OperandsMeasureExactly) {
    constexpr double pi = std::numbers::pi;
    struct Case {
        const char* name;
        std::shared_ptr<const Brep> brep;
        double volume;
        double area;
    };
    const LidBox lid = makeLidBox(90, 4, 4, 2, 1);
    const Case cases[] = {
        {"cylinder", makeCylinderSolid(60, 1, 6).brep, 6 * pi, 14 * pi},
        {"sphere", makeSphereSolid(60, 2).brep, 32 * pi / 3, 16 * pi},
        {"torus", makeTorusSolid(60, 3, 1).brep, 6 * pi * pi, 12 * pi * pi},
        {"lid box", lid.brep, 32 + 16.0 / 9, std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(trimmedRegionVolume(*c.brep), c.volume, 1e-9 * c.volume);
        if (std::isnan(c.area)) continue;
        EXPECT_NEAR(trimmedSurfaceArea(*c.brep), c.area, 1e-9 * c.area);
    }
}

}  // namespace
}  // namespace morvi::topology::testing
