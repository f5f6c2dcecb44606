#include "topology/boolean/surface_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/boolean/freeform/sheet/sheet_fixtures.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_passes.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {
namespace {

constexpr std::uint64_t kCutNamespace = 900;

// The block [0, 2]^3, volume 8.
SolidUnionOperand cutBlock() { return blockOperand(1, 0, 0, 0, 2, 2, 2); }

// The plane z = height over [x0, x0 + size] x [y0, y0 + size], normal up.
SolidUnionOperand planeTool(const SplineSheetLayout& layout) {
    const SquareSheet sheet = makeSquareSheet(70, layout.size);
    return freeformOperand(sheet.brep, sheet.body, 2, translation(layout.x0, layout.y0, layout.z));
}

SurfaceOperationResult splitBlock(const SolidUnionOperand& tool, SheetKeep keep, bool pinned = false,
                                  bool finish = false) {
    return splitBodyBySurface(cutBlock(), tool, keep, kCutNamespace, {}, {}, pinned, finish);
}

double totalVolume(const SurfaceOperationResult& result) {
    const std::vector<double> volumes = bodyVolumes(*result.brep);
    return std::accumulate(volumes.begin(), volumes.end(), 0.0);
}

// Every face of the result has one origin, on the target or on the tool.
void expectSoundSplit(const SurfaceOperationResult& result, std::size_t bodies) {
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    EXPECT_EQ(result.code, "split_ready");
    EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
    EXPECT_EQ(result.brep->storage.bodies.size(), bodies);
    for (const Body& body : result.brep->storage.bodies) EXPECT_TRUE(body.solid);
    ASSERT_EQ(result.faceOrigins.size(), result.brep->storage.faces.size());
    for (const ResultFaceSource& origin : result.faceOrigins) {
        EXPECT_NE(result.brep->findFace(origin.resultFace), nullptr);
        EXPECT_TRUE(origin.operand == (IdentityWords{1, 1}) || origin.operand == (IdentityWords{1, 2}));
    }
}

// A plane z = 1 and a spline sheet bulging up to z = 1.125 split the block
// [0, 2]^3. Exact volume under the sheet: the integral of z over the block's
// square, 4 z + 64 rise (11/96)^2 = 4 z + rise 121/144 (u and v run over
// [1/4, 3/4] there). Side A, above, is where the sheet's normal points.
struct SplitCase {
    const char* name;
    bool spline;
    SplineSheetLayout layout;
    // Relative.
    double exactness;
};

class BlockSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(BlockSplit, SidesAreValidSolidsWhoseVolumesAddUpToTheBlock) {
    const SplitCase& c = GetParam();
    const SolidUnionOperand tool = c.spline ? splineSheetOperand(2, c.layout) : planeTool(c.layout);
    const double below = 4.0 * c.layout.z + (c.spline ? c.layout.rise * 121.0 / 144.0 : 0.0);

    const SurfaceOperationResult both = splitBlock(tool, SheetKeep::both);
    const SurfaceOperationResult above = splitBlock(tool, SheetKeep::sideA);
    const SurfaceOperationResult under = splitBlock(tool, SheetKeep::sideB);
    expectSoundSplit(both, 2);
    expectSoundSplit(above, 1);
    expectSoundSplit(under, 1);
    if (!both.brep || !above.brep || !under.brep) return;

    const double a = totalVolume(above);
    const double b = totalVolume(under);
    EXPECT_NEAR(a + b, 8.0, 8.0 * 1e-9);
    EXPECT_NEAR(b, below, below * c.exactness);
    EXPECT_NEAR(a, 8.0 - below, (8.0 - below) * c.exactness);
    // Keeping both gives side A first, then side B.
    const std::vector<double> sides = bodyVolumes(*both.brep);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_NEAR(sides[0], a, 8.0 * 1e-9);
    EXPECT_NEAR(sides[1], b, 8.0 * 1e-9);

