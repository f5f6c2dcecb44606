// The order in which one Boolean reaches its engines, retries and finishing
// passes, watched through engines that record their calls: which engine runs
// at which revision, what hands over to what, and what ends the attempts.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/boolean_cases.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"

namespace morvi::topology {
namespace {

using namespace testing;
using Calls = std::vector<std::string>;

constexpr SolidBooleanOperation unite = SolidBooleanOperation::unite;
constexpr SolidBooleanOperation subtract = SolidBooleanOperation::subtract;
constexpr SolidBooleanOperation intersect = SolidBooleanOperation::intersect;

SolidUnionCanonicalization atRevision(std::uint32_t revision) {
    SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization();
    canonicalization.revision = revision;
    return canonicalization;
}

// What a settled engine result looks like: the first operand's body, each
// face lying on itself.
SolidUnionResult keptFirstOperand(std::span<const SolidUnionOperand> operands) {
    SolidUnionResult result;
    result.brep = operands[0].brep;
    for (const Face& face : operands[0].brep->storage.faces)
        result.faceSources.push_back({face.id, operands[0].identity, face.id});
    result.code = "union_ready";
    return result;
}

// A box and a closed cylinder overlapping: curved operands.
std::vector<SolidUnionOperand> curvedOperands() {
    const CylinderFixture cylinder = makeClosedCylinder();
    std::vector<SolidUnionOperand> operands = operandsOf({box(0, 0, 0, 2, 2, 2)});
    operands.push_back({{1, 9}, cylinder.brep, cylinder.body, geometry::Transform3::identity()});
    return operands;
}

// Engines that record their calls and answer what each case asks of them.
struct Recorder {
    Calls calls;
    std::string prismaticCode = "union_surface_unsupported";
    std::string separatedCode = "union_arrangement_required";
    std::function<SolidUnionResult(std::span<const SolidUnionOperand>)> freeform =
        [](std::span<const SolidUnionOperand> operands) { return keptFirstOperand(operands); };

