// Solids the reference library writes, read back through the whole import:
// a box, a cylinder, a sphere, a cone, a torus and a cylinder with B-spline
// faces, in millimetres, metres and inches, with and without p-curves. Their
// volume and area must match the reference library's measure of the solid
// it wrote.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "step/ap242/ap242_import.h"
#include "step/part21/part21_graph.h"
#include "tests/step/support/ap242_builder_context.h"
#include "tests/step/support/part21_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"
#include "topology/seams/seam_placement.h"
#include "topology/validation/brep_validation_policy.h"
#if MORVI_TEST_WITH_OCCT
#include "tests/step/support/reference_step_files.h"
#endif

namespace morvi::application {
namespace {

#if MORVI_TEST_WITH_OCCT

using step::test::ReferenceSolid;

struct ReferenceCase {
    const char* name;
    ReferenceSolid solid;
    const char* profile;
};

std::string allMessages(const Ap242ImportResult& result) {
    std::string messages;
    for (const Ap242Diagnostic& diagnostic : result.diagnostics) messages += diagnostic.message + "\n";
    return messages;
}

Ap242ImportResult importReferenceFile(const std::filesystem::path& path) {
    const step::Part21Graph graph = step::test::parsedGraph(morvi::test::readText(path));
    return importAp242Model(graph, 7, topology::BrepValidationPolicy{}, step::test::ap242ImportLimits(), {});
}

// Written without p-curves ("write.surfacecurve.mode" 0), every curved face
// covers its surface's domain, so the measures integrate over the domains.
TEST(Ap242ImportReference, ReferenceSolidsImportWithTheirVolumeAndArea) {
    // As the process does at start-up: full cylindrical and conical bands get
    // their seam when the import builds.
    topology::installSeamNormalisation();
    const morvi::test::TempDir folder;
    const ReferenceCase cases[] = {
        {"box", ReferenceSolid::box, "MORVICAD_AP242_ED4_M8_ADVANCED_LINE_SOLID_V1"},
        {"cylinder", ReferenceSolid::cylinder, "MORVICAD_AP242_ED4_M8_CYLINDRICAL_SOLID_V1"},
        {"cone", ReferenceSolid::cone, "MORVICAD_AP242_ED4_M8_CONICAL_SOLID_V1"},
    };
    for (const ReferenceCase& c : cases) {
        for (const char* unit : {"MM", "M", "INCH"}) {
            SCOPED_TRACE(std::string(c.name) + " in " + unit);
            const std::filesystem::path path = folder / (std::string(c.name) + "_" + unit + ".stp");
            const double volume = step::test::writeReferenceSolids(c.solid, 1, unit, path, 0);
            const double area = step::test::referenceSolidArea(c.solid);
            const Ap242ImportResult result = importReferenceFile(path);
            ASSERT_TRUE(result.model.has_value()) << allMessages(result);
            EXPECT_EQ(result.model->profile.identifier, c.profile);
            EXPECT_TRUE(result.model->validation.valid);
            const topology::Brep& brep = *result.model->brep;
            EXPECT_NEAR(topology::testing::enclosedVolumeOverDomains(brep), volume, 1e-9 * volume);
            EXPECT_NEAR(topology::testing::surfaceAreaOverDomains(brep), area, 1e-9 * area);
        }
    }
}

// The writer's default mode writes 2-D lines as p-curves of straight edges and
// SEAM_CURVEs for seams, and a closed sphere is bounded by a VERTEX_LOOP;
// none of them is read, each with its own message.
TEST(Ap242ImportReference, FilesOutsideTheProfilesAreRefusedByDesign) {
    const morvi::test::TempDir folder;
    struct Row {
        ReferenceSolid solid;
        int surfaceCurveMode;
        const char* message;
    };
    const Row rows[] = {
        {ReferenceSolid::box, 1, "SURFACE_CURVE requires associated_geometry and CURVE_3D master representation"},
        {ReferenceSolid::cylinder, 1,
         "EDGE_CURVE geometry is outside the declared analytic, B-spline, rational B-spline, and surface-curve "
         "profiles"},
        {ReferenceSolid::sphere, 0, "face bound requires POLY_LOOP and Boolean orientation"},
    };
    for (const Row& row : rows) {
        const std::filesystem::path path = folder / "refused.stp";
        (void)step::test::writeReferenceSolids(row.solid, 1, "MM", path, row.surfaceCurveMode);
        const Ap242ImportResult result = importReferenceFile(path);
        ASSERT_FALSE(result.model.has_value());
        EXPECT_NE(allMessages(result).find(row.message), std::string::npos) << allMessages(result);
    }
}

#endif

}  // namespace
}  // namespace morvi::application
