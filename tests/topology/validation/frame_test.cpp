#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/brep_validation_stages.h"

namespace morvi::topology {
namespace {

// Stages that record which of them ran; stage 3 fails on request.
struct StageProbe {
    static inline int runs[9] = {};
    static inline bool failStage3 = false;
    static inline BrepValidationCacheState* seenCache = nullptr;

    static void reset() {
        for (int& r : runs) r = 0;
        failStage3 = false;
        seenCache = nullptr;
    }
    template <int N>
    static bool stage(const Brep&, BrepValidationReport& report, const BrepValidationPolicy&,
                      BrepValidationCacheState* cache) {
        ++runs[N];
        if (N == 4) seenCache = cache;
        if (N == 5) report.edgeUses.push_back({});
        if (N == 3 && failStage3) {
            report.addDiagnostic(3, static_cast<std::uint16_t>(BrepDiagnosticCode::loopNotClosed), {}, {},
                                 "Loop is not closed");
            return false;
        }
        return true;
    }
};

const BrepValidationStageTable probeStages{&StageProbe::stage<1>, &StageProbe::stage<2>, &StageProbe::stage<3>,
                                           &StageProbe::stage<4>, &StageProbe::stage<5>, &StageProbe::stage<6>,
                                           &StageProbe::stage<7>, &StageProbe::stage<8>};

class ValidationFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        StageProbe::reset();
        brep->replaceMemo(nullptr);  // the fixture's own build left one
    }
    ScopedBrepValidationStages stages{probeStages};
    std::shared_ptr<const Brep> brep = testing::makeBox().brep;
};

TEST_F(ValidationFrameTest, InvalidTolerancesAreOneDiagnosticAndNoStageRuns) {
    struct Case {
        const char* name;
        geometry::GeometryTolerance tolerance;
        const char* detail;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"angular pi", {1e-5, std::numbers::pi, 1e-10, 1e-4}, "Angular tolerance must be less than pi"},
        {"sewing below linear", {1e-3, 1e-8, 1e-10, 1e-4}, "Sewing tolerance cannot be below linear tolerance"},
        {"zero fine", {1e-5, 1e-8, 0.0, 1e-4}, "Geometry tolerances must be finite and positive"},
        {"NaN linear", {nan, 1e-8, 1e-10, 1e-4}, "Geometry tolerances must be finite and positive"},
        {"infinite sewing",
         {1e-5, 1e-8, 1e-10, std::numeric_limits<double>::infinity()},
         "Geometry tolerances must be finite and positive"},
        {"zero sewing before the sewing rule",
         {1e-5, 1e-8, 1e-10, 0.0},
         "Geometry tolerances must be finite and positive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrepValidationPolicy policy;
        policy.tolerance = c.tolerance;
        const BrepValidationReport report = validateBrep(*brep, policy);
        EXPECT_FALSE(report.valid);
        EXPECT_EQ(report.stage, 1);
        EXPECT_EQ(report.tolerance, 0.0);
        ASSERT_EQ(report.diagnostics.size(), 1u);
        EXPECT_EQ(report.diagnostics[0].code, static_cast<std::uint16_t>(BrepDiagnosticCode::invalidTolerance));
        EXPECT_EQ(report.diagnostics[0].detail, c.detail);
        EXPECT_EQ(report.diagnostics[0].primary, BrepEntityRef{});
    }
    EXPECT_EQ(StageProbe::runs[1], 0);
    EXPECT_EQ(brep->memo(), nullptr);
    geometry::GeometryTolerance equalSewing{1e-4, 1e-8, 1e-10, 1e-4};
    EXPECT_NO_THROW(equalSewing.validate());
}

TEST_F(ValidationFrameTest, EffectiveToleranceTakesTheLargerOfUncertaintyAndLinear) {
    const struct {
        std::optional<double> uncertainty;
        double expected;
    } cases[] = {{0.01, 0.01}, {1e-6, 1e-5}, {std::numeric_limits<double>::quiet_NaN(), 1e-5}, {std::nullopt, 1e-5}};
    for (const auto& c : cases) {
        BrepValidationPolicy policy;
        policy.importedUncertainty = c.uncertainty;
        const BrepValidationReport report = validateBrep(*brep, policy);
        EXPECT_TRUE(report.valid);
        EXPECT_EQ(report.stage, 8);
        EXPECT_EQ(report.tolerance, c.expected);
    }
}

