// Booleans of curved solids whose boundaries are apart, through the solid
// Boolean entry: nested solids leave voids or drop shells, disjoint ones keep
// both; each result validated and measured by the flux of P / 3 against the
// exact volume. And the refusals that hand the Boolean to the general engine.

#include "topology/boolean/separated_shell/separated_shell_boolean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;
using geometry::Transform3;

constexpr double pi = std::numbers::pi;
constexpr const char* separatedMessage = "Validated native Boolean with provably separate boundaries";

double sphereVolume(double r) { return 4.0 / 3.0 * pi * r * r * r; }

SolidUnionResult evaluateCurved(SolidBooleanOperation operation, const std::vector<SolidUnionOperand>& operands,
                                SolidUnionLimits limits = {}, std::function<bool()> cancel = {}) {
    return evaluateSolidBoolean(operation, operands, 91, {}, limits, std::move(cancel),
                                newestSolidUnionCanonicalization());
}

// Validated, with `bodies` bodies and `shells` shells, enclosing `volume`.
void expectSeparatedResult(const SolidUnionResult& result, double volume, std::size_t bodies, std::size_t shells) {
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    EXPECT_EQ(result.message, separatedMessage);
    const BrepValidationReport report = validateBrep(*result.brep, {});
    EXPECT_TRUE(report.valid) << (report.diagnostics.empty() ? "" : report.diagnostics.front().detail);
    EXPECT_EQ(result.brep->storage.bodies.size(), bodies);
    EXPECT_EQ(result.brep->storage.shells.size(), shells);
    EXPECT_NEAR(fluxVolume(*result.brep), volume, 1e-6 * volume);
    EXPECT_TRUE(result.provenanceResolved);
    EXPECT_EQ(result.faceSources.size(), result.brep->storage.faces.size());
}

TEST(SeparatedShellBoolean, TheVolumeOracleMeasuresTheFixtures) {
    EXPECT_NEAR(fluxVolume(*makeSphereSolid(3, 1.5).brep), sphereVolume(1.5), 1e-12);
    EXPECT_NEAR(fluxVolume(*makeTorusSolid(3, 3, 1).brep), 2 * pi * pi * 3, 1e-11);
    EXPECT_NEAR(fluxVolume(*makeCylinderSolid(3, 2, 5).brep), pi * 4 * 5, 1e-11);
    EXPECT_NEAR(fluxVolume(*makeBlock(3, 0, 0, 0, 2, 3, 4).brep), 24, 1e-12);
}

TEST(SeparatedShellBoolean, ASphereInsideABoxLeavesAVoidOrIsKeptAlone) {
    const PlanarSolid box = makeBlock(21, -5, -5, -5, 5, 5, 5);
    const PlanarSolid sphere = makeSphereSolid(22, 2);
    const std::vector<SolidUnionOperand> operands{operandOf(box, 1), operandOf(sphere, 2, translation(1, -0.5, 0.25))};

    const SolidUnionResult cut = evaluateCurved(SolidBooleanOperation::subtract, operands);
    expectSeparatedResult(cut, 1000 - sphereVolume(2), 1, 2);
    ASSERT_NE(cut.brep, nullptr);
    std::size_t voids = 0;
    for (const Shell& shell : cut.brep->storage.shells) voids += shell.role == ShellRole::inner;
    EXPECT_EQ(voids, 1u);

    expectSeparatedResult(evaluateCurved(SolidBooleanOperation::intersect, operands), sphereVolume(2), 1, 1);
    expectSeparatedResult(evaluateCurved(SolidBooleanOperation::unite, operands), 1000, 1, 1);
}

