#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/kernel/kernel_context.h"
#include "geometry/pcurves/parametric_curve.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/kernel_stages.h"
#include "topology/validation/shell_volumes.h"

namespace morvi::topology {
namespace {

using namespace validation_testing;
using std::numbers::pi;

double firstShellVolume(const BrepStorage& storage) {
    const auto brep = publish(storage);
    return shellSignedVolume(*brep, brep->storage.shells.front());
}

BrepValidationReport stageSeven(const BrepStorage& storage, double tolerance = 1e-5) {
    BrepValidationReport report;
    report.tolerance = tolerance;
    const bool passed = checkShellVolumes(*publish(storage), report);
    EXPECT_EQ(passed, report.diagnostics.empty());
    for (const BrepDiagnostic& d : report.diagnostics) EXPECT_EQ(d.stage, 7);
    return report;
}

using validation_testing::detailsOf;

TEST(ValidationVolumes, FacesCountAsTheirBoundsCutThemNotAsTheirSurfacesReach) {
    struct Case {
        const char* name;
        BrepStorage storage;
        double exact;
    };
    const std::vector<Case> cases{
        // A closed form over the surface's height domain would give
        // pi r^2 (h + |slope| r) here.
        {"obliquely cut cylinder", obliqueCylinderStorage(2, 3, 0.5), 12 * pi},
        {"obliquely cut the other way", obliqueCylinderStorage(1, 2, -1.5), 2 * pi},
        // ...and only the first band's height here.
        {"two bands on one cylinder", stackedCylinderStorage(1, 0.5, 2.5), 3 * pi},
        {"band on a taller surface", closedCylinderStorage(2, 3, true, 10.0), 12 * pi},
        {"band on a taller surface, no p-curves", closedCylinderStorage(2, 3, false, 10.0), 12 * pi},
        {"raised B-spline top", splineTopBoxStorage(2, 3, 4, 1.5), 24 + 6 * 1.5 / 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(firstShellVolume(c.storage), c.exact, 1e-9 * c.exact);
    }
}

TEST(ValidationVolumes, SolidWithAVoidKeepsItsPositiveVolume) {
    const BrepStorage holed = cylinderWithVoidStorage(2, 3, 1, 1, 1);
    const BrepValidationReport report = stageSeven(holed);
    EXPECT_TRUE(report.diagnostics.empty()) << (report.diagnostics.empty() ? "" : report.diagnostics[0].detail);
    ASSERT_EQ(report.bodyVolumes.size(), 1u);
    EXPECT_NEAR(report.bodyVolumes[0].volume, 12 * pi - pi, 1e-9);
    const auto brep = publish(holed);
    EXPECT_NEAR(shellSignedVolume(*brep, brep->storage.shells[1]), -pi, 1e-9);

    // Whole validation agrees.
    const ScopedBrepValidationStages stages(kernelValidationStageTable);
    EXPECT_TRUE(runBrepValidationStages(*brep, BrepValidationPolicy{}, nullptr).valid);
}

TEST(ValidationVolumes, ShellSignsAndBodyTotalsAreJudgedAgainstTheCubedTolerance) {
    // With t = 1 the threshold is 1 cubic millimetre.
    EXPECT_EQ(detailsOf(stageSeven(boxStorage(1, 1, 0.5), 1.0)),
              (std::vector<std::string>{"Outer shell must have positive outward volume",
                                        "Solid has zero enclosed volume within tolerance"}));
    EXPECT_TRUE(stageSeven(boxStorage(1, 1, 1.5), 1.0).diagnostics.empty());

    BrepStorage inward = boxStorage();
    inward.shells[0].outward = false;
    const BrepValidationReport report = stageSeven(inward);
    EXPECT_EQ(detailsOf(report), (std::vector<std::string>{"Outer shell must have positive outward volume",
                                                           "Solid has negative enclosed volume"}));
    ASSERT_EQ(report.bodyVolumes.size(), 1u);
    EXPECT_NEAR(report.bodyVolumes[0].volume, -24.0, 1e-12);
    EXPECT_EQ(report.diagnostics[0].primary, makeEntityRef(BrepEntityKind::shell, inward.shells[0].id));
    EXPECT_EQ(report.diagnostics[0].secondary, makeEntityRef(BrepEntityKind::body, inward.bodies[0].id));
    EXPECT_EQ(report.diagnostics[1].primary, makeEntityRef(BrepEntityKind::body, inward.bodies[0].id));
}

TEST(ValidationVolumes, VoidMustStayStrictlyInsideTheOuterPlanes) {
    EXPECT_TRUE(stageSeven(boxWithVoidStorage(2e-5, false)).diagnostics.empty());
    const BrepStorage touching = boxWithVoidStorage(5e-6, false);
    const BrepValidationReport report = stageSeven(touching);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].code, static_cast<std::uint16_t>(BrepDiagnosticCode::voidOutsideOuter));
    EXPECT_EQ(report.diagnostics[0].primary, makeEntityRef(BrepEntityKind::shell, touching.shells[1].id));
    EXPECT_EQ(report.diagnostics[0].secondary, makeEntityRef(BrepEntityKind::shell, touching.shells[0].id));