    BooleanEngines engines() {
        BooleanEngines e;
        e.prismatic = [this](SolidBooleanOperation, std::span<const SolidUnionOperand>, std::uint64_t,
                             BrepValidationPolicy, SolidUnionLimits, BooleanCancel) {
            calls.push_back("prismatic");
            return failedSolidUnion(prismaticCode, "prismatic");
        };
        e.planarContactUnion = [this](std::span<const SolidUnionOperand>, std::uint64_t, BrepValidationPolicy,
                                      SolidUnionLimits, BooleanCancel, bool first) {
            calls.push_back(first ? "contact union first" : "contact union");
            return failedSolidUnion("union_contact_unresolved", "contact");
        };
        e.planarContactPocket = [this](std::span<const SolidUnionOperand>, std::uint64_t, BrepValidationPolicy,
                                       SolidUnionLimits, BooleanCancel) {
            calls.push_back("pocket");
            return failedSolidUnion("union_contact_unresolved", "pocket");
        };
        e.separatedShell = [this](SolidBooleanOperation, std::span<const SolidUnionOperand>, std::uint64_t,
                                  BrepValidationPolicy, SolidUnionLimits, BooleanCancel) {
            calls.push_back("separated");
            return failedSolidUnion(separatedCode, "separated");
        };
        e.freeform = [this](SolidBooleanOperation, std::span<const SolidUnionOperand> operands, std::uint64_t,
                            BrepValidationPolicy, SolidUnionLimits, BooleanCancel) {
            calls.push_back("freeform");
            return freeform(operands);
        };
        return e;
    }
};

TEST(BooleanEngineChoice, CurvedOperandsGoThroughTheEnginesInTheirOrder) {
    const std::vector<SolidUnionOperand> operands = curvedOperands();
    struct Case {
        const char* name;
        SolidBooleanOperation operation;
        const char* prismatic;
        const char* separated;
        bool freeformSettles;
        Calls calls;
        const char* code;
    };
    const Case cases[] = {
        {"union",
         unite,
         "union_surface_unsupported",
         "union_arrangement_required",
         true,
         {"prismatic", "contact union", "separated", "freeform"},
         "union_ready"},
        {"subtraction skips the contact union",
         subtract,
         "union_trim_unsupported",
         "union_shell_unsupported",
         true,
         {"prismatic", "separated", "freeform"},
         "union_ready"},
        {"prismatic failure of its own ends the evaluation",
         intersect,
         "union_budget",
         "",
         true,
         {"prismatic"},
         "union_budget"},
        // Failed first evaluation, then the planar contact engines last.
        {"separated-shell failure of its own",
         subtract,
         "union_surface_unsupported",
         "union_shell_ambiguous",
         true,
         {"prismatic", "separated", "pocket", "contact union first"},
         "union_shell_ambiguous"},
        {"freeform failure, intersection",
         intersect,
         "union_surface_unsupported",
         "union_arrangement_required",
         false,
         {"prismatic", "separated", "freeform"},
         "union_shared_edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.prismaticCode = c.prismatic;
        recorder.separatedCode = c.separated;
        if (!c.freeformSettles)
            recorder.freeform = [](auto) { return failedSolidUnion("union_shared_edge", "An edge has 3 face uses"); };
        const BooleanEnginesScope engines(recorder.engines());
        const SolidUnionResult result =
            evaluateSolidBoolean(c.operation, operands, 5, {}, {}, {}, newestSolidUnionCanonicalization());
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(result.code, c.code);
    }
}

TEST(BooleanEngineChoice, PolyhedralAmbiguityOrBudgetHandsOverFromRevision11) {
    const std::vector<SolidUnionOperand> operands = operandsOf({box(0, 0, 0, 2, 2, 2), box(1, 1, 1, 3, 3, 3)});
    SolidUnionLimits little;
    little.maxWork = 100;
    for (const std::uint32_t revision : {10u, 11u, 18u}) {
        SCOPED_TRACE(revision);
        Recorder recorder;
        const BooleanEnginesScope engines(recorder.engines());
        const SolidUnionResult result = evaluateSolidBoolean(unite, operands, 5, {}, little, {}, atRevision(revision));
        if (revision < geometry::kRevisionPolyhedralHandOver) {
            EXPECT_TRUE(recorder.calls.empty());
            EXPECT_EQ(result.message, "Solid union exceeded its work budget");
        } else {
            EXPECT_EQ(recorder.calls, Calls{"freeform"});
            EXPECT_EQ(result.code, "union_ready");
        }
    }
    // Without the freeform engine the polyhedral failure stands.
    EXPECT_EQ(evaluateSolidBoolean(unite, operands, 5, {}, little, {}, atRevision(18)).code, "union_budget");
}

TEST(BooleanEngineChoice, FinishingPassesRunInOrderAsTheRevisionAllows) {
    const std::vector<SolidUnionOperand> operands = operandsOf({box(0, 0, 0, 2, 2, 2), box(1, 1, 1, 3, 3, 3)});
    Calls calls;
    std::vector<std::pair<bool, bool>> coplanarFlags;
    auto pass = [&calls](const char* name) -> FinishingPass {
        return [&calls, name](SolidUnionResult r, BrepValidationPolicy, SolidUnionLimits, BooleanCancel) {
            calls.push_back(name);
            return r;
        };
    };
    BooleanEngines e;
    e.consolidateCoplanarFaces = [&](SolidUnionResult r, BrepValidationPolicy, SolidUnionLimits, BooleanCancel,
                                     bool subtraction, bool pastFirst) {
        calls.push_back("coplanar");
        coplanarFlags.emplace_back(subtraction, pastFirst);
        return r;
    };
    e.consolidateCylindricalFaces = [&](SolidUnionResult r, BrepValidationPolicy, SolidUnionLimits, BooleanCancel,
                                        std::array<bool, 4>, bool) {
        calls.push_back("cylindrical");
        return r;
    };
    e.consolidateSplineBandFaces = pass("spline bands");
    e.consolidateCollinearEdgesBasic = pass("collinear");
    e.consolidateCollinearEdgesSecondMode = pass("collinear again");
    e.postProcessResultEdges = [&](SolidUnionResult r, BrepValidationPolicy&, BooleanCancel, bool) {
        calls.push_back("edges");
        return r;
    };
    e.postProcessResultFaces = pass("faces");
    const BooleanEnginesScope engines(e);

    struct Case {
        SolidUnionCanonicalization canonicalization;
        Calls calls;
    };
    SolidUnionCanonicalization none = atRevision(0);
    none.revisionInForce = false;
    none.mergeCoplanarFaces = none.mergeCollinearEdges = none.mergeCylindricalFaces = false;
    const Case cases[] = {
        {atRevision(24), {"coplanar", "cylindrical", "spline bands", "collinear", "collinear again", "edges", "faces"}},
        {atRevision(4), {"coplanar", "cylindrical", "collinear"}},
        {atRevision(7), {"coplanar", "cylindrical", "collinear", "collinear again", "edges"}},
        {none, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canonicalization.revision);
        calls.clear();
        const SolidUnionResult result = evaluateSolidBoolean(subtract, operands, 5, {}, {}, {}, c.canonicalization);
        EXPECT_EQ(result.code, "subtraction_ready");
        EXPECT_TRUE(result.provenanceResolved);
        EXPECT_EQ(calls, c.calls);
    }
    ASSERT_FALSE(coplanarFlags.empty());
    EXPECT_EQ(coplanarFlags.front(), std::pair(true, true));

    // A cosmetic pass that fails, or throws, leaves the result it was given
    // and the others run on it; a note names the pass. Cancellation and an
    // exhausted budget stop the finishing.
    const Calls allButCylindrical{"coplanar", "spline bands", "collinear", "collinear again", "edges", "faces"};
    e.consolidateCylindricalFaces = [](SolidUnionResult, BrepValidationPolicy, SolidUnionLimits, BooleanCancel,
                                       std::array<bool, 4>, bool) {
        return failedSolidUnion("union_cylindrical_consolidation", "no merge");
    };
    {
        const BooleanEnginesScope failing(e);
        calls.clear();
        const SolidUnionResult kept = evaluateSolidBoolean(subtract, operands, 5, {}, {}, {}, atRevision(24));
        EXPECT_EQ(kept.code, "subtraction_ready");
        ASSERT_NE(kept.brep, nullptr);
        ASSERT_EQ(kept.skippedFinishing.size(), 1u);
        EXPECT_EQ(kept.skippedFinishing[0],
                  (SkippedFinishingPass{"cylindrical faces", "union_cylindrical_consolidation", "no merge"}));
        EXPECT_EQ(calls, allButCylindrical);
    }
    e.consolidateCylindricalFaces = [](SolidUnionResult, BrepValidationPolicy, SolidUnionLimits, BooleanCancel,
                                       std::array<bool, 4>,
                                       bool) -> SolidUnionResult { throw std::runtime_error("pass broke"); };
    {
        const BooleanEnginesScope throwing(e);
        calls.clear();
        SolidUnionResult thrown;
        EXPECT_NO_THROW(thrown = evaluateSolidBoolean(subtract, operands, 5, {}, {}, {}, atRevision(24)));
        EXPECT_EQ(thrown.code, "subtraction_ready");
        ASSERT_EQ(thrown.skippedFinishing.size(), 1u);
        EXPECT_EQ(thrown.skippedFinishing[0].message, "pass broke");
        EXPECT_EQ(calls, allButCylindrical);
    }
    e.consolidateCylindricalFaces = [](SolidUnionResult, BrepValidationPolicy, SolidUnionLimits, BooleanCancel,
                                       std::array<bool, 4>, bool) {
        return failedSolidUnion("union_budget", "Cylindrical face consolidation exceeded its work budget");
    };
    const BooleanEnginesScope spent(e);
    calls.clear();
    EXPECT_EQ(evaluateSolidBoolean(subtract, operands, 5, {}, {}, {}, atRevision(24)).code, "union_budget");
    EXPECT_EQ(calls, Calls{"coplanar"});
}

// The attempt driver: screw cut first from revision 22, rotated and
// seam-turned retries, the planar contact engines last.
TEST(BooleanEngineChoice, AttemptsFollowTheirOrderAndStopWhereTheyMust) {
    const std::vector<SolidUnionOperand> operands = curvedOperands();
    const IdentityWords cylinder = operands[1].identity;
    struct Case {
        const char* name;
        std::uint32_t revision;
        SolidBooleanOperation operation;
        const char* firstCode;
        const char* firstMessage;
        Calls calls;
    };
    const char* onFace = "The point lies on a face of the solid";
    const Case cases[] = {
        {"revision 22: screw cut first",
         22,
         unite,
         "union_x",
         "x",
         {"screw cut 22", "freeform 0", "rotate 0.37", "rotate 1.13", "rotate 2.41", "turn box 0.37", "turn box 1.13",
          "turn box 2.41", "contact union first"}},
        {"revision 21: no screw cut, seams turned",
         21,
         subtract,
         "union_x",
         "x",
         {"freeform 0", "rotate 0.37", "rotate 1.13", "rotate 2.41", "turn box 0.37", "turn box 1.13", "turn box 2.41",
          "pocket", "contact union first"}},
        {"revision 16: no seam turning",
         16,
         intersect,
         "union_x",
         "x",
         {"freeform 0", "rotate 0.37", "rotate 1.13", "rotate 2.41"}},
        {"a point on a face stops the retries from 19",
         19,
         unite,
         "solid_point_unresolved",
         onFace,
         {"freeform 0", "contact union first"}},
        {"before 19 it does not",
         18,
         intersect,
         "solid_point_unresolved",
         onFace,
         {"freeform 0", "rotate 0.37", "rotate 1.13", "rotate 2.41", "turn box 0.37", "turn box 1.13",
          "turn box 2.41"}},
        {"a final code ends at once", 24, unite, "union_budget", "x", {"screw cut 24", "freeform 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls;
        BooleanEngines e;
        e.screwCut = [&](SolidBooleanOperation, std::span<const SolidUnionOperand>, std::uint64_t, BrepValidationPolicy,
                         BooleanCancel) -> std::optional<SolidUnionResult> {
            calls.push_back("screw cut " + std::to_string(kernelContext().revision));
            return std::nullopt;
        };
        e.operandSymmetryAxis = [&](const SolidUnionOperand& operand) -> std::optional<OperandAxis> {
            if (operand.identity != cylinder) return std::nullopt;
            return OperandAxis{geometry::Point3(0, 0, 0), geometry::Vector3(0, 0, 1)};
        };
        e.rotationAboutAxis = [&](const geometry::Point3&, const geometry::Vector3&, double angle) {
            calls.push_back("rotate " + std::to_string(angle).substr(0, 4));
            return rotationZ(angle);
        };
        e.turnSeams = [&](const SolidUnionOperand&, double angle, std::uint64_t idNamespace,
                          BrepValidationPolicy) -> std::optional<TurnedOperand> {
            calls.push_back("turn box " + std::to_string(angle).substr(0, 4));
            EXPECT_EQ(idNamespace, 5u ^ 0x5ea3u);
            return std::nullopt;
        };
        e.prismatic = [](auto, auto, auto, auto, auto, auto) {
            return failedSolidUnion("union_surface_unsupported", "");
        };
        e.separatedShell = [](auto, auto, auto, auto, auto, auto) {
            return failedSolidUnion("union_arrangement_required", "");
        };
        std::size_t evaluations = 0;
        e.freeform = [&](auto, auto, auto, auto, auto, auto) {
            // Only the first evaluation is recorded: retries are told by the rotations and turns.
            if (evaluations++ == 0) calls.push_back("freeform 0");
            return failedSolidUnion(c.firstCode, c.firstMessage);
        };
        e.planarContactUnion = [&](auto, auto, auto, auto, auto, bool first) {
            calls.push_back(first ? "contact union first" : "contact union");
            return failedSolidUnion("union_contact_unresolved", "");
        };
        e.planarContactPocket = [&](auto, auto, auto, auto, auto) {
            calls.push_back("pocket");
            return failedSolidUnion("union_contact_unresolved", "");
        };
        const BooleanEnginesScope engines(e);
        const SolidUnionResult result =
            evaluateSolidBoolean(c.operation, operands, 5, {}, {}, {}, atRevision(c.revision));
        // The planar contact engines of the union path run inside every
        // evaluation; only those of the last attempt are kept above.
        Calls kept;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i] == "contact union") continue;
            kept.push_back(calls[i]);
        }
        EXPECT_EQ(kept, c.calls);
        EXPECT_EQ(result.code, c.firstCode) << "the first evaluation's failure is the answer";
    }
}

TEST(BooleanEngineChoice, ASuccessfulRetryIsTheAnswer) {
    const std::vector<SolidUnionOperand> operands = curvedOperands();
    BooleanEngines e;
    e.operandSymmetryAxis = [&](const SolidUnionOperand& operand) -> std::optional<OperandAxis> {
        if (operand.identity != operands[1].identity) return std::nullopt;
        return OperandAxis{geometry::Point3(0, 0, 0), geometry::Vector3(0, 0, 1)};
    };
    e.rotationAboutAxis = [](const geometry::Point3&, const geometry::Vector3&, double angle) {
        return rotationZ(angle);
    };
    // Settles only once the cylinder is turned by the second angle.
    e.freeform = [](auto, std::span<const SolidUnionOperand> ops, auto, auto, auto, auto) {
        if (ops[1].placement == rotationZ(1.13)) return keptFirstOperand(ops);
        return failedSolidUnion("union_x", "");
    };
    bool restored = false;
    e.turnSeams = [&](const SolidUnionOperand& operand, double, std::uint64_t, BrepValidationPolicy) {
        return std::optional<TurnedOperand>(TurnedOperand{operand, [&](SolidUnionResult&) { restored = true; }});
    };
    const BooleanEnginesScope engines(e);
    EXPECT_EQ(evaluateSolidBoolean(intersect, operands, 5, {}, {}, {}, atRevision(21)).code, "union_ready");
    EXPECT_FALSE(restored);

    // Without an axis the seam-turned evaluation settles and maps its provenance back.
    BooleanEngines turned = e;
    turned.operandSymmetryAxis = nullptr;
    int seen = 0;
    turned.freeform = [&](auto, std::span<const SolidUnionOperand> ops, auto, auto, auto, auto) {
        return ++seen == 3 ? keptFirstOperand(ops) : failedSolidUnion("union_x", "");
    };
    const BooleanEnginesScope turning(turned);
    EXPECT_EQ(evaluateSolidBoolean(intersect, operands, 5, {}, {}, {}, atRevision(21)).code, "union_ready");
    EXPECT_TRUE(restored);
}

TEST(BooleanEngineChoice, FallbacksRepeatTheAttemptsInAChangedMode) {
    // An oblique cut of a cylinder: its elliptical edge on a plane has no
    // p-curve there, so a failure is evaluated once more in the second run.
    const auto oblique = validation_testing::publish(validation_testing::obliqueCylinderStorage(1.0, 2.0, 0.3));
    const std::vector<SolidUnionOperand> elliptical{
        operandsOf({box(0, 0, 0, 2, 2, 2)})[0],
        {{1, 9}, oblique, oblique->storage.bodies[0].id, geometry::Transform3::identity()}};
    std::vector<std::pair<bool, bool>> modes;
    std::string code = "union_x";
    BooleanEngines e;
    e.freeform = [&](auto, auto, auto, auto, auto, auto) {
        modes.emplace_back(kernelContext().ellipticalSecondRun, kernelContext().junctionRetry);
        return failedSolidUnion(code, "");
    };
    const BooleanEnginesScope engines(e);
    (void)evaluateSolidBoolean(intersect, elliptical, 5, {}, {}, {}, atRevision(18));
    EXPECT_EQ(modes, (std::vector<std::pair<bool, bool>>{{false, false}, {true, false}}));

    // An unresolved junction repeats the attempts once, only when the
    // caller's revision is 21 or later.
    code = "union_junction_unresolved";
    const std::vector<SolidUnionOperand> curved = curvedOperands();
    for (const std::uint32_t callerRevision : {20u, 21u}) {
        SCOPED_TRACE(callerRevision);
        modes.clear();
        const GeometryRevisionScope caller(callerRevision);
        const SolidUnionResult result = evaluateSolidBoolean(intersect, curved, 5, {}, {}, {}, atRevision(18));
        EXPECT_EQ(result.code, "union_junction_unresolved");
        const std::vector<std::pair<bool, bool>> expected =
            callerRevision >= 21 ? std::vector<std::pair<bool, bool>>{{false, false}, {false, true}}
                                 : std::vector<std::pair<bool, bool>>{{false, false}};
        EXPECT_EQ(modes, expected);
    }
    EXPECT_FALSE(kernelContext().junctionRetry || kernelContext().ellipticalSecondRun);
}

TEST(BooleanEngineChoice, NearContactsAreSnappedFromRevision4) {
    const std::vector<SolidUnionOperand> operands = operandsOf({box(0, 0, 0, 1, 1, 1), box(3, 0, 0, 4, 1, 1)});
    BooleanEngines e;
    e.snapNearPlanarContacts = [](std::span<const SolidUnionOperand> given, const BrepValidationPolicy&) {
        EXPECT_EQ(given.size(), 2u);
        return std::vector<OperandTranslation>{{1, geometry::Vector3(-2.5, 0, 0)}};
    };
    const BooleanEnginesScope engines(e);
    // The translation applies after the operand's placement: the second box
    // comes to overlap the first by half.
    const SolidUnionResult snapped = evaluateSolidBoolean(unite, operands, 5, {}, {}, {}, atRevision(4));
    ASSERT_NE(snapped.brep, nullptr);
    EXPECT_NEAR(planarBrepVolume(*snapped.brep), 1.5, 1e-12);
    const SolidUnionResult before = evaluateSolidBoolean(unite, operands, 5, {}, {}, {}, atRevision(3));
    ASSERT_NE(before.brep, nullptr);
    EXPECT_NEAR(planarBrepVolume(*before.brep), 2.0, 1e-12);
}

TEST(BooleanEngineChoice, PlanarContactFirstAndATouchingToolThatRemovesNothing) {
    const std::vector<SolidUnionOperand> operands = curvedOperands();
    Calls calls;
    bool pocketSettles = true;
    BooleanEngines e;
    e.planarContactRimApplies = [&](auto, auto, auto, auto, auto) {
        calls.push_back("rim test " + std::to_string(kernelContext().revision));
        return true;
    };
    e.planarContactPocket = [&](std::span<const SolidUnionOperand> ops, auto, auto, auto, auto) {
        calls.push_back("pocket");
        return pocketSettles ? keptFirstOperand(ops) : failedSolidUnion("union_contact_unresolved", "");
    };
    e.planarContactUnion = [&](std::span<const SolidUnionOperand> ops, auto, auto, auto, auto, bool first) {
        calls.push_back(first ? "contact union first" : "contact union");
        return keptFirstOperand(ops);
    };
    const BooleanEnginesScope engines(e);
    const SolidUnionResult pocketed = evaluateSolidBoolean(subtract, operands, 5, {}, {}, {}, atRevision(15));
    EXPECT_EQ(pocketed.code, "union_ready");
    EXPECT_EQ(calls, (Calls{"rim test 15", "pocket"}));

    // The pocket finds no contact but the union does: the tool only touches.
    pocketSettles = false;
    calls.clear();
    const SolidUnionResult touching = evaluateSolidBoolean(subtract, operands, 5, {}, {}, {}, atRevision(15));
    EXPECT_EQ(touching.code, "boolean_no_material_removed");
    EXPECT_EQ(touching.message,
              "The tool only touches a face of the base and removes no material; reverse it to cut into the body");
    // From revision 16 the planar contact engines are not tried first.
    calls.clear();
    (void)evaluateSolidBoolean(subtract, operands, 5, {}, {}, {}, atRevision(16));
    EXPECT_TRUE(calls.empty() || calls.front() != "rim test 16");
}

TEST(BooleanEngineChoice, OneBudgetServesEveryAttemptAndNestedBooleans) {
    const std::vector<SolidUnionOperand> operands = curvedOperands();
    std::vector<std::uint64_t> totals;
    bool nestedSawOuter = false;
    BooleanEngines e;
    e.freeform = [&](auto, std::span<const SolidUnionOperand> ops, auto, auto, SolidUnionLimits limits, auto) {
        SharedBooleanBudget* outer = kernelContext().sharedBudget;
        totals.push_back(outer != nullptr ? outer->total : 0);
        if (outer != nullptr) {
            // A Boolean evaluated inside this one charges the same budget.
            BooleanEngines inner;
            inner.freeform = [&](auto, auto, auto, auto, auto, auto) {
                nestedSawOuter = kernelContext().sharedBudget == outer;
                return failedSolidUnion("union_x", "");
            };
            const BooleanEnginesScope nested(inner);
            (void)evaluateSolidBoolean(intersect, ops, 6, {}, limits, {}, atRevision(24));
            outer->charge(outer->total + 1);
        }
        return failedSolidUnion("union_x", "");
    };
    const BooleanEnginesScope engines(e);
    const SolidUnionResult result = evaluateSolidBoolean(intersect, operands, 5, {}, {}, {}, atRevision(24));
    EXPECT_EQ(result.code, "union_budget");
    EXPECT_EQ(result.message, "Solid Boolean work budget exceeded across its attempts");
    ASSERT_FALSE(totals.empty());
    // Two operands, 6 + 3 faces: the factor is 1; from revision 21 the faces are counted.
    EXPECT_EQ(totals.front(), 4000000u);
    EXPECT_TRUE(nestedSawOuter);
    EXPECT_EQ(kernelContext().sharedBudget, nullptr);

    // More operands scale the budget.
    std::vector<SolidUnionOperand> many;
    for (int i = 0; i < 5; ++i) many.push_back(operandsOf({box(i * 3.0, 0, 0, i * 3.0 + 1, 1, 1)})[0]);
    for (std::size_t i = 0; i < many.size(); ++i) many[i].identity = {1, i + 1};
    many.push_back(operands[1]);
    totals.clear();
    (void)evaluateSolidBoolean(intersect, many, 5, {}, {}, {}, atRevision(24));
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(totals.front(), 5u * 4000000u);
    totals.clear();
    (void)evaluateSolidBoolean(intersect, many, 5, {}, {}, {}, atRevision(18));
    EXPECT_EQ(totals.front(), 0u) << "no shared budget before revision 19";
}

}  // namespace
}  // namespace morvi::topology
