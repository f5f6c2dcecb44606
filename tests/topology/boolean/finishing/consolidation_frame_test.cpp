// The frame every consolidation pass runs in: applicability, the failure
// mapping, the work meter and the identity scan, on real B-reps.

#include "topology/boolean/finishing/consolidation_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep.h"

namespace morvi::topology {
namespace {

using namespace testing;

const ConsolidationTexts frameTexts{"input not valid",   "invalid id",   "two namespaces",          "exhausted",
                                    "rebuilt not valid", "budget spent", "union_test_consolidation"};

SolidUnionResult frameBlockResult() {
    SolidUnionResult result;
    result.brep = makeBlock(7, 0, 0, 0, 1, 1, 1).brep;
    result.code = "kept";
    return result;
}

TEST(ConsolidationFrame, OnlyResultsWithABrepThatAreNotDefinitiveRun) {
    bool ran = false;
    auto merge = [&](SolidUnionResult&) { ran = true; };
    SolidUnionResult empty = failedSolidUnion("union_x", "no B-rep");
    EXPECT_EQ(runConsolidationPass(empty, frameTexts, merge).code, "union_x");
    SolidUnionResult definitive = frameBlockResult();
    definitive.definitive = true;
    const SolidUnionResult back = runConsolidationPass(definitive, frameTexts, merge);
    EXPECT_TRUE(back.definitive);
    EXPECT_EQ(back.brep, definitive.brep);
    EXPECT_FALSE(ran);
    EXPECT_NE(runConsolidationPass(frameBlockResult(), frameTexts, merge).brep, nullptr);
    EXPECT_TRUE(ran);
}

TEST(ConsolidationFrame, FailuresBecomeCodedResultsWithoutABrep) {
    struct Case {
        std::function<void()> raise;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {[] { throw ConsolidationFailure("cancelled"); }, "union_cancelled", "Solid Boolean cancelled"},
        {[] { throw ConsolidationFailure("budget"); }, "union_budget", "budget spent"},
        {[] { throw ConsolidationFailure("Groups ran wild"); }, "union_test_consolidation", "Groups ran wild"},
        {[] { throw std::invalid_argument("Geometry coordinates must be finite"); }, "union_test_consolidation",
         "Geometry coordinates must be finite"},
    };
    for (const Case& c : cases) {
        SolidUnionResult input = frameBlockResult();
        input.faceSources.push_back({});
        const SolidUnionResult out = runConsolidationPass(input, frameTexts, [&](SolidUnionResult&) { c.raise(); });
        EXPECT_EQ(out.brep, nullptr);
        EXPECT_EQ(out.code, c.code);
        EXPECT_EQ(out.message, c.message);
        EXPECT_FALSE(out.definitive);
        EXPECT_TRUE(out.faceSources.empty());
    }
}

TEST(ConsolidationFrame, KeepingPassHandsBackItsInputExceptOnCancelAndBudget) {
    ConsolidationTexts keeping = frameTexts;
    keeping.keepInputOnFailure = true;
    const SolidUnionResult input = frameBlockResult();
    const SolidUnionResult kept = runConsolidationPass(
        input, keeping, [](SolidUnionResult&) { throw std::runtime_error("surface construction refused"); });
    EXPECT_EQ(kept.brep, input.brep);
    EXPECT_EQ(kept.code, "kept");
    const SolidUnionResult cancelled =
        runConsolidationPass(input, keeping, [](SolidUnionResult&) { throw ConsolidationFailure("cancelled"); });
    EXPECT_EQ(cancelled.code, "union_cancelled");
    EXPECT_EQ(cancelled.brep, nullptr);
}

TEST(ConsolidationFrame, BudgetPollsCancelAtEveryChargeAndRefusesWorkPastItsLimit) {
    bool stop = false;
    std::function<bool()> cancel = [&] { return stop; };
    SolidUnionLimits limits;
    limits.maxWork = 5;
    ConsolidationBudget budget(cancel, limits);
    budget.charge(3);
    budget.charge(2);
    EXPECT_EQ(budget.used(), 5u);
    EXPECT_THROW(budget.charge(1), ConsolidationFailure);
    budget.charge(0);  // nothing left, but nothing asked
    stop = true;
    try {
        budget.charge(0);
        FAIL() << "a charge of 0 must still poll the callback";
    } catch (const ConsolidationFailure& failure) {
        EXPECT_STREQ(failure.what(), "cancelled");
    }
    limits.maxWork = 0;
    std::function<bool()> none;
    ConsolidationBudget empty(none, limits);
    try {
        empty.charge(1);
        FAIL();
    } catch (const ConsolidationFailure& failure) {
        EXPECT_STREQ(failure.what(), "budget");
    }
}

TEST(ConsolidationFrame, IdentityScanFindsTheNamespaceAndLargestValueAndRefusesMixtures) {
    const std::shared_ptr<const Brep> block = makeBlock(7, 0, 0, 0, 1, 1, 1).brep;
    std::uint64_t largest = 0;
    for (const Face& face : block->storage.faces) largest = std::max(largest, face.id.value());
    for (const Vertex& vertex : block->storage.vertices) largest = std::max(largest, vertex.id.value());
    ResultIdSequence ids = scanResultIds(*block, frameTexts);
    EXPECT_EQ(ids.idNamespace(), 7u);
    EXPECT_GE(ids.last(), largest);
    const std::uint64_t last = ids.last();
    EXPECT_EQ(ids.next<geometry::FaceIdTag>(), FaceId(7, last + 1));
    EXPECT_EQ(ids.next<geometry::EdgeIdTag>(), EdgeId(7, last + 2));

    auto scanFails = [&](auto edit, const char* text) {
        BrepStorage storage = block->storage;
        edit(storage);
        const std::shared_ptr<const Brep> changed = makeBrep(std::move(storage));
        try {
            (void)scanResultIds(*changed, frameTexts);
            ADD_FAILURE() << "no failure for " << text;
        } catch (const ConsolidationFailure& failure) {
            EXPECT_STREQ(failure.what(), text);
        }
    };
    scanFails([](BrepStorage& s) { s.faces.back().id = FaceId(8, s.faces.back().id.value()); }, "two namespaces");
    scanFails([](BrepStorage& s) { s.loops.front().id = LoopId(7, 0); }, "invalid id");

    ResultIdSequence full(7, std::numeric_limits<std::uint64_t>::max(), "exhausted");
    EXPECT_THROW(full.requireFresh(), ConsolidationFailure);
    EXPECT_THROW((void)full.next<geometry::FaceIdTag>(), ConsolidationFailure);
}

}  // namespace
}  // namespace morvi::topology
