// Threads against the reference library's Boolean of the same shaft and the
// same helical sweep, where that succeeds: the volumes agree. The test skips
// where the library is not installed (scripts/test installs it).

#include <gtest/gtest.h>

#include "tests/topology/boolean/screw_cut/thread_fixtures.h"
#include "topology/boolean/screw_cut/screw_cut_boolean.h"

#ifdef MORVI_TEST_WITH_OCCT

#include "tests/topology/boolean/screw_cut/reference_threads.h"

namespace morvi::topology::testing {
namespace {

TEST(ScrewCutReferenceComparison, ThreadVolumesAgreeWithTheReferenceLibrary) {
    std::vector<ThreadCase> cases;
    for (const auto operation : {SolidBooleanOperation::subtract, SolidBooleanOperation::unite}) {
        cases.push_back(threadCase(operation, 1.0, 1, ThreadEnds::inside));
        cases.push_back(threadCase(operation, 5.0, -1, ThreadEnds::inside));
        cases.push_back(threadCase(operation, 1.5, 1, ThreadEnds::runsOutAtBoth));
    }
    cases.push_back(threadCase(SolidBooleanOperation::subtract, 1.0, 1, ThreadEnds::runsOutAtBoth, 0.3));
    // Short chamfers that the groove runs through into the flat ends.
    ThreadCase crossed = threadCase(SolidBooleanOperation::subtract, 1.0, -1, ThreadEnds::runsOutAtBoth, 0.2);
    crossed.shaft.lowChamferLength = crossed.shaft.highChamferLength = 0.1;
    cases.push_back(crossed);
    std::size_t compared = 0;
    for (const ThreadCase& c : cases) {
        SCOPED_TRACE(std::string(c.operation == SolidBooleanOperation::unite ? "join " : "cut ") +
                     std::to_string(c.tool.turns) + " turns");
        const PlanarSolid shaft = makeShaft(51, c.shaft);
        const PlanarSolid tool = makeThreadTool(52, c.tool);
        const std::optional<SolidUnionResult> ours =
            screwCutBoolean(c.operation, std::vector{operandOf(shaft, 1), operandOf(tool, 2)}, 53, {});
        ASSERT_TRUE(ours.has_value());
        const TopoDS_Shape reference = referenceThreadedShaft(c);
        if (reference.IsNull()) continue;
        ++compared;
        EXPECT_NEAR(referenceVolume(reference), measuredVolume(c, *ours->brep), 1e-6 * threadVolume(c));
    }
    RecordProperty("compared", static_cast<int>(compared));
    EXPECT_GT(compared, 0u) << "the reference library threaded no shaft";
}

}  // namespace
}  // namespace morvi::topology::testing

#else

namespace morvi::topology::testing {
namespace {

TEST(ScrewCutReferenceComparison, ThreadVolumesAgreeWithTheReferenceLibrary) {
    GTEST_SKIP() << "Open CASCADE is not installed; scripts/test installs it";
}

}  // namespace
}  // namespace morvi::topology::testing

#endif
