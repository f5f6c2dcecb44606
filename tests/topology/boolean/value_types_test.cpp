// The Boolean value types: tolerance rules in their order, the imported
// uncertainty, and what copying and moving operands, policies and results
// keep.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "geometry/primitives/geometry_tolerance.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {
namespace {

using geometry::GeometryTolerance;

TEST(BooleanValueTypes, ToleranceRulesAreCheckedInTheirOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        GeometryTolerance tolerance;
        const char* message;  // null: passes
    };
    const Case cases[] = {
        {{}, nullptr},
        {{1e-4, 1e-8, 1e-10, 1e-4}, nullptr},  // linear equal to sewing
        {{1e-5, std::acos(-1.0), 1e-10, 1e-4}, "Angular tolerance must be less than pi"},
        // Zero sewing is refused as not positive before the sewing rule.
        {{1e-5, 1e-8, 1e-10, 0.0}, "Geometry tolerances must be finite and positive"},
        {{nan, 1e-8, 1e-10, 1e-4}, "Geometry tolerances must be finite and positive"},
        {{1e-5, 1e-8, -1e-10, 1e-4}, "Geometry tolerances must be finite and positive"},
        {{2e-4, 1e-8, 1e-10, 1e-4}, "Sewing tolerance cannot be below linear tolerance"},
    };
    for (const Case& c : cases) {
        if (c.message == nullptr) {
            EXPECT_NO_THROW(c.tolerance.validate());
            continue;
        }
        try {
            c.tolerance.validate();
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(BooleanValueTypes, ImportedUncertaintyIsFiniteAndNotNegative) {
    EXPECT_EQ(makeImportedUncertainty(0.0), 0.0);
    EXPECT_EQ(makeImportedUncertainty(0.25), 0.25);
    for (const double bad : {-1e-12, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_THROW((void)makeImportedUncertainty(bad), std::invalid_argument) << bad;
}

TEST(BooleanValueTypes, PolicyCopiesShareTheCallbackAndMovesTakeIt) {
    int asked = 0;
    BrepValidationPolicy policy;
    policy.cancel = [&] { return ++asked > 0; };
    const BrepValidationPolicy copy = policy;
    EXPECT_TRUE(copy.cancel && policy.cancel);
    EXPECT_TRUE(copy.cancel());
    BrepValidationPolicy moved = std::move(policy);
    EXPECT_FALSE(policy.cancel);  // NOLINT(bugprone-use-after-move): the rule under test
    EXPECT_TRUE(moved.cancel());
    EXPECT_EQ(asked, 2);
}

TEST(BooleanValueTypes, OperandCopiesShareTheBrepAndMovesLeaveNone) {
    SolidUnionOperand operand{{1, 2}, std::make_shared<const Brep>(), BodyId(1, 1)};
    const SolidUnionOperand copy = operand;
    EXPECT_EQ(copy.brep, operand.brep);
    EXPECT_EQ(operand.brep.use_count(), 2);
    const SolidUnionOperand moved = std::move(operand);
    EXPECT_EQ(operand.brep, nullptr);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.brep, copy.brep);
    EXPECT_EQ(moved.identity, (IdentityWords{1, 2}));
}

TEST(BooleanValueTypes, ResultsAreSettledByABrepOrAFinalEmptyAnswer) {
    SolidUnionResult result;
    EXPECT_FALSE(result.settled());
    result.definitive = true;
    EXPECT_TRUE(result.settled());
    result.definitive = false;
    result.brep = std::make_shared<const Brep>();
    EXPECT_TRUE(result.settled());
    EXPECT_FALSE(failedSolidUnion("union_budget", "x").settled());
}

TEST(BooleanValueTypes, ResultCopiesKeepTheDetailAndMovesEmptyTheSource) {
    SolidUnionResult result = failedSolidUnion("union_shared_edge", "An edge has 3 face uses");
    result.detail = [] { return std::string("edge 7"); };
    result.failureFaces.push_back({FaceId(1, 1), {3, 4}, FaceId(3, 9)});
    result.provenanceResolved = true;

    const SolidUnionResult copy = result;
    ASSERT_TRUE(copy.detail);
    EXPECT_EQ(copy.detail(), "edge 7");
    EXPECT_EQ(copy.failureFaces, result.failureFaces);

    SolidUnionResult moved = std::move(result);
    EXPECT_EQ(moved.code, "union_shared_edge");
    EXPECT_EQ(moved.detail(), "edge 7");
    // NOLINTBEGIN(bugprone-use-after-move): what a move leaves is the rule under test
    EXPECT_TRUE(result.code.empty() && result.message.empty() && result.failureFaces.empty());
    EXPECT_FALSE(result.detail);
    EXPECT_TRUE(result.provenanceResolved);
    // NOLINTEND(bugprone-use-after-move)
    SolidUnionResult assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.message, "An edge has 3 face uses");
    EXPECT_TRUE(moved.message.empty());  // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace morvi::topology