TEST(SeparatedShellBoolean, ACylinderInsideABoxCutsAValidVoidWhereverItsSeamPoints) {
    const PlanarSolid box = makeBlock(31, -10, -10, -10, 10, 10, 10);
    const PlanarSolid cylinder = makeCylinderSolid(32, 2, 6);
    const double expected = 8000 - pi * 4 * 6;
    const Transform3 placements[] = {
        translation(0, 0, -3),
        rotationZ(1.0) * translation(1, 0, -3),
        rotationZ(pi) * translation(0, 0, -3),
        rotationX(pi / 2) * rotationZ(-2.5) * translation(0, 1, -3),
        rotationX(pi) * translation(0.5, 0.5, -3),
        rotationZ(0.3) * rotationX(0.7) * rotationZ(4.0) * translation(0, 0, -3),
    };
    for (const Transform3& placement : placements) {
        SCOPED_TRACE(::testing::PrintToString(placement.entries()));
        const std::vector<SolidUnionOperand> operands{operandOf(box, 1), operandOf(cylinder, 2, placement)};
        // The exact prismatic engine takes the cylinders parallel to the
        // box's edges first; the separated-shell engine takes every one.
        const SolidUnionResult entry = evaluateCurved(SolidBooleanOperation::subtract, operands);
        ASSERT_NE(entry.brep, nullptr) << entry.code << ": " << entry.message;
        EXPECT_TRUE(validateBrep(*entry.brep, {}).valid);
        EXPECT_NEAR(fluxVolume(*entry.brep), expected, 1e-6 * expected);
        const GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
        expectSeparatedResult(separatedShellBoolean(SolidBooleanOperation::subtract, operands, 91, {}, {}, {}),
                              expected, 1, 2);
    }
}

TEST(SeparatedShellBoolean, DisjointCurvedSolidsKeepBothShells) {
    const PlanarSolid sphere = makeSphereSolid(41, 1);
    const PlanarSolid torus = makeTorusSolid(42, 3, 0.5);
    const PlanarSolid cylinder = makeCylinderSolid(43, 1, 2);
    const double torusVolume = 2 * pi * pi * 3 * 0.25;
    // A sphere in the torus's hole would be apart too, but closer than the
    // proof's box resolution (a quarter of each parameter range) can tell.
    const std::vector<SolidUnionOperand> operands{operandOf(torus, 7), operandOf(sphere, 3, translation(0, 6, 0)),
                                                  operandOf(cylinder, 5, translation(6, 0, -1))};
    expectSeparatedResult(evaluateCurved(SolidBooleanOperation::unite, operands),
                          sphereVolume(1) + torusVolume + 2 * pi, 3, 3);
    expectSeparatedResult(evaluateCurved(SolidBooleanOperation::subtract, operands), torusVolume, 1, 1);
    EXPECT_EQ(evaluateCurved(SolidBooleanOperation::intersect, operands).code, "boolean_empty");
}

TEST(SeparatedShellBoolean, ABaseInsideItsToolLeavesNothing) {
    const std::vector<SolidUnionOperand> operands{operandOf(makeSphereSolid(51, 1), 1),
                                                  operandOf(makeBlock(52, -2, -2, -2, 2, 2, 2), 2)};
    const SolidUnionResult result = evaluateCurved(SolidBooleanOperation::subtract, operands);
    EXPECT_EQ(result.brep, nullptr);
    EXPECT_TRUE(result.definitive);
    EXPECT_EQ(result.code, "boolean_empty");
    EXPECT_EQ(result.message, "Native Boolean result is empty");
}

// The engine called directly, as the single evaluation does.
SolidUnionResult separatedDirect(SolidBooleanOperation operation, const std::vector<SolidUnionOperand>& operands,
                                 SolidUnionLimits limits = {}, std::function<bool()> cancel = {},
                                 std::uint64_t idNamespace = 91) {
    return separatedShellBoolean(operation, operands, idNamespace, {}, limits, std::move(cancel));
}

