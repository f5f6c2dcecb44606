// Files of the reference writer through the semantic resolution: a box, a
// cylinder, a sphere, a cone, a torus and a cylinder with B-spline faces in
// millimetres, metres and inches, checked stage by stage against the
// reference reader's product and the units written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "step/ap242/ap242_semantic_resolution.h"
#include "step/ap242/ap242_semantic_resolver.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"
#include "tests/step/support/part21_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"
#if MORVI_TEST_WITH_OCCT
#include "tests/step/support/reference_step_files.h"
#endif

namespace morvi::application {
namespace {

#if MORVI_TEST_WITH_OCCT

TEST(Ap242ReferenceFilesTest, FindsTheProductUnitsAndSolidOfReferenceFiles) {
    const morvi::test::TempDir folder;
    struct Solid {
        const char* name;
        step::test::ReferenceSolid solid;
    };
    const Solid solids[] = {{"box", step::test::ReferenceSolid::box},
                            {"cylinder", step::test::ReferenceSolid::cylinder},
                            {"sphere", step::test::ReferenceSolid::sphere},
                            {"cone", step::test::ReferenceSolid::cone},
                            {"torus", step::test::ReferenceSolid::torus},
                            {"B-spline cylinder", step::test::ReferenceSolid::bsplineCylinder}};
    struct Unit {
        const char* name;
        double millimetres;
    };
    const Unit units[] = {{"MM", 1.0}, {"M", 1000.0}, {"INCH", 25.4}};
    for (const Solid& s : solids) {
        for (const Unit& unit : units) {
            SCOPED_TRACE(std::string(s.name) + " in " + unit.name);
            const std::filesystem::path path = folder / (std::string(s.name) + "_" + unit.name + ".stp");
            (void)step::test::writeReferenceSolids(s.solid, 1, unit.name, path);
            const step::Part21Graph graph = step::test::parsedGraph(morvi::test::readText(path));

            Ap242SemanticResolver resolver(graph, {});
            const auto declaration = resolver.resolveSchemaDeclaration();
            ASSERT_TRUE(declaration.has_value());
            EXPECT_EQ(declaration->kind, Ap242SchemaKind::ap214);
            EXPECT_EQ(declaration->edition, 1u);
            resolver.setSchemaKind(declaration->kind);
            resolver.collectShapeRepresentations();
            const auto envelope = resolver.findProductEnvelope();
            ASSERT_TRUE(envelope.has_value()) << resolver.diagnostics()[0].message;
            EXPECT_EQ(envelope->productName, step::test::referenceProductName(path));
            ASSERT_EQ(envelope->solids.size(), 1u);
            EXPECT_TRUE(hasRecord(*graph.find(envelope->primarySolid), "MANIFOLD_SOLID_BREP"));
            ASSERT_TRUE(resolver.resolveRepresentationContexts());
            const Ap242RepresentationContext* context = resolver.contextOfRepresentation(envelope->representation);
            ASSERT_NE(context, nullptr);
            EXPECT_EQ(context->lengthUnit.millimetresPerUnit, unit.millimetres);
            EXPECT_EQ(context->angleUnit.radiansPerUnit, 1.0);
            EXPECT_TRUE(resolver.resolveRepresentationRelationships());
            EXPECT_FALSE(resolver.resolvePlacementChain(envelope->representation).has_value());
            EXPECT_TRUE(resolver.diagnostics().empty());

            // The whole resolution then applies the AP214 basic-solid check over
            // everything the writer put in the file, p-curves included.
            const Ap242SemanticResolution resolution = resolveAp242Semantics(graph, {});
            ASSERT_TRUE(resolution.model.has_value())
                << (resolution.diagnostics.empty() ? std::string() : resolution.diagnostics[0].message);
        }
    }
}

#endif

}  // namespace
}  // namespace morvi::application
