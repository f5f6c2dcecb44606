// Booleans of two crossing spline tubes through the public entry: sectors
// swept by polygon profiles, whose swept faces are rational spline bands
// (cones once recognised), so that every crossing of the tubes is a
// crossing of two narrow bands. Each result must validate and have the
// volume of the reference library's Boolean of the same solids to 1e-6
// relative. The test skips where the library is not installed (scripts/test
// installs it).

#include <gtest/gtest.h>

#include "tests/topology/boolean/curved_boolean_cases.h"
#include "topology/boolean/solid_boolean.h"

#ifdef MORVI_TEST_WITH_OCCT

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/topology/boolean/reference_prisms.h"
#include "tests/topology/boolean/reference_spline_sectors.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;

// An 18-gon profile: its 18 bands per tube meet the other tube's bands in
// some sixty crossing pairs, each of which once took the whole work budget's
// worth of charts.
TEST(SplineSectorBoolean, CrossingTubesAgreeWithTheReferenceLibrary) {
    constexpr std::size_t sides = 18;
    const SplineSectorPair pair = splineSectorPair(sides);
    const std::vector<TopoDS_Shape> shapes{
        referenceSplineSector(*pair.operands[0].brep, geometry::Transform3::identity()),
        referenceSplineSector(*pair.operands[1].brep, pair.turned)};
    // Each tube by Pappus: the polygon's area times the path of its centroid.
    const double n = static_cast<double>(sides);
    const double tube = n / 2 * std::sin(2 * std::numbers::pi / n) * 3 * 1.8;
    for (const TopoDS_Shape& shape : shapes) EXPECT_NEAR(volumeOf(shape), tube, 1e-9 * tube);

    for (const SolidBooleanOperation operation :
         {SolidBooleanOperation::unite, SolidBooleanOperation::subtract, SolidBooleanOperation::intersect}) {
        SCOPED_TRACE(static_cast<int>(operation));
        const TopoDS_Shape reference = referenceBoolean(operation, shapes);
        ASSERT_FALSE(reference.IsNull());
        const double expected = volumeOf(reference);
        const SolidUnionResult result =
            evaluateSolidBoolean(operation, pair.operands, 900, {}, {}, {}, newestSolidUnionCanonicalization());
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
        EXPECT_NEAR(trimmedRegionVolume(*result.brep), expected, 1e-6 * expected);
    }
}

}  // namespace
}  // namespace morvi::topology

#else

namespace morvi::topology {
namespace {

TEST(SplineSectorBoolean, CrossingTubesAgreeWithTheReferenceLibrary) {
    GTEST_SKIP() << "Open CASCADE is not installed; scripts/test installs it";
}

}  // namespace
}  // namespace morvi::topology

#endif