    const std::vector<double> reference = referenceSplitVolumes(c.spline, c.layout);
    if (reference.empty()) GTEST_SKIP() << "reference library not available";
    ASSERT_EQ(reference.size(), 2u);
    EXPECT_NEAR(std::min(a, b), reference[0], reference[0] * 1e-6);
    EXPECT_NEAR(std::max(a, b), reference[1], reference[1] * 1e-6);
}

INSTANTIATE_TEST_SUITE_P(SurfaceCut, BlockSplit,
                         ::testing::Values(SplitCase{"plane", false, {-1, -1, 4, 0.75, 0}, 1e-12},
                                           SplitCase{"spline", true, {-1, -1, 4, 1.0, 0.5}, 1e-9}),
                         [](const auto& info) { return std::string(info.param.name); });

// A finished split runs the edge tidying: where the plane meets the block's
// sides the fitted cut edges become exact lines, and the pieces of the
// spline's cut edges are joined into one edge per side; the volumes stay.
TEST(SurfaceCut, FinishedSplitHasTidyCutEdgesAndTheSameVolume) {
    const SurfaceOperationResult plane = splitBlock(planeTool({-1, -1, 4, 0.75, 0}), SheetKeep::sideB, true, true);
    expectSoundSplit(plane, 1);
    if (plane.brep) {
        EXPECT_NEAR(totalVolume(plane), 3.0, 3.0 * 1e-12);
        EXPECT_EQ(plane.brep->storage.edges.size(), 12u);
        for (const Edge& edge : plane.brep->storage.edges)
            EXPECT_EQ(plane.brep->findCurve(edge.curve)->kind(), geometry::CurveKind::straightLine);
    }
    // The pinned form evaluates the same under any revision of the caller.
    for (const std::uint32_t revision : {0u, 5u, geometry::kNewestGeometryRevision}) {
        const GeometryRevisionScope caller(revision);
        const SurfaceOperationResult again = splitBlock(planeTool({-1, -1, 4, 0.75, 0}), SheetKeep::sideB, true, true);
        ASSERT_NE(again.brep, nullptr) << again.code << ": " << again.message;
        if (plane.brep) {
            EXPECT_EQ(again.brep->storage.faces.size(), plane.brep->storage.faces.size());
            EXPECT_EQ(again.faceOrigins, plane.faceOrigins);
        }
        EXPECT_EQ(geometry::activeGeometryRevision(), revision);
    }
    const SplineSheetLayout layout{-1, -1, 4, 1, 0.5};
    const SurfaceOperationResult spline = splitBlock(splineSheetOperand(2, layout), SheetKeep::sideB, true, true);
    expectSoundSplit(spline, 1);
    if (spline.brep) {
        const double below = 4.0 + layout.rise * 121.0 / 144.0;
        EXPECT_NEAR(totalVolume(spline), below, below * 1e-9);
        EXPECT_EQ(spline.brep->storage.edges.size(), 12u);
    }
}

// A curved target: the quarter ring of radii 2 and 3, height 4, whose round
// faces are rational splines, split at z = 1.5 by a plane and keeping both
// sides: exact volumes (pi / 4) (9 - 4) h for each height h.
TEST(SurfaceCut, CurvedTargetSplitsIntoExactParts) {
    const SectorSolid ring = makeSector(30, ringShape());
    const SolidUnionOperand body = freeformOperand(ring.brep, ring.body, 1);
    const SurfaceOperationResult result =
        splitBodyBySurface(body, planeTool({-1, -1, 5, 1.5, 0}), SheetKeep::both, kCutNamespace, {}, {}, false, false);
    expectSoundSplit(result, 2);
    if (!result.brep) return;
    const std::vector<double> sides = bodyVolumes(*result.brep);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_NEAR(sides[0], pi / 4 * 5 * 2.5, 1e-9 * sides[0]);
    EXPECT_NEAR(sides[1], pi / 4 * 5 * 1.5, 1e-9 * sides[1]);
}

// Parts of the target no cut reaches keep their side instead of being
// dropped: a void below the plane stays a void of the lower side, and a void
// the plane crosses leaves a hole in both caps (cap pieces inside the void
// are no material). Block [0, 2]^3 cut at z = 1.
TEST(SurfaceCut, VoidsOfTheTargetStayVoidsOfTheirSide) {
    struct CavityCase {
        const char* name;
        BlockCorners cavity;
        double sideA;
        double sideB;
    };
    const CavityCase cases[] = {
        {"void below the cut", {0.5, 0.5, 0.25, 1.5, 1.5, 0.75}, 4, 3.5},
        {"void across the cut", {0.5, 0.5, 0.5, 1.5, 1.5, 1.5}, 3.5, 3.5},
    };
    for (const CavityCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SolidUnionOperand body = blocksOperand(1, {{0, 0, 0, 2, 2, 2}, c.cavity}, true);
        for (const auto& [keep, volume] :
             {std::pair{SheetKeep::sideA, c.sideA}, std::pair{SheetKeep::sideB, c.sideB}}) {
            const SurfaceOperationResult result =
                splitBodyBySurface(body, planeTool({-1, -1, 4, 1, 0}), keep, kCutNamespace, {}, {}, false, false);
            expectSoundSplit(result, 1);
            if (result.brep) {
                EXPECT_NEAR(totalVolume(result), volume, volume * 1e-12);
            }
        }
    }
}

// A solid body of two lumps is no valid solid in this kernel: the split
// refuses it as an operand rather than claiming the surface divides nothing.
TEST(SurfaceCut, TwoLumpSolidBodyIsRefusedAsAnOperand) {
    const SolidUnionOperand body = blocksOperand(1, {{0, 0, 0, 2, 2, 2}, {3, 0, 0, 5, 2, 2}}, false);
    const SurfaceOperationResult result =
        splitBodyBySurface(body, planeTool({-1, -1, 7, 1, 0}), SheetKeep::both, kCutNamespace, {}, {}, false, false);
    EXPECT_EQ(result.brep, nullptr);
    EXPECT_EQ(result.code, "union_operand");
}

// A surface body of two squares trimmed by the plane x = 0.5, which reaches
// only the first square: the second, at x >= 3, is kept whole on side A.
TEST(SurfaceCut, TrimKeepsAPieceTheToolDoesNotReachOnItsSide) {
    const SolidUnionOperand body = squaresOperand(1, {{0, 0, 2}, {3, 0, 1}});
    const SquareSheet wall = makeSquareSheet(81, 4);
    const geometry::Transform3 upright =
        geometry::Transform3::fromMatrix({0, 0, 1, 0.5, 1, 0, 0, -1, 0, 1, 0, -1, 0, 0, 0, 1});
    const SolidUnionOperand tool = freeformOperand(wall.brep, wall.body, 2, upright);
    for (const auto& [keep, area] : {std::pair{SheetKeep::sideA, 4.0}, std::pair{SheetKeep::sideB, 1.0}}) {
        const SurfaceOperationResult result = trimSurfaceBySurface(body, tool, keep, kCutNamespace, {}, {}, false);
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
        EXPECT_NEAR(surfaceArea(*result.brep), area, area * 1e-12);
    }
}

// A surface body trimmed by a vertical plane x = 0.5 (normal +x): side A
// keeps x > 0.5 of the square [0, 2]^2, side B the rest.
TEST(SurfaceCut, TrimKeepsOneSideOfASurface) {
    const SquareSheet target = makeSquareSheet(80, 2);
    const SquareSheet wall = makeSquareSheet(81, 4);
    // The wall turned upright onto x = 0.5: (s, t, 0) -> (0.5, s - 1, t - 1),
    // its normal to +x.
    const geometry::Transform3 upright =
        geometry::Transform3::fromMatrix({0, 0, 1, 0.5, 1, 0, 0, -1, 0, 1, 0, -1, 0, 0, 0, 1});
    const SolidUnionOperand body = freeformOperand(target.brep, target.body, 1);
    const SolidUnionOperand tool = freeformOperand(wall.brep, wall.body, 2, upright);
    for (const auto& [keep, area] : {std::pair{SheetKeep::sideA, 3.0}, std::pair{SheetKeep::sideB, 1.0}}) {
        const SurfaceOperationResult result = trimSurfaceBySurface(body, tool, keep, kCutNamespace, {}, {}, false);
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_EQ(result.code, "trim_ready");
        EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
        ASSERT_EQ(result.brep->storage.bodies.size(), 1u);
        EXPECT_FALSE(result.brep->storage.bodies[0].solid);
        EXPECT_NEAR(surfaceArea(*result.brep), area, area * 1e-12);
        for (const ResultFaceSource& origin : result.faceOrigins) EXPECT_EQ(origin.operand, (IdentityWords{1, 1}));
    }
    // Both sides, or a keep value that names no side, is no trim.
    for (const SheetKeep keep : {SheetKeep::both, static_cast<SheetKeep>(7)}) {
        const SurfaceOperationResult refused = trimSurfaceBySurface(body, tool, keep, kCutNamespace, {}, {}, false);
        EXPECT_EQ(refused.brep, nullptr);
        EXPECT_EQ(refused.code, "trim_keep_invalid");
        EXPECT_EQ(refused.message, "keep Side A or Side B");
    }
}

// A plane above the block divides nothing; one on its top face is a contact
// the split does not take; one that ends inside it leaves an open cut,
// which the pinned form asks the user to extend.
TEST(SurfaceCut, SurfaceThatDoesNotCutThroughTheBodyDividesNothing) {
    struct MissCase {
        SplineSheetLayout plane;
        bool pinned;
        const char* code;
        const char* message;
    };
    const MissCase cases[] = {
        {{-1, -1, 4, 5, 0}, false, "split_no_division", "the surface does not divide the body"},
        {{-1, -1, 4, 5, 0}, true, "split_no_division", "the surface does not divide the body"},
        {{-1, -1, 4, 2, 0},
         true,
         "sheet_contact_unsupported",
         "the tool lies on a face of the target; move it off the face"},
        {{-1, -1, 2, 1, 0}, false, "face_arrangement_open", "Unconnected cut endpoint"},
        {{-1, -1, 2, 1, 0},
         true,
         "sheet_open_cut",
         "the tool ends inside the body; extend it across (Unconnected cut endpoint)"},
    };
    for (const MissCase& c : cases) {
        const SurfaceOperationResult result = splitBlock(planeTool(c.plane), SheetKeep::both, c.pinned, c.pinned);
        EXPECT_EQ(result.brep, nullptr);
        EXPECT_TRUE(result.faceOrigins.empty());
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
    }
}

TEST(SurfaceCut, OperandKindsAreCheckedBeforeAnyEngineWork) {
    const SquareSheet sheet = makeSquareSheet(80, 2);
    const SolidUnionOperand surface = freeformOperand(sheet.brep, sheet.body, 1);
    const SolidUnionOperand solid = cutBlock();
    SolidUnionOperand missing = solid;
    missing.brep = nullptr;
    SolidUnionOperand wrongBody = surface;
    wrongBody.body = BodyId(1, 999);
    struct KindCase {
        bool split;
        SolidUnionOperand body;
        SolidUnionOperand tool;
        const char* code;
        const char* message;
    };
    const KindCase cases[] = {
        {true, solid, solid, "not_a_surface", "the tool must be a surface body"},
        {true, solid, missing, "not_a_surface", "the tool must be a surface body"},
        {true, solid, wrongBody, "not_a_surface", "the tool must be a surface body"},
        {true, surface, surface, "not_a_solid", "Split divides solid bodies"},
        {true, missing, surface, "not_a_solid", "Split divides solid bodies"},
        {false, solid, surface, "not_a_surface", "Trim cuts a surface body"},
    };
    for (const KindCase& c : cases) {
        const SurfaceOperationResult result =
            cutBySurface(c.split, c.body, c.tool, SheetKeep::sideA, kCutNamespace, {}, {}, false, false);
        EXPECT_EQ(result.brep, nullptr);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
    }
    // A zero result namespace fails the engine's construction.
    const SurfaceOperationResult zero = splitBodyBySurface(solid, surface, SheetKeep::both, 0, {}, {}, false, false);
    EXPECT_EQ(zero.code, "sheet_invalid");
}

// The engine's failures become results; the pinned form words the
// coincidence and open-cut failures for the user and leaves the caller's
// revision as it was.
TEST(SurfaceCut, EngineFailuresBecomeResultsAndThePinnedFormExplainsThem) {
    struct FailureCase {
        const char* thrown;
        bool cancel;
        bool pinned;
        const char* code;
        const char* message;
    };
    const FailureCase cases[] = {
        {"union_intersection_cover", false, false, "union_intersection_cover", "cover failed"},
        {"union_intersection_cover", false, true, "sheet_coincidence_unsupported",
         "the tool meets the body exactly at a corner or along an edge, where the cut cannot be resolved; move the "
         "tool off them (union_intersection_cover: cover failed)"},
        {"face_arrangement_open", false, true, "sheet_open_cut",
         "the tool ends inside the body; extend it across (cover failed)"},
        {"union_shared_edge", false, true, "union_shared_edge", "cover failed"},
        // A step that saw the cancellation is reported as cancelled, whatever
        // code it chose.
        {"union_intersection_cover", true, false, "union_cancelled", "cover failed"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.code);
        freeform_detail::FreeformPasses passes = freeform_detail::builtInFreeformPasses();
        passes.run = [&c](freeform_detail::Engine& engine) {
            if (c.cancel) engine.cancelled.store(true);
            throw freeform_detail::Failure(c.thrown, "cover failed");
        };
        const freeform_detail::FreeformPassesScope scope(passes);
        const GeometryRevisionScope callerRevision(7);
        const SurfaceOperationResult result = splitBlock(planeTool({-1, -1, 4, 1, 0}), SheetKeep::both, c.pinned);
        EXPECT_EQ(result.brep, nullptr);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(geometry::activeGeometryRevision(), 7u);
    }
}

}  // namespace
}  // namespace morvi::topology::testing
