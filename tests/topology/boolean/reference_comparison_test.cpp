// The planar Boolean cases against the reference library: the same prisms
// fused, cut and intersected there, volumes agreeing to 1e-6 relative. The
// test skips where the library is not installed (scripts/test installs it).

#include <gtest/gtest.h>

#include "tests/topology/boolean/boolean_cases.h"
#include "topology/boolean/solid_boolean.h"

#ifdef MORVI_TEST_WITH_OCCT

#include <BRepCheck_Analyzer.hxx>

#include "tests/topology/boolean/reference_prisms.h"
#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::topology {
namespace {

using namespace testing;

TEST(BooleanReferenceComparison, PlanarCasesAgreeWithTheReferenceLibrary) {
    for (const BooleanCase& c : planarBooleanCases()) {
        SCOPED_TRACE(c.name);
        const TopoDS_Shape reference = referenceBoolean(c.operation, referencePrisms(c.operands));
        ASSERT_FALSE(reference.IsNull());
        EXPECT_TRUE(BRepCheck_Analyzer(reference).IsValid());
        const double expected = volumeOf(reference);
        EXPECT_NEAR(expected, c.volume, 1e-6 * std::max(1.0, c.volume)) << "the reference and the exact volume differ";

        const std::vector<SolidUnionOperand> operands = operandsOf(c.operands);
        const SolidUnionResult result =
            evaluateSolidBoolean(c.operation, operands, 700, {}, c.limits, {}, newestSolidUnionCanonicalization());
        if (c.empty) {
            EXPECT_EQ(result.code, "boolean_empty");
            EXPECT_NEAR(expected, 0.0, 1e-9);
            continue;
        }
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_NEAR(planarBrepVolume(*result.brep), expected, 1e-6 * expected);
    }
}

}  // namespace
}  // namespace morvi::topology

#else

namespace morvi::topology {
namespace {

TEST(BooleanReferenceComparison, PlanarCasesAgreeWithTheReferenceLibrary) {
    GTEST_SKIP() << "Open CASCADE is not installed; scripts/test installs it";
}

}  // namespace
}  // namespace morvi::topology

#endif
