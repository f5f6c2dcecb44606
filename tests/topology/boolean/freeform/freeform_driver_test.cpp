// The freeform engine's driver: the passes in their fixed order on a
// prepared engine, every failure turned into a coded result, the progress
// record reset, and the hand-over while passes are missing. The passes are
// stand-ins that record what they see; the preparation is the engine's own.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/kernel/evaluation_progress.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/freeform/freeform_boolean_driver.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_passes.h"
#include "topology/boolean/solid_boolean.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::Failure;
using freeform_detail::FreeformPasses;
using freeform_detail::FreeformPassesScope;

// A sphere crossing a box's top face.
std::vector<SolidUnionOperand> crossingOperands() {
    return {testing::operandOf(testing::makeBlock(61, -2, -2, -2, 2, 2, 2), 1),
            testing::operandOf(testing::makeSphereSolid(62, 1), 2, testing::translation(0, 0, 2))};
}

// Passes that log their names (with the number of prepared faces) and then
// run `act` for the one named `failing`.
struct RecordingPasses {
    std::vector<std::string> log;
    std::string failing;
    std::function<void(Engine&)> act;

    FreeformPasses passes() {
        auto pass = [this](const char* name) {
            return [this, name](Engine& engine) {
                log.push_back(std::string(name) + ":" + std::to_string(engine.faces.size()));
                if (failing == name) act(engine);
            };
        };
        FreeformPasses p;
        p.prepareEntryContacts = pass("entry");
        p.prepareCoplanarOpposedFaces = pass("coplanar");
        p.preparePlanarContacts = pass("planar");
        p.prepareRoundContacts = pass("round");
        p.prepareSplineContacts = pass("spline");
        p.prepareEdgeContacts = pass("edges");
        p.run = pass("run");
        p.nodeMultipleOperandCuts = pass("node");
        p.assemble = [this, pass](Engine& engine, SolidUnionResult& result) {
            pass("assemble")(engine);
            result = failedSolidUnion("test_assembled", "Assembled by the stand-in pass");
        };
        return p;
    }
};

SolidUnionResult driveFreeform(std::uint64_t idNamespace = 9, SolidUnionLimits limits = {},
                               std::function<bool()> cancel = {}) {
    const std::vector<SolidUnionOperand> operands = crossingOperands();
    const GeometryRevisionScope revision(24);
    return evaluateFreeformBoolean(SolidBooleanOperation::unite, operands, idNamespace, {}, limits, std::move(cancel));
}

TEST(FreeformDriver, PassesRunInTheirFixedOrderOnThePreparedEngine) {
    RecordingPasses recording;
    const FreeformPassesScope scope(recording.passes());
    EvaluationProgress progress;
    progress.stage = 7;
    progress.completed = 5;
    progress.total = 9;
    kernelContext().progress = &progress;
    const SolidUnionResult result = driveFreeform();
    kernelContext().progress = nullptr;
    EXPECT_EQ(result.code, "test_assembled");
    EXPECT_EQ(recording.log, (std::vector<std::string>{"entry:7", "coplanar:7", "planar:7", "round:7", "spline:7",
                                                       "edges:7", "run:7", "node:7", "assemble:7"}));
    EXPECT_EQ(progress.stage.load(), 1);
    EXPECT_EQ(progress.completed.load(), 0u);
    EXPECT_EQ(progress.total.load(), 0u);
}

TEST(FreeformDriver, FailuresBecomeCodedResults) {
    RecordingPasses recording;
    const FreeformPassesScope scope(recording.passes());

    EXPECT_EQ(driveFreeform(0).message, "ID namespace must be non-zero");
    EXPECT_EQ(driveFreeform(0).code, "union_freeform_invalid");
    EXPECT_TRUE(recording.log.empty()) << "no pass runs without an engine";

    // A pass's own failure keeps its code, faces and detail.
    recording.failing = "node";
    recording.act = [](Engine&) {
        Failure failure("union_triplet_order", "Triple-surface events have unresolved native parameter order");
        failure.subjects = {{FaceId(), {1, 1}, FaceId(61, 3)}};
        failure.detail = [] { return std::string("pair detail"); };
        throw failure;
    };
    const SolidUnionResult own = driveFreeform();
    EXPECT_EQ(own.code, "union_triplet_order");
    EXPECT_EQ(own.message, "Triple-surface events have unresolved native parameter order");
    ASSERT_EQ(own.failureFaces.size(), 1u);
    EXPECT_EQ(own.failureFaces[0].sourceFace, FaceId(61, 3));
    ASSERT_TRUE(own.detail);
    EXPECT_EQ(own.detail(), "pair detail");
    EXPECT_EQ(recording.log.back(), "node:7") << "nothing runs after a failed pass";

    // A budget spent inside a pass that then fails for another reason.
    recording.failing = "run";
    recording.act = [](Engine& engine) {
        while (!engine.stopRequested()) {}
        throw Failure("union_intersection_cover", "cover failed");
    };
    SolidUnionLimits limits;
    limits.maxWork = 100000;
    EXPECT_EQ(driveFreeform(9, limits).code, "union_budget");

    // A cancel first seen at a pass's first check.
    bool cancelNow = false;
    recording.failing = "entry";
    recording.act = [&cancelNow](Engine& engine) {
        cancelNow = true;
        engine.throwIfStopped();
    };
    const SolidUnionResult cancelled = driveFreeform(9, {}, [&cancelNow] { return cancelNow; });
    EXPECT_EQ(cancelled.code, "union_cancelled");
    EXPECT_EQ(cancelled.message, "Freeform Boolean cancelled");

    // Any other exception of a pass.
    recording.failing = "planar";
    recording.act = [](Engine&) { throw std::out_of_range("Missing native edge"); };
    const SolidUnionResult invalid = driveFreeform();
    EXPECT_EQ(invalid.code, "union_freeform_invalid");
    EXPECT_EQ(invalid.message, "Missing native edge");
    EXPECT_FALSE(invalid.settled());
}

TEST(FreeformDriver, TheSolidBooleanHandsCrossingCurvedSolidsToTheEngine) {
    RecordingPasses recording;
    const FreeformPassesScope passes(recording.passes());
    BooleanEngines engines = builtInBooleanEngines();
    engines.freeform = &evaluateFreeformBoolean;
    const BooleanEnginesScope scope(std::move(engines));
    const std::vector<SolidUnionOperand> operands = crossingOperands();
    const SolidUnionResult result = evaluateSolidBoolean(SolidBooleanOperation::unite, operands, 77, {}, {}, {},
                                                         newestSolidUnionCanonicalization());
    EXPECT_EQ(result.code, "test_assembled") << "separation fails, so the engine runs";
    ASSERT_FALSE(recording.log.empty());
}

// An engine missing a pass answers as an absent engine does, so that the
// Boolean never waits for an engine that cannot finish.
TEST(FreeformDriver, WhileAPassIsMissingTheEngineAnswersAsAbsent) {
    RecordingPasses recording;
    FreeformPasses incomplete = recording.passes();
    incomplete.assemble = {};
    const FreeformPassesScope passes(std::move(incomplete));
    const SolidUnionResult result = driveFreeform();
    EXPECT_EQ(result.code, "union_surface_unsupported");
    EXPECT_FALSE(result.settled());
    EXPECT_TRUE(recording.log.empty());
}

}  // namespace
}  // namespace morvi::topology
