#include <gtest/gtest.h>

#include <string>

#include "core/messages/catalogue.h"
#include "core/messages/message_lookup.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::topology {
namespace {

TEST(BrepValidationReportTest, NewValuesAndAddedFindingsKeepTheirOrder) {
    BrepValidationReport report;
    EXPECT_FALSE(report.valid);
    EXPECT_EQ(report.stage, 1);
    EXPECT_EQ(report.tolerance, 0.0);
    EXPECT_TRUE(report.edgeUses.empty() && report.bodyVolumes.empty() && report.diagnostics.empty());

    const BrepDiagnostic blank;
    EXPECT_EQ(blank.code, static_cast<std::uint16_t>(BrepDiagnosticCode::invalidIdentity));
    EXPECT_EQ(blank.primary.kind, BrepEntityKind::none);
    EXPECT_EQ(blank.primary.id, (std::pair<std::uint64_t, std::uint64_t>{0, 0}));

    const BrepEntityRef face = makeEntityRef(BrepEntityKind::face, FaceId(3, 4));
    const BrepEntityRef shell = makeEntityRef(BrepEntityKind::shell, ShellId(3, 9));
    report.addDiagnostic(6, 21, face, shell, "Shell has a boundary edge");
    report.addDiagnostic(6, 21, face, shell, "Shell has a boundary edge");
    report.addDiagnostic(2, 9, {}, {}, "Curve maximum endpoint does not agree with edge end vertex");
    ASSERT_EQ(report.diagnostics.size(), 3u) << "equal findings are both kept";
    EXPECT_EQ(report.diagnostics[0], report.diagnostics[1]);
    EXPECT_EQ(report.diagnostics[0].primary.id, (std::pair<std::uint64_t, std::uint64_t>{3, 4}));
    EXPECT_EQ(report.diagnostics[0].secondary.kind, BrepEntityKind::shell);
    EXPECT_EQ(report.diagnostics[2].stage, 2);
}

// The table beside the codes must agree with the message catalogue row by
// row: number, key, code text, and a template the findings instantiate.
TEST(BrepValidationReportTest, EveryCodeNamesItsCatalogueRow) {
    const char* names[] = {"invalidTolerance",
                           "limitExceeded",
                           "invalidIdentity",
                           "duplicateIdentity",
                           "missingReference",
                           "wrongEntityType",
                           "nonFiniteGeometry",
                           "invalidParameterDomain",
                           "degenerateGeometry",
                           "curveEndpointMismatch",
                           "duplicateEdgeUse",
                           "loopDiscontinuity",
                           "loopNotClosed",
                           "missingOuterBound",
                           "multipleOuterBounds",
                           "invalidFaceBound",
                           "boundOrientation",
                           "selfIntersectingBound",
                           "innerBoundOutsideOuter",
                           "nonManifoldEdge",
                           "disconnectedShell",
                           "openShell",
                           "inconsistentShellOrientation",
                           "invalidShellRole",
                           "voidOutsideOuter",
                           "zeroVolume",
                           "negativeVolume",
                           "surfaceContainment",
                           "inconsistentFaceGeometry",
                           "pCurveDisagreement"};
    for (std::uint16_t value = 0; value < brepDiagnosticCodeCount; ++value) {
        const auto code = static_cast<BrepDiagnosticCode>(value);
        SCOPED_TRACE(names[value]);
        const messages::CatalogueRecord* row = messages::findByNumber(brepDiagnosticCatalogueNumber(code));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->key, brepDiagnosticCatalogueKey(code));
        EXPECT_EQ(row->code, std::string("BrepDiagnosticCode::") + names[value]);
    }
    EXPECT_EQ(brepDiagnosticCatalogueNumber(BrepDiagnosticCode::nonFiniteGeometry), 5038);
    EXPECT_EQ(brepDiagnosticCatalogueNumber(static_cast<BrepDiagnosticCode>(30)), 0);
    EXPECT_TRUE(brepDiagnosticCatalogueKey(static_cast<BrepDiagnosticCode>(30)).empty());

    EXPECT_EQ(messages::findRecord("Shell face graph is disconnected", "kernel.brep_disconnected_shell")->number, 5020);
    EXPECT_EQ(messages::findRecord("Shell contains no faces", "kernel.brep_disconnected_shell")->number, 5020);
    EXPECT_EQ(messages::findRecord("Curve maximum endpoint does not agree with edge end vertex",
                                   "kernel.brep_curve_endpoint_mismatch")
                  ->number,
              5018);
}

}  // namespace
}  // namespace morvi::topology
