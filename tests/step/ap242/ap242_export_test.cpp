// The AP242 export through its entry: the unit cube's file, independence of
// table order, the refusals and profiles, and every export read back by the
// Part 21 reader, the AP242 resolution and the reference reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "step/ap242/ap242_export.h"
#include "step/ap242/ap242_export_context.h"
#include "step/ap242/ap242_export_profile.h"
#include "step/ap242/ap242_export_verification.h"
#include "step/ap242/ap242_import.h"
#include "step/ap242/ap242_semantic_resolution.h"
#include "step/part21/part21_observers.h"
#include "tests/step/support/ap242_export_fixtures.h"
#include "tests/step/support/ap242_files.h"
#include "tests/step/support/part21_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tests/support/text_file.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep_entities.h"
#if MORVI_TEST_WITH_OCCT
#include "tests/step/support/reference_step_files.h"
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

TEST(Ap242ExportTest, PlacementsMoveWrittenPointsNotDirections) {
    const step::test::ExportFixture cube = unitCube();
    const geometry::Transform3 shift =
        geometry::Transform3::fromMatrix({1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1});
    const auto lineOf = [](const std::string& text, int instance) {
        const std::string start = "#" + std::to_string(instance) + "=";
        const std::size_t at = text.find("\n" + start) + 1;
        return text.substr(at, text.find('\n', at) - at);
    };
    Ap242ExportOptions bodyMoved;
    bodyMoved.metadata.bodyPlacement = shift;
    bodyMoved.metadata.hasBodyPlacement = true;
    const ExportOutcome moved = exportBodies({{cube.brep.get(), cube.body}}, bodyMoved);
    ASSERT_TRUE(moved.report.succeeded);
    EXPECT_EQ(lineOf(moved.text, 12), "#12=CARTESIAN_POINT('',(10.0,20.0,30.0));");
    EXPECT_EQ(lineOf(moved.text, 29), "#29=DIRECTION('',(-1.0,0.0,0.0));");

    // Placed by the representation as well, the geometry is written where it
    // is stored and the placement carries the shift.
    Ap242ExportOptions both = bodyMoved;
    both.metadata.representationPlacement = shift;
    both.metadata.hasRepresentationPlacement = true;
    const ExportOutcome placed = exportBodies({{cube.brep.get(), cube.body}}, both);
    ASSERT_TRUE(placed.report.succeeded);
    EXPECT_EQ(lineOf(placed.text, 12), "#12=CARTESIAN_POINT('',(0.0,0.0,0.0));");
    EXPECT_NE(placed.text.find("=CARTESIAN_POINT('',(10.0,20.0,30.0));\n"), std::string::npos);
    const std::string unplaced = exportedText(cube);
    EXPECT_EQ(std::count(placed.text.begin(), placed.text.end(), '\n'),
              std::count(unplaced.begin(), unplaced.end(), '\n'));

    // Seam placement asked of a B-rep without periodic faces exports it as is.
    Ap242ExportOptions seams;
    seams.metadata.placeSeams = true;
    EXPECT_EQ(exportBodies({{cube.brep.get(), cube.body}}, seams).text, unplaced);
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


class CancellingObserver final : public step::Part21WriteObserver {
public:
    bool progress(std::uint64_t, std::uint64_t) override { return false; }
};

TEST(Ap242ExportTest, RefusalsCarryTheirCodeMessageAndProfile) {
    const auto box = topology::testing::makeBox(7, 1.0, 1.0, 1.0);
    const auto sheet = step::test::makeSquareSheet(25, 3.0);
    topology::BrepStorage faceless = box.brep->storage;
    faceless.shells.front().faces.pop_back();
    const auto invalid = topology::makeBrep(std::move(faceless));
    topology::BrepStorage loose = box.brep->storage;
    loose.vertices.push_back(topology::Vertex{topology::VertexId(7, 999), geometry::Point3(9, 9, 9), std::nullopt});
    const auto looseVertex = topology::makeBrep(std::move(loose));
    CancellingObserver cancelling;
    const auto withOptions = [](const std::function<void(Ap242ExportOptions&)>& change) {
        Ap242ExportOptions options;
        change(options);
        return options;
    };
    const std::string m7(ap242FacetedPlanarExportProfile);
    const std::string m8(ap242AdvancedLineSolidProfile);
    struct Refusal {
        const char* name;
        std::vector<Ap242ExportBody> bodies;
        Ap242ExportOptions options;
        std::uint32_t code;
        const char* message;
        std::string profile;
    };
    const std::vector<Refusal> refusals = {
        {"no body", {}, {}, 3, "Export requires at least one body", m7},
        {"null B-rep", {{box.brep.get(), box.body}, {nullptr, box.body}}, {}, 1,
         "An exported body has no validated B-rep", m7},
        {"unknown body", {{box.brep.get(), topology::BodyId(7, 4242)}}, {}, 3,
         "An exported body is missing from its B-rep", m7},
        {"negative uncertainty", {{box.brep.get(), box.body}},
         withOptions([](Ap242ExportOptions& o) { o.metadata.uncertainty = -1e-3; }), 2,
         "Export uncertainty must be finite and non-negative", m8},
        {"NaN uncertainty", {{box.brep.get(), box.body}},
         withOptions([](Ap242ExportOptions& o) { o.metadata.uncertainty = std::nan(""); }), 2,
         "Export uncertainty must be finite and non-negative", m8},
        {"invalid B-rep", {{invalid.get(), box.body}}, {}, 2, "B-rep failed complete kernel validation", m8},
        {"sheet beside a solid", {{box.brep.get(), box.body}, {sheet.brep.get(), sheet.body}}, {}, 3,
         "An open surface body must be exported alone", m8},
        {"loose vertex", {{looseVertex.get(), box.body}}, {}, 5,
         "B-rep contains topology outside its supported solids", m8},
        {"cancelled writing", {{box.brep.get(), box.body}},
         withOptions([&cancelling](Ap242ExportOptions& o) { o.observer = &cancelling; }), 0,
         "Part 21 serialization was cancelled", m8},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const ExportOutcome outcome = exportBodies(refusal.bodies, refusal.options);
        EXPECT_FALSE(outcome.report.succeeded);
        EXPECT_EQ(outcome.report.profile, refusal.profile);
        ASSERT_EQ(outcome.report.diagnostics.size(), 1u);
        EXPECT_EQ(outcome.report.diagnostics[0].code, refusal.code);
        EXPECT_EQ(outcome.report.diagnostics[0].level, 1u);
        EXPECT_EQ(outcome.report.diagnostics[0].message, refusal.message);
        EXPECT_EQ(outcome.text, "untouched");
    }
}

// Shapes the kernel's validation refuses first reach these rules only in a
// seam-placed copy, which the check does not validate again.
TEST(Ap242ExportTest, ProfileCheckRefusesShapesOutsideTheProfiles) {
    const auto box = topology::testing::makeBox(7, 1.0, 1.0, 1.0);
    const auto hollow = step::test::makeBoxWithVoid(24, 4.0, 2.0);
    using Change = std::function<void(topology::BrepStorage&)>;
    struct Case {
        const char* name;
        const topology::Brep& base;
        Change change;
        std::uint32_t code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no body", *box.brep, [](topology::BrepStorage& s) { s.bodies.clear(); }, 3,
         "Export requires at least one analytic B-rep body"},
        {"open body with a void", *hollow.brep, [](topology::BrepStorage& s) { s.bodies[0].solid = false; }, 4,
         "Milestone 8 requires one open shell or one outer closed shell with optional voids"},
        {"two outer shells", *hollow.brep, [](topology::BrepStorage& s) { s.shells[1].role = topology::ShellRole::outer; },
         5, "Export solid must contain exactly one outer shell"},
        {"curved void without p-curves", *hollow.brep,
         [](topology::BrepStorage& s) {
             const geometry::SurfaceId id = s.surfaces[0].id();
             s.surfaces[0] = geometry::CylindricalSurface(
                 id, geometry::AxisPlacement3(geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                              geometry::Direction3(1, 0, 0)),
                 1.0, {{0.0, 1.0}, {0.0, 1.0}});
         },
         5, "The Milestone 8 BREP_WITH_VOIDS profile is planar and line-bounded"},
        {"empty shell", *box.brep, [](topology::BrepStorage& s) { s.shells[0].faces.clear(); }, 6,
         "Export shell is missing or empty"},
        {"missing face", *box.brep,
         [](topology::BrepStorage& s) { s.shells[0].faces.push_back(topology::FaceId(7, 5555)); }, 6,
         "Shell references a missing face"},
        {"missing edge use", *box.brep,
         [](topology::BrepStorage& s) { s.loops[0].edgeUses[0] = topology::EdgeUseId(7, 5555); }, 6,
         "Face graph is incomplete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        topology::BrepStorage storage = c.base.storage;
        c.change(storage);
        const auto brep = topology::makeBrep(std::move(storage));
        Ap242ExportContext context(brep.get(), {}, {}, nullptr, 1);
        PreparedAp242Export prepared;
        checkAp242ExportProfile(context, prepared);
        EXPECT_FALSE(prepared.text.has_value());
        EXPECT_FALSE(prepared.report.succeeded);
        EXPECT_EQ(prepared.report.profile, ap242AdvancedLineSolidProfile);
        ASSERT_EQ(prepared.report.diagnostics.size(), 1u);
        EXPECT_EQ(prepared.report.diagnostics[0].code, c.code);
        EXPECT_EQ(prepared.report.diagnostics[0].message, c.message);
    }
}

// The verification is the import itself: a written graph passes, and the
// same graph with one face turned inside out is refused with the import's
// own first error.
TEST(Ap242ExportTest, VerificationRefusesAGraphTheImportRefuses) {
    const std::string text = exportedText(unitCube());
    const topology::BrepValidationPolicy policy;
    EXPECT_EQ(verifyAp242ExportGraph(step::test::parsedGraph(text), policy), std::nullopt);

    const std::string flipped = step::test::replacedOnce(text, "#59=ADVANCED_FACE('',(#58),#32,.T.)",
                                                         "#59=ADVANCED_FACE('',(#58),#32,.F.)");
    const step::Part21Graph graph = step::test::parsedGraph(flipped);
    const Ap242ImportResult imported = importAp242Model(graph, 1, policy, ap242VerificationLimits(), {});
    ASSERT_FALSE(imported.model.has_value());
    ASSERT_FALSE(imported.diagnostics.empty());
    const std::optional<std::string> refusal = verifyAp242ExportGraph(graph, policy);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, imported.diagnostics.front().message);
}

