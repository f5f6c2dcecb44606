#include <gtest/gtest.h>

#include <numbers>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/validation/brep_validation_report.h"
#include "topology/validation/skeleton_checks.h"

namespace morvi::topology {
namespace {

using namespace validation_testing;
using geometry::Direction3;
using geometry::Point3;

constexpr auto code = [](BrepDiagnosticCode c) { return static_cast<std::uint16_t>(c); };

// One straight edge from (0,0,0) to (2,0,0) whose vertices sit where asked.
BrepStorage singleEdge(const Point3& start, const Point3& end, bool sameSense) {
    BrepStorage s;
    s.curves.emplace_back(
        geometry::StraightLineCurve(CurveId(21, 1), Point3(0, 0, 0), Direction3(1, 0, 0), {0.0, 2.0}));
    s.vertices.push_back(Vertex{VertexId(21, 2), start, {}});
    s.vertices.push_back(Vertex{VertexId(21, 3), end, {}});
    s.edges.push_back(Edge{EdgeId(21, 4), CurveId(21, 1), VertexId(21, 2), VertexId(21, 3), sameSense, {}});
    return s;
}

TEST(ValidationCurveEnds, EndsWithinTheToleranceAgreeAndFartherOnesDoNot) {
    struct Case {
        const char* name;
        Point3 start;
        Point3 end;
        bool sameSense;
        std::vector<std::string> details;
    };
    const std::vector<Case> cases{
        {"exact", Point3(0, 0, 0), Point3(2, 0, 0), true, {}},
        {"one tolerance off", Point3(0, 0.5, 0), Point3(2, 0, -0.5), true, {}},
        {"just beyond at the end",
         Point3(0, 0, 0),
         Point3(2, 0.5000001, 0),
         true,
         {"Curve maximum endpoint does not agree with edge end vertex"}},
        {"both ends beyond",
         Point3(0, 0.6, 0),
         Point3(2, 0.6, 0),
         true,
         {"Curve minimum endpoint does not agree with edge start vertex",
          "Curve maximum endpoint does not agree with edge end vertex"}},
        {"reversed sense, start at the upper end", Point3(2, 0, 0), Point3(0, 0, 0), false, {}},
        {"reversed sense read forward",
         Point3(0, 0, 0),
         Point3(2, 0, 0),
         false,
         {"Curve minimum endpoint does not agree with edge start vertex",
          "Curve maximum endpoint does not agree with edge end vertex"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrepValidationReport report;
        report.tolerance = 0.5;
        const bool passed = checkCurveVertexAgreement(*publish(singleEdge(c.start, c.end, c.sameSense)), report);
        EXPECT_EQ(passed, c.details.empty());
        ASSERT_EQ(report.diagnostics.size(), c.details.size());
        for (std::size_t i = 0; i < c.details.size(); ++i) {
            const BrepDiagnostic& d = report.diagnostics[i];
            EXPECT_EQ(d.detail, c.details[i]);
            EXPECT_EQ(d.stage, 2);
            EXPECT_EQ(d.code, code(BrepDiagnosticCode::curveEndpointMismatch));
            EXPECT_EQ(d.primary, (BrepEntityRef{BrepEntityKind::edge, {21, 4}}));
            const bool atStart = c.details[i].find("minimum") != std::string::npos;
            EXPECT_EQ(d.secondary, (BrepEntityRef{BrepEntityKind::vertex, {21, atStart ? 2u : 3u}}));
        }
    }
}

TEST(ValidationLoops, LoopsMustBeClosedChainsOfDistinctUses) {
    const BrepStorage box = boxStorage();
    const std::vector<EdgeUseId> square = box.loops[0].edgeUses;
    struct Case {
        const char* name;
        std::vector<EdgeUseId> uses;
        std::vector<std::pair<BrepDiagnosticCode, std::string>> findings;
    };
    const std::vector<Case> cases{
        {"square", square, {}},
        {"empty", {}, {{BrepDiagnosticCode::loopNotClosed, "A loop requires at least one edge use"}}},
        {"repeated use",
         {square[0], square[1], square[0]},
         {{BrepDiagnosticCode::duplicateEdgeUse, "Loop contains a duplicate edge use"},
          {BrepDiagnosticCode::loopDiscontinuity, "Adjacent edge uses are discontinuous"},
          {BrepDiagnosticCode::loopNotClosed, "Loop final edge use does not close to its first"}}},
        {"last use missing",
         {square[0], square[1], square[2]},
         {{BrepDiagnosticCode::loopNotClosed, "Loop final edge use does not close to its first"}}},
        {"one open use",
         {square[0]},
         {{BrepDiagnosticCode::loopNotClosed, "Loop final edge use does not close to its first"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrepStorage s = box;
        s.loops[0].edgeUses = c.uses;
        BrepValidationReport report;
        EXPECT_EQ(checkLoops(*publish(s), report), c.findings.empty());
        ASSERT_EQ(report.diagnostics.size(), c.findings.size());
        for (std::size_t i = 0; i < c.findings.size(); ++i) {
            EXPECT_EQ(report.diagnostics[i].code, code(c.findings[i].first));
            EXPECT_EQ(report.diagnostics[i].detail, c.findings[i].second);
            EXPECT_EQ(report.diagnostics[i].primary, makeEntityRef(BrepEntityKind::loop, s.loops[0].id));
        }
    }
    // The duplicate names the second occurrence; the closing gap names the
    // first use.
    BrepStorage s = box;
    s.loops[0].edgeUses = {square[0], square[1], square[2]};
    BrepValidationReport report;
    checkLoops(*publish(s), report);
    EXPECT_EQ(report.diagnostics[0].secondary, makeEntityRef(BrepEntityKind::edgeUse, square[0]));
}

TEST(ValidationLoops, FullCircleOnOneVertexIsAClosedLoopOfOneUse) {
    BrepValidationReport report;
    EXPECT_TRUE(checkLoops(*publish(closedCylinderStorage()), report));
    EXPECT_TRUE(report.diagnostics.empty());
}

TEST(ValidationEdgeUses, CubeGivesTwelveManifoldRowsInIdentityOrder) {
    const auto brep = publish(boxStorage(1, 1, 1));
    BrepValidationReport report;
    EXPECT_TRUE(checkEdgeUses(*brep, report));
    ASSERT_EQ(report.edgeUses.size(), 12u);
    for (std::size_t i = 0; i < report.edgeUses.size(); ++i) {
        EXPECT_EQ(report.edgeUses[i].uses, 2u);
        EXPECT_EQ(report.edgeUses[i].usage, 1u);
        EXPECT_EQ(report.edgeUses[i].shell, brep->storage.shells[0].id);
        if (i > 0) {
            EXPECT_LT(report.edgeUses[i - 1].edge, report.edgeUses[i].edge);
        }
    }
}

TEST(ValidationEdgeUses, ThirdUseMakesTheEdgeNonManifoldAndRowsAreStillWritten) {
    BrepStorage s = boxStorage();
    s.shells[0].faces.push_back(s.shells[0].faces[0]);
    BrepValidationReport report;
    EXPECT_FALSE(checkEdgeUses(*publish(s), report));
    EXPECT_EQ(report.edgeUses.size(), 12u);
    std::size_t nonManifold = 0;
    for (const BrepEdgeUseCount& row : report.edgeUses) {
        if (row.uses != 3) continue;
        EXPECT_EQ(row.usage, 2u);
        ++nonManifold;
    }
    EXPECT_EQ(nonManifold, 4u);
    ASSERT_EQ(report.diagnostics.size(), 4u);
    EXPECT_EQ(report.diagnostics[0].stage, 5);
    EXPECT_EQ(report.diagnostics[0].detail, "Edge has more than two uses in a shell");
}

TEST(ValidationShells, BoundaryEdgesAreAllowedOnlyInSheets) {
    BrepStorage s = boxStorage();
    s.shells[0].faces = {s.faces[1].id};
    BrepValidationReport report;
    EXPECT_FALSE(checkShells(*publish(s), report));
    ASSERT_EQ(report.diagnostics.size(), 4u);
    for (const BrepDiagnostic& d : report.diagnostics) {
        EXPECT_EQ(d.code, code(BrepDiagnosticCode::openShell));
        EXPECT_EQ(d.primary, makeEntityRef(BrepEntityKind::shell, s.shells[0].id));
        EXPECT_EQ(d.secondary.kind, BrepEntityKind::edge);
    }
    s.bodies[0].solid = false;
    BrepValidationReport sheet;
    EXPECT_TRUE(checkShells(*publish(s), sheet));
}

TEST(ValidationShells, SeamUsedBothWaysIsItsOwnNeighbourButNotTwiceTheSameWay) {
    BrepValidationReport sound;
    EXPECT_TRUE(checkShells(*publish(closedCylinderStorage()), sound));

    BrepStorage s = closedCylinderStorage();
    // The band's fourth use runs the seam down; make it run up as well.
    const EdgeUseId seamDown = s.loops[0].edgeUses[3];
    for (EdgeUse& use : s.edgeUses)
        if (use.id == seamDown) use.orientation = true;
    BrepValidationReport report;
    EXPECT_FALSE(checkShells(*publish(s), report));
    ASSERT_FALSE(report.diagnostics.empty());
    EXPECT_EQ(report.diagnostics[0].code, code(BrepDiagnosticCode::inconsistentShellOrientation));
    EXPECT_EQ(report.diagnostics[0].detail, "Adjacent shell faces traverse their shared edge in the same direction");
}

TEST(ValidationShells, ClosedRimSharedTheSameWayByTwoFacesIsInconsistent) {
    // Circle edges start and end at one vertex, so only the directions of
    // their uses can show that two faces run them alike.
    BrepStorage s = closedCylinderStorage();
    const EdgeUseId capUse = s.loops[1].edgeUses[0];
    for (EdgeUse& use : s.edgeUses)
        if (use.id == capUse) use.orientation = !use.orientation;
    BrepValidationReport report;
    EXPECT_FALSE(checkShells(*publish(s), report));
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].code, code(BrepDiagnosticCode::inconsistentShellOrientation));
}

TEST(ValidationShells, EmptyAndDisconnectedShellsAreReported) {
    BrepStorage s = boxWithVoidStorage();
    s.shells[0].faces.insert(s.shells[0].faces.end(), s.shells[1].faces.begin(), s.shells[1].faces.end());
    s.shells[1].faces.clear();
    BrepValidationReport report;
    EXPECT_FALSE(checkShells(*publish(s), report));
    ASSERT_EQ(report.diagnostics.size(), 2u);
    EXPECT_EQ(report.diagnostics[0].detail, "Shell face graph is disconnected");
    EXPECT_EQ(report.diagnostics[1].detail, "Shell contains no faces");
    for (const BrepDiagnostic& d : report.diagnostics) {
        EXPECT_EQ(d.code, code(BrepDiagnosticCode::disconnectedShell));
        EXPECT_EQ(d.stage, 6);
        EXPECT_EQ(d.secondary, BrepEntityRef{});
    }
}

}  // namespace
}  // namespace morvi::topology
