// Export and import as each other's oracle: our solids written and read
// back keep their topology and volume; solids the reference library wrote
// survive our import and export and read back valid in the reference reader.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "step/ap242/ap242_export.h"
#include "step/ap242/ap242_import.h"
#include "step/part21/part21_graph.h"
#include "tests/step/support/ap242_export_fixtures.h"
#include "tests/step/support/part21_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/seams/seam_placement.h"
#include "topology/validation/brep_validation_policy.h"
#if MORVI_TEST_WITH_OCCT
#include "tests/step/support/reference_step_files.h"
#endif

namespace morvi::application {
namespace {

class Ap242RoundTrip : public ::testing::Test {
protected:
    // The process entry installs the seam placement every import relies on.
    void SetUp() override { topology::installSeamNormalisation(); }
};

std::string roundTripExport(const topology::Brep& brep, const topology::BodyId& body) {
    Ap242ExportReport report;
    std::string text;
    exportAp242Bodies(report, {{&brep, body}}, text, {});
    EXPECT_TRUE(report.succeeded) << (report.diagnostics.empty() ? std::string() : report.diagnostics[0].message);
    return text;
}

Ap242ImportResult roundTripImport(const std::string& text) {
    const step::Part21Graph graph = step::test::parsedGraph(text);
    return importAp242Model(graph, 41, topology::BrepValidationPolicy{}, topology::wholeBodyBrepLimits(), {});
}

std::string roundTripMessage(const Ap242ImportResult& result) {
    return result.diagnostics.empty() ? std::string() : result.diagnostics.front().message;
}

step::test::ExportFixture roundTripBox() {
    const auto box = topology::testing::makeBox(31, 2.0, 3.0, 4.0);
    return {box.brep, box.body, 24.0};
}

TEST_F(Ap242RoundTrip, OurSolidsImportAgainWithTheirTopologyAndVolume) {
    const double pi = std::acos(-1.0);
    const auto cylinder = topology::testing::makeClosedCylinder(32, 2.0, 5.0);
    const auto sphere = topology::testing::makeSphereSolid(33, 3.0);
    const auto torus = topology::testing::makeTorusSolid(34, 5.0, 1.5);
    // The p-curve measure follows every face by its bounds; the flat spline
    // top covers its whole surface, which only the domain quadrature takes.
    using Measure = double (*)(const topology::Brep&);
    struct Case {
        const char* name;
        step::test::ExportFixture fixture;
        Measure volumeOf = &topology::testing::trimmedRegionVolume;
    };
    const std::vector<Case> cases = {
        {"box", roundTripBox()},
        {"cylinder", {cylinder.brep, cylinder.body, pi * 4.0 * 5.0}},
        {"cone", step::test::makeConeFrustum(35, 2.0, 5.0, 0.5)},
        {"sphere", {sphere.brep, sphere.body, 4.0 / 3.0 * pi * 27.0}},
        {"torus", {torus.brep, torus.body, 2.0 * pi * pi * 5.0 * 1.5 * 1.5}},
        {"revolution", step::test::makeRevolvedFrustum(36, 2.0, 3.0, 4.0)},
        {"spline face", step::test::makeSplineTopCube(37), &topology::testing::fluxVolume},
    };
    for (const auto& [name, fixture, volumeOf] : cases) {
        SCOPED_TRACE(name);
        const Ap242ImportResult result = roundTripImport(roundTripExport(*fixture.brep, fixture.body));
        ASSERT_TRUE(result.model.has_value() && result.model->brep) << roundTripMessage(result);
        const topology::BrepStorage& read = result.model->brep->storage;
        const topology::BrepStorage& written = fixture.brep->storage;
        EXPECT_EQ(read.faces.size(), written.faces.size());
        EXPECT_EQ(read.edges.size(), written.edges.size());
        EXPECT_EQ(read.vertices.size(), written.vertices.size());
        EXPECT_NEAR(volumeOf(*result.model->brep), fixture.volume,
                    1e-9 * fixture.volume);
    }
}

#if MORVI_TEST_WITH_OCCT

TEST_F(Ap242RoundTrip, ReferenceSolidsSurviveOurImportAndExport) {
    const morvi::test::TempDir folder;
    using step::test::ReferenceSolid;
    struct Case {
        const char* name;
        ReferenceSolid solid;
    };
    // Only files without p-curves (surface-curve mode 0) are in our import
    // profiles; of those the sphere (vertex loops), torus and B-spline
    // cylinder do not import yet.
    const std::vector<Case> cases = {
        {"box", ReferenceSolid::box},
        {"cylinder", ReferenceSolid::cylinder},
        {"cone", ReferenceSolid::cone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path written = folder / (std::string(c.name) + "_reference.stp");
        const double volume = step::test::writeReferenceSolids(c.solid, 1, "MM", written, 0);
        const Ap242ImportResult imported = roundTripImport(morvi::test::readText(written));
        ASSERT_TRUE(imported.model.has_value() && imported.model->brep) << roundTripMessage(imported);
        const topology::Brep& brep = *imported.model->brep;
        ASSERT_EQ(brep.storage.bodies.size(), 1u);

        const std::filesystem::path ours = folder / (std::string(c.name) + "_ours.stp");
        morvi::test::writeText(ours, roundTripExport(brep, brep.storage.bodies.front().id));
        const step::test::ReferenceReading reading = step::test::readReferenceShape(ours);
        ASSERT_TRUE(reading.transferred);
        EXPECT_TRUE(reading.valid);
        EXPECT_NEAR(reading.volume, volume, 1e-9 * volume);
    }
}

#endif  // MORVI_TEST_WITH_OCCT

}  // namespace
}  // namespace morvi::application
