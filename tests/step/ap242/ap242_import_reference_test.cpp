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
#include "tests/step/reference/reference_step_files.h"
#endif

namespace morvi::application {
namespace {

#if MORVI_TEST_WITH_OCCT

using step::test::ReferenceSolid;

struct ReferenceCase {
    const char* name;
    ReferenceSolid solid;
    const char* profile;
    double tolerance;
};

std::string allMessages(const Ap242ImportResult& result) {
    std::string messages;
    for (const Ap242Diagnostic& diagnostic : result.diagnostics) messages += diagnostic.message + "\n";
    return messages;
}

TEST(Ap242ImportReference, ReferenceSolidsImportWithTheirVolumeAndArea) {
    // As the process does at start-up: full cylindrical and conical bands get
    // their seam when the import builds.
    topology::installSeamNormalisation();
    const morvi::test::TempDir folder;
    const ReferenceCase cases[] = {
        {"box", ReferenceSolid::box, "MORVICAD_AP242_ED4_M8_ADVANCED_LINE_SOLID_V1", 1e-9},
        {"cylinder", ReferenceSolid::cylinder, "MORVICAD_AP242_ED4_M8_CYLINDRICAL_SOLID_V1", 1e-9},
        {"sphere", ReferenceSolid::sphere, "MORVICAD_AP242_ED4_M8_SPHERICAL_SOLID_V1", 1e-9},
        {"cone", ReferenceSolid::cone, "MORVICAD_AP242_ED4_M8_CONICAL_SOLID_V1", 1e-9},
        {"torus", ReferenceSolid::torus, "MORVICAD_AP242_ED4_M8_TOROIDAL_SOLID_V1", 1e-9},
        {"B-spline cylinder", ReferenceSolid::bsplineCylinder,
         "MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_SURFACE_SOLID_V1", 1e-6},
    };
    const char* units[] = {"MM", "M", "INCH"};
    for (const ReferenceCase& c : cases) {
        for (const char* unit : units) for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " in " + unit + " mode " + std::to_string(mode));
            const std::filesystem::path path = folder / (std::string(c.name) + "_" + unit + ".stp");
            const double volume = step::test::writeReferenceSolids(c.solid, 1, unit, path, mode);
            const double area = step::test::referenceSolidArea(c.solid);
            std::filesystem::copy_file(path, "/tmp/issue55_" + std::string(c.name) + unit + ".stp", std::filesystem::copy_options::overwrite_existing); // DEBUG
            const step::Part21Graph graph = step::test::parsedGraph(morvi::test::readText(path));
            const Ap242ImportResult result =
                importAp242Model(graph, 7, topology::BrepValidationPolicy{}, step::test::ap242ImportLimits(), {});
            EXPECT_TRUE(result.model.has_value()) << allMessages(result);
            if (!result.model) continue;
            EXPECT_EQ(result.model->profile.identifier, c.profile);
            EXPECT_TRUE(result.model->validation.valid);
            const topology::Brep& brep = *result.model->brep;
            // Without p-curves every curved face covers its surface's domain.
            EXPECT_NEAR(topology::testing::enclosedVolumeOverDomains(brep), volume, c.tolerance * volume);
            EXPECT_NEAR(topology::testing::surfaceAreaOverDomains(brep), area, c.tolerance * area);
        }
    }
}

#endif

}  // namespace
}  // namespace morvi::application