TEST_F(ValidationFrameTest, PassingResultIsMemoisedPerPolicyAndKernelContext) {
    const BrepValidationPolicy policy;
    const BrepValidationReport first = validateBrep(*brep, policy);
    const BrepValidationReport second = validateBrep(*brep, policy);
    EXPECT_EQ(StageProbe::runs[8], 1) << "the second validation is a memo hit";
    EXPECT_EQ(first, second);
    EXPECT_TRUE(second.valid);
    ASSERT_EQ(second.edgeUses.size(), 1u) << "the memo returns the whole report";

    BrepValidationPolicy sewing = policy;
    sewing.tolerance.sewing = 2e-4;
    (void)validateBrep(*brep, sewing);
    EXPECT_EQ(StageProbe::runs[8], 2) << "every tolerance is part of the key";

    BrepValidationPolicy chord = sewing;
    chord.pcurveChordAllowance = true;
    (void)validateBrep(*brep, chord);
    (void)validateBrep(*brep, chord);
    EXPECT_EQ(StageProbe::runs[8], 3);

    {
        GeometryRevisionScope revision20(20);
        (void)validateBrep(*brep, chord);
        EXPECT_EQ(StageProbe::runs[8], 4);
        (void)validateBrep(*brep, chord);
        EXPECT_EQ(StageProbe::runs[8], 4);
    }
    {
        GeometryRevisionScope revision21(21);
        (void)validateBrep(*brep, chord);
        EXPECT_EQ(StageProbe::runs[8], 5) << "revision and its flags are part of the key";
    }
    {
        KernelFlagScope mode(&KernelContext::junctionRetry, true);
        (void)validateBrep(*brep, chord);
        EXPECT_EQ(StageProbe::runs[8], 6) << "a mode flag is part of the key";
    }
}

TEST_F(ValidationFrameTest, FailingAndUncertainAndUnindexedValidationsNeverTouchTheMemo) {
    StageProbe::failStage3 = true;
    const BrepValidationPolicy policy;
    for (int i = 0; i < 2; ++i) {
        const BrepValidationReport report = validateBrep(*brep, policy);
        EXPECT_FALSE(report.valid);
        EXPECT_EQ(report.stage, 3);
        EXPECT_TRUE(report.edgeUses.empty()) << "stage 5 never ran";
    }
    EXPECT_EQ(StageProbe::runs[3], 2) << "failing reports are checked again";
    EXPECT_EQ(StageProbe::runs[4], 0);
    EXPECT_EQ(brep->memo(), nullptr);

    StageProbe::failStage3 = false;
    BrepValidationPolicy uncertain;
    uncertain.importedUncertainty = 0.01;
    (void)validateBrep(*brep, uncertain);
    (void)validateBrep(*brep, uncertain);
    EXPECT_EQ(StageProbe::runs[8], 2);
    EXPECT_EQ(brep->memo(), nullptr);

    Brep unindexed(*brep);
    unindexed.markUnindexed();
    (void)validateBrep(unindexed, policy);
    (void)validateBrep(unindexed, policy);
    EXPECT_EQ(StageProbe::runs[8], 4);
    EXPECT_EQ(unindexed.memo(), nullptr);
}

TEST_F(ValidationFrameTest, CancellationIsPolledBetweenStagesAndOnAMemoHit) {
    BrepValidationPolicy policy;
    policy.cancel = [] { return StageProbe::runs[2] > 0; };
    try {
        (void)validateBrep(*brep, policy);
        FAIL() << "cancellation did not leave the validation";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "B-rep validation was cancelled");
    }
    EXPECT_EQ(StageProbe::runs[2], 1);
    EXPECT_EQ(StageProbe::runs[3], 0) << "the stage after the cancel never started";
    EXPECT_EQ(brep->memo(), nullptr);

    BrepValidationPolicy quiet;
    ASSERT_TRUE(validateBrep(*brep, quiet).valid);
    bool cancelled = false;
    quiet.cancel = [&cancelled] { return cancelled; };
    ASSERT_NE(brep->memo(), nullptr);
    EXPECT_TRUE(validateBrep(*brep, quiet).valid);
    cancelled = true;
    EXPECT_THROW((void)validateBrep(*brep, quiet), std::runtime_error) << "a memo hit still honours cancel";
}