    // Two outer shells: the role finding only, no void check.
    BrepStorage twoOuter = boxWithVoidStorage(0.0, false);
    twoOuter.shells[1].role = ShellRole::outer;
    twoOuter.shells[1].outward = true;
    EXPECT_EQ(detailsOf(stageSeven(twoOuter)),
              std::vector<std::string>{"A solid body must contain exactly one outer shell"});
}

TEST(ValidationVolumes, SheetsHaveNoVolumeRow) {
    BrepStorage sheet = boxStorage();
    sheet.bodies[0].solid = false;
    sheet.shells[0].outward = false;
    const BrepValidationReport report = stageSeven(sheet);
    EXPECT_TRUE(report.diagnostics.empty());
    EXPECT_TRUE(report.bodyVolumes.empty());
}

TEST(ValidationVolumes, BeforeRevisionSixteenFreeformShellsAreSummedAsFans) {
    // The fan over the raised top's four corners sees a flat lid.
    const KernelFlagScope beforeRefinement(&KernelContext::revisionFlag16c, false);
    EXPECT_NEAR(firstShellVolume(splineTopBoxStorage(2, 3, 4, 1.5)), 24.0, 1e-12);
    // Analytic shells are still integrated over their faces.
    EXPECT_NEAR(firstShellVolume(obliqueCylinderStorage(2, 3, 0.5)), 12 * pi, 1e-9 * 12 * pi);
}

TEST(ValidationVolumes, BoundPiecesFollowTheTraversal) {
    const BrepStorage s = closedCylinderStorage(2, 3, true);
    const auto brep = publish(s);
    bool ok = false;
    FaceBound reversed = brep->storage.faceBounds[0];
    const std::vector<BoundCurvePiece> forward = faceBoundCurvePieces(*brep, reversed, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(forward.size(), 4u);
    EXPECT_EQ(forward[0].start, 0.0);     // bottom rim along its parameter
    EXPECT_EQ(forward[2].start, 2 * pi);  // top rim against it
    reversed.orientation = false;
    const std::vector<BoundCurvePiece> backward = faceBoundCurvePieces(*brep, reversed, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(backward[0].curve, forward[3].curve);  // the seam coming down, walked up
    EXPECT_EQ(backward[0].start, forward[3].end);
    EXPECT_EQ(backward[0].end, forward[3].start);

    const PCurveGroups groups = groupPCurvesByEdgeAndSurface(*brep);
    const std::vector<BoundParameterPiece> pieces =
        faceBoundParameterPieces(*brep, brep->storage.faces[0], brep->storage.faceBounds[0], groups, ok);
    ASSERT_TRUE(ok);
    // The seam's first use takes its first p-curve (at 2 pi), the second its
    // second (at 0).
    EXPECT_EQ(pieces[1].pcurve->evaluate(0.0).point.u, 2 * pi);
    EXPECT_EQ(pieces[3].pcurve->evaluate(0.0).point.u, 0.0);
}

}  // namespace
}  // namespace morvi::topology