TEST(SeparatedShellBoolean, RefusalsNameTheirReason) {
    const PlanarSolid box = makeBlock(61, -5, -5, -5, 5, 5, 5);
    const PlanarSolid sphere = makeSphereSolid(62, 2);
    const std::vector<SolidUnionOperand> nested{operandOf(box, 1), operandOf(sphere, 2)};
    const std::vector<SolidUnionOperand> touching{operandOf(box, 1), operandOf(sphere, 2, translation(3, 0, 0))};
    const std::vector<SolidUnionOperand> repeated{operandOf(box, 1), operandOf(sphere, 1)};
    SolidUnionLimits noWork;
    noWork.maxWork = 0;
    SolidUnionLimits sevenFaces;
    sevenFaces.maxFaces = 6;
    const std::vector<SolidUnionOperand> twoBoxes{operandOf(box, 1), operandOf(makeBlock(63, 6, 0, 0, 7, 1, 1), 2)};

    struct Refusal {
        const char* name;
        SolidUnionResult result;
        const char* code;
        const char* message;
    };
    const Refusal refusals[] = {
        {"faces that touch", separatedDirect(SolidBooleanOperation::unite, touching), "union_arrangement_required",
         "These native faces may intersect or touch; complete split-face reconstruction is still required for this "
         "Combine"},
        {"a repeated identity", separatedDirect(SolidBooleanOperation::unite, repeated), "union_operand",
         "Missing or repeated native operand"},
        {"an unknown operation", separatedDirect(static_cast<SolidBooleanOperation>(3), nested), "boolean_operation",
         "Unknown Boolean operation"},
        {"namespace 0", separatedDirect(SolidBooleanOperation::unite, nested, {}, {}, 0), "union_operand",
         "Invalid native Boolean operands or result namespace"},
        {"no work", separatedDirect(SolidBooleanOperation::unite, nested, noWork), "union_budget",
         "Native Boolean work budget exceeded"},
        {"a cancel at once", separatedDirect(SolidBooleanOperation::unite, nested, {}, [] { return true; }),
         "union_cancelled", "Native Boolean cancelled"},
        {"a seventh face", separatedDirect(SolidBooleanOperation::unite, twoBoxes, sevenFaces), "union_budget",
         "Native Boolean face budget exceeded"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.result.brep, nullptr);
        EXPECT_FALSE(r.result.definitive);
        EXPECT_EQ(r.result.code, r.code);
        EXPECT_EQ(r.result.message, r.message);
    }
}

TEST(SeparatedShellBoolean, AnOperandOfTwoShellsIsLeftToTheGeneralEngine) {
    const PlanarSolid box = makeBlock(71, -5, -5, -5, 5, 5, 5);
    const std::vector<SolidUnionOperand> nested{operandOf(box, 1), operandOf(makeSphereSolid(72, 2), 2)};
    const SolidUnionResult hollow = separatedDirect(SolidBooleanOperation::subtract, nested);
    ASSERT_NE(hollow.brep, nullptr) << hollow.code;
    const std::vector<SolidUnionOperand> withHollow{
        {{1, 9}, hollow.brep, hollow.brep->storage.bodies.front().id, Transform3::identity()},
        operandOf(makeSphereSolid(73, 0.5), 2, translation(20, 0, 0))};
    const SolidUnionResult result = separatedDirect(SolidBooleanOperation::unite, withHollow);
    EXPECT_EQ(result.code, "union_shell_unsupported");
    EXPECT_EQ(result.message, "Native separated-boundary fallback currently requires one outer shell per operand");
}

// A budget that runs out gives "union_budget" wherever the run stops, except
// inside a face's trims, which report their own budget code; a cancel
// noticed by any service is reported as the cancel.
TEST(SeparatedShellBoolean, AnyStopInsideTheRunIsReportedAsTheStop) {
    const std::vector<SolidUnionOperand> nested{operandOf(makeBlock(81, -5, -5, -5, 5, 5, 5), 1),
                                                operandOf(makeSphereSolid(82, 2), 2)};
    const SolidUnionResult full = separatedDirect(SolidBooleanOperation::subtract, nested);
    ASSERT_NE(full.brep, nullptr);
    for (const std::uint64_t work : {1ull, 50ull, 500ull, 5000ull, 20000ull}) {
        SolidUnionLimits limits;
        limits.maxWork = work;
        const SolidUnionResult result = separatedDirect(SolidBooleanOperation::subtract, nested, limits);
        if (result.brep != nullptr) continue;
        EXPECT_TRUE(result.code == "union_budget" || result.code == "trim_budget") << work << ": " << result.code;
    }
    int calls = 0;
    const SolidUnionResult late =
        separatedDirect(SolidBooleanOperation::subtract, nested, {}, [&calls] { return ++calls > 40; });
    EXPECT_EQ(late.code, "union_cancelled") << late.message;
}

}  // namespace
}  // namespace morvi::topology