TEST_F(ValidationFrameTest, CacheIsRefilledOnlyWhenLinearOrAngularToleranceChanges) {
    using Table = std::unordered_map<std::uint64_t, int>;
    BrepValidationCache cache;
    EXPECT_FALSE(cache.state().filled);
    const BrepValidationPolicy policy;
    (void)validateBrepWithCache(*brep, policy, cache);
    EXPECT_EQ(StageProbe::seenCache, &cache.state());
    EXPECT_TRUE(cache.state().filled);
    EXPECT_EQ(cache.state().linear, 1e-5);

    Table& table = cache.state().table<Table>(BrepValidationCacheSlot::faceBoundResults);
    EXPECT_GE(table.bucket_count(), 8u);  // the library rounds the request up
    EXPECT_EQ(table.max_load_factor(), 1.0f);
    table[1] = 42;
    using OtherTable = std::unordered_map<int, int>;
    EXPECT_THROW((void)cache.state().table<OtherTable>(BrepValidationCacheSlot::faceBoundResults), std::logic_error);

    BrepValidationPolicy sewing = policy;
    sewing.tolerance.sewing = 3e-4;
    (void)validateBrepWithCache(*brep, sewing, cache);
    EXPECT_EQ((cache.state().table<Table>(BrepValidationCacheSlot::faceBoundResults).at(1)), 42);

    BrepValidationPolicy linear = policy;
    linear.tolerance.linear = 2e-5;
    (void)validateBrepWithCache(*brep, linear, cache);
    EXPECT_FALSE(cache.state().hasTable(BrepValidationCacheSlot::faceBoundResults));
    EXPECT_EQ(cache.state().linear, 2e-5);

    cache.state().table<Table>(BrepValidationCacheSlot::pCurveResults)[7] = 1;
    BrepValidationPolicy uncertain = linear;
    uncertain.importedUncertainty = 0.5;
    uncertain.tolerance.angular = 1e-3;
    StageProbe::seenCache = &cache.state();
    (void)validateBrepWithCache(*brep, uncertain, cache);
    EXPECT_EQ(StageProbe::seenCache, nullptr) << "an imported uncertainty validates without the cache";
    EXPECT_TRUE(cache.state().hasTable(BrepValidationCacheSlot::pCurveResults));
    EXPECT_EQ(cache.state().angular, 1e-8);
}

// Threads validating one shared B-rep at once each get a whole report; the
// memo slot is only ever swapped under the B-rep's mutex.
TEST(ValidationFrameKernelTest, ConcurrentValidationsOfOneBrepAgree) {
    const auto brep = testing::makeClosedCylinder().brep;
    brep->replaceMemo(nullptr);
    std::vector<std::thread> threads;
    std::atomic<int> valid{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&brep, &valid, t] {
            BrepValidationPolicy policy;
            policy.tolerance.sewing = 1e-4 * (1 + t % 2);  // two keys take turns in the slot
            for (int i = 0; i < 200; ++i) valid += validateBrep(*brep, policy).valid ? 1 : 0;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(valid.load(), 6 * 200);
    const auto memo = brep->memo();
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->report.valid);
}

TEST(ValidationFrameKernelTest, SnapshotFollowsTheRevisionScopeAndTheKernelTableRunsOnItsOwn) {
    const KernelContextSnapshot outside = captureKernelContext();
    EXPECT_EQ(outside.enabled(), 1);
    EXPECT_EQ(outside.revision(), 1);
    EXPECT_EQ(outside.values().revisionFlag15b, false);
    EXPECT_EQ(outside.values().revisionFlag21, true);
    {
        GeometryRevisionScope scope(16);
        const KernelContextSnapshot inside = captureKernelContext();
        EXPECT_EQ(inside.revision(), 16);
        EXPECT_EQ(inside.values().revisionFlag15b, true);
        EXPECT_EQ(inside.values().revisionFlag16c, true);
        EXPECT_EQ(inside.values().revisionFlag18, false);
        EXPECT_EQ(inside.values().revisionFlag21, false);
    }
    {
        GeometryRevisionScope off(0);
        EXPECT_EQ(captureKernelContext().enabled(), 0);
    }
    SharedBooleanBudget budget;
    kernelContext().sharedBudget = &budget;
    EXPECT_EQ(captureKernelContext().budget(), &budget);
    kernelContext().sharedBudget = nullptr;

    const BrepValidationStageTable* kernel = &kernelBrepValidationStages();
    EXPECT_EQ(&activeBrepValidationStages(), kernel);
    {
        ScopedBrepValidationStages scope(probeStages);
        EXPECT_EQ(&activeBrepValidationStages(), &probeStages);
    }
    EXPECT_EQ(&activeBrepValidationStages(), kernel);
}

}  // namespace
}  // namespace morvi::topology
