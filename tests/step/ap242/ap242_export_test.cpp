// The AP242 export through its entry: the unit cube's file, independence of
// table order, the refusals and profiles, and every export read back by the
// Part 21 reader, the AP242 resolution and the reference reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "step/ap242/ap242_export.h"
#include "step/ap242/ap242_semantic_resolution.h"
#include "step/part21/part21_observers.h"
#include "tests/step/support/ap242_export_fixtures.h"
#include "tests/step/support/part21_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tests/support/text_file.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep_entities.h"
#if MORVI_TEST_WITH_OCCT
#include "tests/step/reference/reference_step_files.h"
#endif

namespace morvi::application {
namespace {

struct ExportOutcome {
    Ap242ExportReport report;
    std::string text;
};

ExportOutcome exportBodies(const std::vector<Ap242ExportBody>& bodies, const Ap242ExportOptions& options = {}) {
    ExportOutcome outcome;
    outcome.text = "untouched";
    exportAp242Bodies(outcome.report, bodies, outcome.text, options);
    return outcome;
}

std::string exportedText(const step::test::ExportFixture& fixture) {
    const ExportOutcome outcome = exportBodies({{fixture.brep.get(), fixture.body}});
    EXPECT_TRUE(outcome.report.succeeded)
        << (outcome.report.diagnostics.empty() ? std::string() : outcome.report.diagnostics[0].message);
    return outcome.text;
}

std::size_t countOf(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

step::test::ExportFixture unitCube() {
    const auto box = topology::testing::makeBox(7, 1.0, 1.0, 1.0);
    return {box.brep, box.body, 1.0};
}

// The same B-rep with every table reversed, every loop starting elsewhere
// and every edge stored the other way round.
std::shared_ptr<const topology::Brep> permutedCopy(const topology::Brep& brep) {
    topology::BrepStorage s = brep.storage;
    std::reverse(s.curves.begin(), s.curves.end());
    std::reverse(s.surfaces.begin(), s.surfaces.end());
    std::reverse(s.vertices.begin(), s.vertices.end());
    std::reverse(s.edges.begin(), s.edges.end());
    std::reverse(s.edgeUses.begin(), s.edgeUses.end());
    std::reverse(s.loops.begin(), s.loops.end());
    std::reverse(s.faceBounds.begin(), s.faceBounds.end());
    std::reverse(s.faces.begin(), s.faces.end());
    std::reverse(s.shells.begin(), s.shells.end());
    for (auto& loop : s.loops) std::rotate(loop.edgeUses.begin(), loop.edgeUses.begin() + 1, loop.edgeUses.end());
    for (auto& shell : s.shells) std::reverse(shell.faces.begin(), shell.faces.end());
    for (auto& edge : s.edges) {
        std::swap(edge.start, edge.end);
        edge.sameSense = !edge.sameSense;
    }
    for (auto& use : s.edgeUses) use.orientation = !use.orientation;
    return topology::makeBrep(std::move(s));
}

TEST(Ap242ExportTest, UnitCubeIsTheGoldenFileWhateverItsTableOrder) {
    const step::test::ExportFixture cube = unitCube();
    const std::string text = exportedText(cube);
    const std::filesystem::path golden = morvi::test::testDataFolder() / "step" / "unit_cube_ap242_export.stp";
    EXPECT_EQ(text, morvi::test::readText(golden));
    EXPECT_EQ(countOf(text, "=CARTESIAN_POINT("), 8u + 6u + 12u + 2u);
    EXPECT_EQ(countOf(text, "=VERTEX_POINT("), 8u);
    EXPECT_EQ(countOf(text, "=EDGE_CURVE("), 12u);
    EXPECT_EQ(countOf(text, "=ORIENTED_EDGE("), 24u);
    EXPECT_EQ(countOf(text, "PARAMETRIC_REPRESENTATION_CONTEXT"), 0u);
    EXPECT_EQ(countOf(text, "=CLOSED_SHELL("), 1u);
    EXPECT_EQ(countOf(text, "=MANIFOLD_SOLID_BREP("), 1u);

    const auto permuted = permutedCopy(*cube.brep);
    EXPECT_EQ(exportedText({permuted, cube.body, 1.0}), text);
}

TEST(Ap242ExportTest, EveryExportReadsBackAndResolves) {
    const std::vector<std::pair<const char*, step::test::ExportFixture>> fixtures = {
        {"cube", unitCube()},
        {"cylinder", {topology::testing::makeClosedCylinder(9, 2.0, 5.0).brep,
                      topology::testing::makeClosedCylinder(9, 2.0, 5.0).body, 0.0}},
        {"cone", step::test::makeConeFrustum(21, 2.0, 5.0, 0.5)},
        {"revolution", step::test::makeRevolvedFrustum(22, 2.0, 3.0, 4.0)},
        {"spline top", step::test::makeSplineTopCube(23)},
        {"void", step::test::makeBoxWithVoid(24, 4.0, 2.0)},
        {"sheet", step::test::makeSquareSheet(25, 3.0)},
    };
    for (const auto& [name, fixture] : fixtures) {
        SCOPED_TRACE(name);
        const std::string text = exportedText(fixture);
        const step::Part21Graph graph = step::test::parsedGraph(text);
        const Ap242SemanticResolution resolution = resolveAp242Semantics(graph, {});
        EXPECT_TRUE(resolution.model.has_value())
            << (resolution.diagnostics.empty() ? std::string() : resolution.diagnostics[0].message);
    }
}


#if MORVI_TEST_WITH_OCCT

TEST(Ap242ExportTest, ReferenceReaderRereadsEveryKindValidWithItsVolume) {
    const morvi::test::TempDir folder;
    const double pi = std::acos(-1.0);
    struct Case {
        const char* name;
        step::test::ExportFixture fixture;
        double tolerance;
        bool sheet = false;
    };
    const auto cylinder = topology::testing::makeClosedCylinder(9, 2.0, 5.0);
    const auto sphere = topology::testing::makeSphereSolid(11, 3.0);
    const auto torus = topology::testing::makeTorusSolid(13, 5.0, 1.5);
    const std::vector<Case> cases = {
        {"box", unitCube(), 1e-9},
        {"cylinder", {cylinder.brep, cylinder.body, pi * 4.0 * 5.0}, 1e-9},
        {"cone", step::test::makeConeFrustum(21, 2.0, 5.0, 0.5), 1e-9},
        {"sphere", {sphere.brep, sphere.body, 4.0 / 3.0 * pi * 27.0}, 1e-9},
        {"torus", {torus.brep, torus.body, 2.0 * pi * pi * 5.0 * 1.5 * 1.5}, 1e-9},
        {"revolution", step::test::makeRevolvedFrustum(22, 2.0, 3.0, 4.0), 1e-6},
        {"spline face", step::test::makeSplineTopCube(23), 1e-6},
        {"void", step::test::makeBoxWithVoid(24, 4.0, 2.0), 1e-9},
        {"sheet", step::test::makeSquareSheet(25, 3.0), 1e-9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / (std::string(c.name) + ".stp");
        morvi::test::writeText(path, exportedText(c.fixture));
        const step::test::ReferenceReading reading = step::test::readReferenceShape(path);
        ASSERT_TRUE(reading.transferred);
        EXPECT_TRUE(reading.valid);
        const double measured = c.sheet ? reading.area : reading.volume;
        EXPECT_NEAR(measured, c.fixture.volume, c.tolerance * c.fixture.volume);
        EXPECT_LE(reading.maxSameParameterDeviation, 1e-7);
    }
}

#endif  // MORVI_TEST_WITH_OCCT

}  // namespace
}  // namespace morvi::application

