// The AP203 and AP214 geometry-only content checks: application protocol,
// shape counts, assembly and undeclared records, and the notice of omitted
// content with its families in their order; then the driver keeping the
// notice with an accepted model.

#include "step/ap242/ap242_geometry_only_profiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "step/ap242/ap242_semantic_resolution.h"
#include "step/part21/part21_graph.h"
#include "tests/step/support/ap242_files.h"
#include "tests/step/support/part21_text.h"

namespace morvi::application {
namespace {

using D = Ap242DiagnosticCode;
using step::test::replacedOnce;

constexpr const char* ap203Protocol =
    "#9=APPLICATION_PROTOCOL_DEFINITION('international standard','config_control_design',1994,#1);\n";
constexpr const char* ap214Protocol =
    "#9=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1);\n";

std::vector<Ap242Diagnostic> checkProfileOf(bool ap203, const std::string& data) {
    const step::Part21Graph graph = step::test::parsedGraph(
        step::test::fileWithSchema(ap203 ? "CONFIG_CONTROL_DESIGN" : "AUTOMOTIVE_DESIGN", data));
    return ap203 ? checkAp203GeometryOnlyProfile(graph) : checkAp214GeometryOnlyProfile(graph);
}

TEST(Ap242GeometryOnlyProfileTest, ChecksEachProfileRow) {
    const std::string base = step::test::baseProductData();
    struct Case {
        const char* name;
        bool ap203;
        std::string data;
        std::optional<D> code;  // none: no diagnostic
        std::uint32_t severity;
        std::string message;
        std::optional<std::uint64_t> instance;
    };
    const std::string year2000 =
        "#9=APPLICATION_PROTOCOL_DEFINITION('international standard','CONFIG_CONTROL_DESIGN',2000,#1);\n";
    const Case cases[] = {
        {"AP203 lower-case protocol name", true, base + ap203Protocol, std::nullopt, 0, "", std::nullopt},
        {"AP203 year 2000", true, base + year2000, D::malformedProductEnvelope, 1,
         "AP203 APPLICATION_PROTOCOL_DEFINITION layout, protocol name, or year is malformed", 9},
        {"AP214 year 2000", false, base + ap214Protocol, std::nullopt, 0, "", std::nullopt},
        {"AP203 two protocols", true, base + ap203Protocol + replacedOnce(ap203Protocol, "#9=", "#19="),
         D::malformedProductEnvelope, 1,
         "AP203 profile requires exactly one APPLICATION_PROTOCOL_DEFINITION for config_control_design", std::nullopt},
        {"AP214 two protocols", false, base + ap214Protocol + replacedOnce(ap214Protocol, "#9=", "#19="), std::nullopt,
         0, "", std::nullopt},
        {"AP214 no protocol", false, base, D::malformedProductEnvelope, 1,
         "AP214 profile requires APPLICATION_PROTOCOL_DEFINITION for automotive_design", std::nullopt},
        {"AP214 protocol of three parameters", false,
         base + "#9=APPLICATION_PROTOCOL_DEFINITION('','automotive_design',2000);\n", D::malformedProductEnvelope, 1,
         "AP214 APPLICATION_PROTOCOL_DEFINITION layout or protocol name is malformed", 9},
        {"AP214 protocol of another schema", false,
         base + "#9=APPLICATION_PROTOCOL_DEFINITION('','config_control_design',2000,#1);\n",
         D::malformedProductEnvelope, 1, "AP214 APPLICATION_PROTOCOL_DEFINITION layout or protocol name is malformed",
         9},
        {"two solids", true, base + ap203Protocol + "#32=MANIFOLD_SOLID_BREP('',#31);\n", D::unsupportedRepresentation,
         1, "AP203 profile requires exactly one advanced representation, one solid, and one closed shell",
         std::nullopt},
        {"no solid", false,
         replacedOnce(base, "#30=MANIFOLD_SOLID_BREP('',#31);", "#30=BREP_WITH_VOIDS('',#31,());") + ap214Protocol,
         D::unsupportedRepresentation, 1,
         "AP214 profile requires exactly one advanced representation, one solid, and one closed shell", std::nullopt},
        {"assembly before undeclared", true,
         base + ap203Protocol + "#40=UNKNOWN_THING();\n#41=NEXT_ASSEMBLY_USAGE_OCCURRENCE('','','','',#6,#6,$);\n",
         D::unsupportedEntity, 1, "AP203 single-part profile rejects assembly record NEXT_ASSEMBLY_USAGE_OCCURRENCE",
         41},
        {"AP214 approval", false, base + ap214Protocol + "#40=APPROVAL(#1,'');\n", D::unsupportedEntity, 1,
         "AP214 basic-solid profile does not declare entity record APPROVAL", 40},
        {"AP203 approval", true, base + ap203Protocol + "#40=APPROVAL(#1,'');\n", D::ap203GeometryOnlyContentOmitted, 0,
         "AP203 geometry-only import omitted recognized non-geometric content: configuration control (1)",
         std::nullopt},
        {"AP203 dimensional exponents", true,
         base + ap203Protocol + "#40=DIMENSIONAL_EXPONENTS(0.,0.,0.,0.,0.,0.,0.);\n", D::unsupportedEntity, 1,
         "AP203 basic-solid profile does not declare entity record DIMENSIONAL_EXPONENTS", 40},
        {"AP214 dimensional exponents", false,
         base + ap214Protocol + "#40=DIMENSIONAL_EXPONENTS(0.,0.,0.,0.,0.,0.,0.);\n", std::nullopt, 0, "",
         std::nullopt},
        {"AP203 styles and approvals", true,
         base + ap203Protocol +
             "#40=STYLED_ITEM('',(),#30);\n#41=APPROVAL(#1,'');\n#42=STYLED_ITEM('',(),#30);\n"
             "#43=APPROVAL(#1,'');\n#44=STYLED_ITEM('',(),#30);\n",
         D::ap203GeometryOnlyContentOmitted, 0,
         "AP203 geometry-only import omitted recognized non-geometric content: configuration control (2), "
         "presentation/style/colour (3)",
         std::nullopt},
        {"families in byte order, complex records one by one", false,
         base + ap214Protocol +
             "#40=(COLOUR_RGB('',0.,0.,0.)DRAUGHTING_PRE_DEFINED_COLOUR());\n#41=MATERIAL_DESIGNATION('',());\n"
             "#42=SHAPE_ASPECT('','',#7,.F.);\n",
         D::ap214GeometryOnlyContentOmitted, 0,
         "AP214 geometry-only import omitted recognized non-geometric content: PMI (1), material/property (1), "
         "presentation/style/colour (2)",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Ap242Diagnostic> found = checkProfileOf(c.ap203, c.data);
        if (!c.code) {
            EXPECT_TRUE(found.empty()) << found[0].message;
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].code, *c.code);
        EXPECT_EQ(found[0].severity, c.severity);
        EXPECT_EQ(found[0].message, c.message);
        EXPECT_EQ(found[0].instance, c.instance);
        EXPECT_EQ(found[0].section, 2u);
        if (!c.instance) {
            EXPECT_EQ(found[0].range, step::noPart21Position);
        }
    }
}

TEST(Ap242GeometryOnlyProfileTest, TheDriverKeepsNoticesAndRefusesOnErrors) {
    const std::string base = step::test::baseProductData() + ap203Protocol;
    const step::Part21Graph noticed = step::test::parsedGraph(
        step::test::fileWithSchema("CONFIG_CONTROL_DESIGN", base + "#40=STYLED_ITEM('',(),#30);\n"));
    const Ap242SemanticResolution accepted = resolveAp242Semantics(noticed, {});
    ASSERT_TRUE(accepted.model.has_value());
    ASSERT_EQ(accepted.diagnostics.size(), 1u);
    EXPECT_EQ(accepted.diagnostics[0].severity, 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(accepted.diagnostics[0].code), 31u);

    const step::Part21Graph refused =
        step::test::parsedGraph(step::test::fileWithSchema("CONFIG_CONTROL_DESIGN", base + "#40=UNKNOWN_THING();\n"));
    const Ap242SemanticResolution refusal = resolveAp242Semantics(refused, {});
    EXPECT_FALSE(refusal.model.has_value());
    ASSERT_EQ(refusal.diagnostics.size(), 1u);
    EXPECT_EQ(refusal.diagnostics[0].message, "AP203 basic-solid profile does not declare entity record UNKNOWN_THING");
}

}  // namespace
}  // namespace morvi::application