TEST(Ap242ExportTest, ProfileFollowsTheLastMatchingRow) {
    const auto cylinder = topology::testing::makeClosedCylinder(9, 2.0, 5.0);
    const auto band = topology::testing::makeWindowedBand(31);
    struct Row {
        const char* name;
        step::test::ExportFixture fixture;
        const char* profile;
    };
    const std::vector<Row> rows = {
        {"planar box", unitCube(), "MORVICAD_AP242_ED4_M8_ADVANCED_LINE_SOLID_V1"},
        {"planar sheet", step::test::makeSquareSheet(25, 3.0), "MORVICAD_AP242_ED4_M8_ADVANCED_LINE_SOLID_V1"},
        {"planar void", step::test::makeBoxWithVoid(24, 4.0, 2.0), "MORVICAD_AP242_ED4_M8_BREP_WITH_VOIDS_V1"},
        {"spline face", step::test::makeSplineTopCube(23),
         "MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_SURFACE_SOLID_V1"},
        {"cylinder with p-curves", {cylinder.brep, cylinder.body, 0.0},
         "MORVICAD_AP242_ED4_SURFACE_CURVE_PCURVE_SOLID_V1"},
        {"cone with p-curves", step::test::makeConeFrustum(21, 2.0, 5.0, 0.5),
         "MORVICAD_AP242_ED4_SURFACE_CURVE_PCURVE_SOLID_V1"},
        {"open band with p-curves", {band.sheet.brep, band.sheet.body, 0.0},
         "MORVICAD_AP242_ED4_M9_SURFACE_CURVE_PCURVE_V1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ExportOutcome outcome = exportBodies({{row.fixture.brep.get(), row.fixture.body}});
        ASSERT_TRUE(outcome.report.succeeded) << outcome.report.diagnostics[0].message;
        EXPECT_EQ(outcome.report.profile, row.profile);
        EXPECT_TRUE(outcome.report.diagnostics.empty());
    }
}

TEST(Ap242ExportTest, BodiesOfTwoImportsInOneNamespaceCombine) {
    // Both B-reps were made in namespace 7, as two imports are.
    const auto box = topology::testing::makeBox(7, 1.0, 1.0, 1.0);
    const auto prism = topology::testing::makePrism(7, {{5, 0}, {6, 0}, {6, 1}, {5, 1}}, 0.0, 2.0);
    const CombinedExportBrep combined = combineExportBodies({{box.brep.get(), box.body}, {prism.brep.get(), prism.body}});
    ASSERT_NE(combined.brep, nullptr) << combined.message;
    ASSERT_EQ(combined.brep->storage.bodies.size(), 2u);
    // The first B-rep keeps its identities; the second moves above them.
    EXPECT_EQ(combined.brep->storage.bodies[0].id, box.body);
    EXPECT_GT(combined.brep->storage.bodies[1].id.namespaceWord(), 7u);
    EXPECT_EQ(combined.brep->storage.bodies[1].id.value(), prism.body.value());
    EXPECT_EQ(combined.brep->storage.vertices.size(), 16u);

    const ExportOutcome both = exportBodies({{box.brep.get(), box.body}, {prism.brep.get(), prism.body}});
    ASSERT_TRUE(both.report.succeeded) << both.report.diagnostics[0].message;
    EXPECT_EQ(countOf(both.text, "=MANIFOLD_SOLID_BREP("), 2u);
    const step::Part21Graph graph = step::test::parsedGraph(both.text);
    EXPECT_TRUE(resolveAp242Semantics(graph, {}).model.has_value());

    // One body of the combined B-rep drops the other's entities.
    const ExportOutcome one = exportBodies({{combined.brep.get(), combined.brep->storage.bodies[1].id}});
    ASSERT_TRUE(one.report.succeeded) << one.report.diagnostics[0].message;
    EXPECT_EQ(countOf(one.text, "=MANIFOLD_SOLID_BREP("), 1u);
    EXPECT_EQ(countOf(one.text, "=VERTEX_POINT("), 8u);
    EXPECT_NE(one.text.find("CARTESIAN_POINT('',(5.0,0.0,0.0))"), std::string::npos);
    EXPECT_EQ(one.text.find("CARTESIAN_POINT('',(1.0,1.0,1.0))"), std::string::npos);

    // Naming one body twice and the other not at all goes through the copy.
    const ExportOutcome twice = exportBodies({{combined.brep.get(), combined.brep->storage.bodies[1].id},
                                              {combined.brep.get(), combined.brep->storage.bodies[1].id}});
    EXPECT_EQ(twice.text, one.text);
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

