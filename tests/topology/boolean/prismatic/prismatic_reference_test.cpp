// The curved Boolean cases against the reference library: the same prisms
// fused, cut and intersected there, both results' volumes against the exact
// value and their vertices against the analytic positions. The test skips
// where the library is not installed (scripts/test installs it).

#include <gtest/gtest.h>

#include "tests/topology/boolean/prismatic/prismatic_cases.h"
#include "topology/boolean/solid_boolean.h"

#ifdef MORVI_TEST_WITH_OCCT

#include <BRepCheck_Analyzer.hxx>

#include "tests/topology/boolean/prismatic/reference_curved_prisms.h"
#include "tests/topology/boolean/reference_prisms.h"

namespace morvi::topology::testing {
namespace {

TEST(PrismaticReferenceComparison, CurvedCasesAgreeWithTheReferenceLibrary) {
    for (const CurvedCase& c : curvedBooleanCases()) {
        SCOPED_TRACE(c.name);
        const TopoDS_Shape reference = referenceBoolean(c.operation, referenceCurvedPrisms(c.operands));
        ASSERT_FALSE(reference.IsNull());
        EXPECT_TRUE(BRepCheck_Analyzer(reference).IsValid());
        const double expected = volumeOf(reference);
        EXPECT_NEAR(expected, c.volume, 1e-6 * std::max(1.0, c.volume)) << "the reference and the exact volume differ";
        // The reference cuts circles elsewhere and keeps edges between
        // coplanar faces, so only the analytic vertices both results have
        // are compared there.
        const std::vector<geometry::Point3> referencePoints = referenceVertices(reference);
        double shared = 0.0;
        for (const geometry::Point3& p : c.vertices) {
            const double gap = farthestFromExpected({p}, referencePoints);
            if (gap < 1e-4) shared = std::max(shared, gap);
        }
        EXPECT_LE(shared, 1e-6);

        const SolidUnionResult result = evaluateSolidBoolean(c.operation, curvedOperands(c.operands), 710, {}, c.limits,
                                                             {}, newestSolidUnionCanonicalization());
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_NEAR(prismaticBrepVolume(*result.brep), expected, 1e-6 * std::max(1.0, expected));
        EXPECT_LE(vertexDeviation(*result.brep, c.vertices), 1e-9);
    }
}

}  // namespace
}  // namespace morvi::topology::testing

#else

namespace morvi::topology::testing {
namespace {

TEST(PrismaticReferenceComparison, CurvedCasesAgreeWithTheReferenceLibrary) {
    GTEST_SKIP() << "Open CASCADE is not installed; scripts/test installs it";
}

}  // namespace
}  // namespace morvi::topology::testing

#endif
