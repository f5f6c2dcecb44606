// The semantic resolution of whole files: the FILE_SCHEMA stage, the product
// envelope with its solid items, representation relationships and the
// placement chain (against closed-form matrices), and the driver's stage
// order and refusals.

#include "step/ap242/ap242_semantic_resolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"
#include "step/ap242/ap242_semantic_resolver.h"
#include "step/part21/part21_graph.h"
#include "tests/step/support/ap242_files.h"
#include "tests/step/support/part21_text.h"
#include "tests/support/test_data.h"
#include "tests/support/text_file.h"

namespace morvi::application {
namespace {

using D = Ap242DiagnosticCode;
using step::test::baseAp203ProductData;
using step::test::baseAp214ProductData;
using step::test::baseProductData;
using step::test::fileWithSchema;
using step::test::replacedOnce;

constexpr const char* ap242Name = "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF";

std::string headerFile(const std::string& schemaLines) {
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('t','',(''),(''),'','','');\n" +
           schemaLines + "ENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";
}

// The text a diagnostic's range starts at, for checking where it points.
std::string textAt(const std::string& text, const step::Part21Range& range, std::size_t length) {
    return text.substr(static_cast<std::size_t>(range.begin.offset), length);
}

TEST(Ap242FileSchemaTest, AcceptsEachSupportedSchemaAndRefusesItsNearMisses) {
    struct Case {
        std::string line;
        std::optional<Ap242SchemaKind> kind;  // none: refused
        std::uint32_t edition;
        std::string identifier;
        D code;
        std::string message;
        std::string at;  // where the finding points; empty for no position
    };
    const std::string ap242 = ap242Name;
    const std::string unsupportedAp242 = "schema is not the supported AP242 Edition 4 MIM long-form schema";
    const auto schema = [](const std::string& entry) { return "FILE_SCHEMA(('" + entry + "'));\n"; };
    const Case cases[] = {
        {schema("  config_control_design "), Ap242SchemaKind::ap203, 1, "", {}, "", ""},
        {schema("CONFIG_CONTROL_DESIGN { 1 0 10303 203 1 1 4 }"), std::nullopt, 0, "", D::unsupportedSchema,
         "schema is not the exact bounded AP203 CONFIG_CONTROL_DESIGN profile", "'CONFIG"},
        {schema("AUTOMOTIVE_DESIGN"), Ap242SchemaKind::ap214, 2, "", {}, "", ""},
        {schema("AUTOMOTIVE_DESIGN { 1 0 10303 214 2 1 1 }"),
         Ap242SchemaKind::ap214,
         2,
         "{ 1 0 10303 214 2 1 1 }",
         {},
         "",
         ""},
        {schema("AUTOMOTIVE_DESIGN{ 1 0 10303 214 2 1 1 }"), std::nullopt, 0, "", D::unsupportedSchema,
         unsupportedAp242, "'AUTO"},
        {schema("automotive_design { 1 0 10303 214 1 1 1 1 }"),
         Ap242SchemaKind::ap214,
         1,
         "{ 1 0 10303 214 1 1 1 1 }",
         {},
         "",
         ""},
        {schema(ap242), std::nullopt, 0, "", D::malformedSchemaDeclaration,
         "AP242 schema declaration must include the Edition 4 schema identifier", "'AP242"},
        {schema(ap242 + " { 1 0 10303 442 7 1 4 }"),
         Ap242SchemaKind::ap242Edition4,
         4,
         "{ 1 0 10303 442 7 1 4 }",
         {},
         "",
         ""},
        {schema(ap242 + "{ 1 0 10303 442 7 1 4 }"),
         Ap242SchemaKind::ap242Edition4,
         4,
         "{ 1 0 10303 442 7 1 4 }",
         {},
         "",
         ""},
        {schema(ap242 + " { 1 0 10303 442 4 1 4 }"),
         Ap242SchemaKind::ap242Edition3,
         3,
         "{ 1 0 10303 442 4 1 4 }",
         {},
         "",
         ""},
        {schema(ap242 + "   { 1 0 10303 442 3 1 4 } "),
         Ap242SchemaKind::ap242Edition2,
         2,
         "{ 1 0 10303 442 3 1 4 }",
         {},
         "",
         ""},
        {schema(ap242 + " { 1 0 10303 442 1 1 4 }"),
         Ap242SchemaKind::ap242Edition1,
         1,
         "{ 1 0 10303 442 1 1 4 }",
         {},
         "",
         ""},
        {schema(ap242 + " {1 0 10303 442 7 1 4}"), std::nullopt, 0, "", D::unsupportedSchema, unsupportedAp242,
         "'AP242"},
        {schema("OTHER_SCHEMA"), std::nullopt, 0, "", D::unsupportedSchema, unsupportedAp242, "'OTHER"},
        {"", std::nullopt, 0, "", D::missingSchemaDeclaration, "FILE_SCHEMA declaration is missing", ""},
        {schema("AUTOMOTIVE_DESIGN") + schema("AUTOMOTIVE_DESIGN"), std::nullopt, 0, "", D::ambiguousSchemaDeclaration,
         "exactly one FILE_SCHEMA declaration is required", "FILE_SCHEMA"},
        {"FILE_SCHEMA(());\n", std::nullopt, 0, "", D::missingSchemaDeclaration,
         "FILE_SCHEMA contains no schema declaration", "())"},
        {"FILE_SCHEMA(('AUTOMOTIVE_DESIGN','CONFIG_CONTROL_DESIGN'));\n", std::nullopt, 0, "",
         D::ambiguousSchemaDeclaration, "multiple FILE_SCHEMA entries are unsupported", "('AUTO"},
        {"FILE_SCHEMA((.AUTOMOTIVE_DESIGN.));\n", std::nullopt, 0, "", D::malformedSchemaDeclaration,
         "FILE_SCHEMA entry must be a string", ".AUTO"},
        {"FILE_SCHEMA('AUTOMOTIVE_DESIGN');\n", std::nullopt, 0, "", D::malformedSchemaDeclaration,
         "FILE_SCHEMA must contain one aggregate of schema strings", "FILE_SCHEMA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The reader itself insists on a FILE_SCHEMA record; a graph made by
        // a program may lack it.
        const std::string text = headerFile(c.line.empty() ? schema("AUTOMOTIVE_DESIGN") : c.line);
        step::Part21Graph graph = step::test::parsedGraph(text);
        if (c.line.empty()) std::erase_if(graph.header, [](const auto& r) { return r.name == "FILE_SCHEMA"; });
        Ap242SemanticResolver resolver(graph, {});
        const std::optional<Ap242SchemaDeclaration> declaration = resolver.resolveSchemaDeclaration();
        if (c.kind) {
            ASSERT_TRUE(declaration.has_value());
            EXPECT_TRUE(resolver.diagnostics().empty());
            EXPECT_EQ(declaration->kind, *c.kind);
            EXPECT_EQ(declaration->edition, c.edition);
            EXPECT_EQ(declaration->schemaIdentifier, c.identifier);
            EXPECT_EQ(declaration->schemaName, *c.kind == Ap242SchemaKind::ap203   ? "CONFIG_CONTROL_DESIGN"
                                               : *c.kind == Ap242SchemaKind::ap214 ? "AUTOMOTIVE_DESIGN"
                                                                                   : ap242Name);
            continue;
        }
        EXPECT_FALSE(declaration.has_value());
        // The driver refuses with exactly the stage's finding.
        const Ap242SemanticResolution resolution = resolveAp242Semantics(graph, {});
        EXPECT_FALSE(resolution.model.has_value());
        for (const auto* diagnostics : {&resolver.diagnostics(), &resolution.diagnostics}) {
            ASSERT_EQ(diagnostics->size(), 1u);
            const Ap242Diagnostic& d = diagnostics->front();
            EXPECT_EQ(d.code, c.code);
            EXPECT_EQ(d.message, c.message);
            EXPECT_EQ(d.section, 1u);
            EXPECT_EQ(d.severity, 1u);
            EXPECT_FALSE(d.instance.has_value());
            if (c.at.empty())
                EXPECT_EQ(d.range, step::noPart21Position);
            else
                EXPECT_EQ(textAt(text, d.range, c.at.size()), c.at);
        }
    }
}

Ap242SemanticResolution resolveText(const std::string& text) {
    const step::Part21Graph graph = step::test::parsedGraph(text);
    return resolveAp242Semantics(graph, {});
}

TEST(Ap242SemanticResolutionTest, AcceptsTheDirectEnvelopeAndBuildsTheModel) {
    const Ap242SemanticResolution resolution = resolveText(fileWithSchema(
        step::test::ap242SchemaEntry,
        baseProductData() + "#40=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11))"
                            "REPRESENTATION_CONTEXT('',''));\n#41=SHAPE_REPRESENTATION('',(),#40);\n"
                            "#42=SHAPE_REPRESENTATION('',(),#40);\n#43=REPRESENTATION_RELATIONSHIP('','',#41,#42);\n"
                            "#44=REPRESENTATION_RELATIONSHIP('','',#20,#41);\n"));
    ASSERT_TRUE(resolution.model.has_value());
    EXPECT_TRUE(resolution.diagnostics.empty());
    const Ap242SemanticModel& model = *resolution.model;
    EXPECT_EQ(model.schemaKind, Ap242SchemaKind::ap242Edition4);
    EXPECT_EQ(model.schemaName, ap242Name);
    EXPECT_EQ(model.edition, 4u);
    EXPECT_EQ(model.profile.identifier, "MORVICAD_AP242_ED4_M4_ENVELOPE_UNITS_PLACEMENTS_V1");
    EXPECT_EQ(model.product, 3u);
    EXPECT_EQ(model.formation, 4u);
    EXPECT_EQ(model.definition, 6u);
    EXPECT_EQ(model.definitionShape, 7u);
    EXPECT_EQ(model.shapeDefinitionRepresentation, 8u);
    EXPECT_EQ(model.representation, 20u);
    EXPECT_EQ(model.primarySolid, 30u);
    EXPECT_EQ(model.solids, std::vector<std::uint64_t>{30});
    EXPECT_EQ(model.productIdentifier, "P-1");
    EXPECT_EQ(model.productName, "Bracket");
    // The context of #41 and #42 comes first in the file, yet the
    // envelope's context leads the table.
    ASSERT_EQ(model.contexts.size(), 2u);
    EXPECT_EQ(model.contexts[0].contextId, 14u);
    EXPECT_EQ(model.contexts[1].contextId, 40u);
    EXPECT_DOUBLE_EQ(*model.contexts[0].uncertainty, 1e-7);
    // Untransformed relationships are recorded and never move the envelope.
    EXPECT_EQ(model.relationships.size(), 2u);
    EXPECT_FALSE(model.placement.has_value());
}

// An AP214 writer's layout: the definition names a placement-only
// SHAPE_REPRESENTATION linked to the solid's representation.
std::string ap214LinkedData() {
    std::string data = replacedOnce(baseAp214ProductData(), "#8=SHAPE_DEFINITION_REPRESENTATION(#7,#20);",
                                    "#8=SHAPE_DEFINITION_REPRESENTATION(#7,#21);");
    return data +
           "#50=CARTESIAN_POINT('',(0.,0.,0.));\n#51=DIRECTION('',(0.,0.,1.));\n"
           "#52=DIRECTION('',(1.,0.,0.));\n#53=AXIS2_PLACEMENT_3D('',#50,#51,#52);\n"
           "#21=SHAPE_REPRESENTATION('',(#53),#14);\n#22=SHAPE_REPRESENTATION_RELATIONSHIP('','',#21,#20);\n";
}

std::string itemsOf(int solids, int firstId) {
    std::string items = "#30";
    for (int i = 1; i < solids; ++i) items += ",#" + std::to_string(firstId + i);
    return items;
}

std::string withSolids(int count) {
    std::string data = replacedOnce(baseProductData(), "(#30),#14", "(" + itemsOf(count, 1000) + "),#14");
    for (int i = 1; i < count; ++i) data += "#" + std::to_string(1000 + i) + "=MANIFOLD_SOLID_BREP('',#31);\n";
    return data;
}

TEST(Ap242SemanticResolutionTest, FindsOneEnvelopeOrRefusesTheFile) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<D> code;  // none: accepted
        std::string message;
        std::optional<std::uint64_t> instance;
    };
    const std::string ap242 = std::string(step::test::ap242SchemaEntry);
    const std::string placementItem =
        "#50=CARTESIAN_POINT('',(0.,0.,0.));\n#51=DIRECTION('',(0.,0.,1.));\n#52=DIRECTION('',(1.,0.,0.));\n"
        "#53=AXIS2_PLACEMENT_3D('',#50,#51,#52);\n";
    const std::string withPlacementItem = replacedOnce(baseProductData(), "(#30),#14", "(#30,#53),#14") + placementItem;
    const std::string secondProduct =
        "#63=PRODUCT('P-2','Other','',(#2));\n#64=PRODUCT_DEFINITION_FORMATION('','',#63);\n"
        "#66=PRODUCT_DEFINITION('design','',#64,#5);\n#67=PRODUCT_DEFINITION_SHAPE('','',#66);\n"
        "#68=SHAPE_DEFINITION_REPRESENTATION(#67,#70);\n#70=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#30),#14);\n";
    const std::string specifiedSource =
        replacedOnce(baseProductData(), "#4=PRODUCT_DEFINITION_FORMATION('','',#3);",
                     "#4=PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE('','',#3,.NOT_KNOWN.);");
    const std::string twoSolidsAp203 =
        replacedOnce(baseAp203ProductData(), "(#30),#14", "(#30,#32),#14") + "#32=MANIFOLD_SOLID_BREP('',#31);\n";
    const Case cases[] = {
        {"direct", fileWithSchema(ap242, baseProductData()), std::nullopt, "", std::nullopt},
        {"through an AP214 link", fileWithSchema("AUTOMOTIVE_DESIGN", ap214LinkedData()), std::nullopt, "",
         std::nullopt},
        {"AP214 link in an AP242 file", fileWithSchema(ap242, ap214LinkedData()), D::missingProductEnvelope,
         "no supported solid product envelope was found", std::nullopt},
        {"no envelope",
         fileWithSchema(ap242, replacedOnce(baseProductData(), "#8=SHAPE_DEFINITION_REPRESENTATION(#7,#20);\n", "")),
         D::missingProductEnvelope, "no supported solid product envelope was found", std::nullopt},
        {"two envelopes", fileWithSchema(ap242, baseProductData() + secondProduct), D::ambiguousProductEnvelope,
         "multiple supported solid product envelopes are ambiguous", 8},
        {"malformed definition representation",
         fileWithSchema(ap242, baseProductData() + "#60=SHAPE_DEFINITION_REPRESENTATION(#7);\n"),
         D::malformedProductEnvelope, "SHAPE_DEFINITION_REPRESENTATION requires two references", 60},
        {"1024 solids", fileWithSchema(ap242, withSolids(1024)), std::nullopt, "", std::nullopt},
        {"1025 solids", fileWithSchema(ap242, withSolids(1025)), D::unsupportedRepresentation,
         "the profile requires between one and 1024 solid items", 20},
        {"placement item in AP242", fileWithSchema(ap242, withPlacementItem), D::unsupportedEntity,
         "candidate representation contains an unsupported item", 53},
        {"placement item in AP214",
         fileWithSchema("AUTOMOTIVE_DESIGN",
                        replacedOnce(baseAp214ProductData(), "(#30),#14", "(#30,#53),#14") + placementItem),
         std::nullopt, "", std::nullopt},
        {"two solids in AP203", fileWithSchema("CONFIG_CONTROL_DESIGN", twoSolidsAp203), D::unsupportedRepresentation,
         "AP203 profile requires one solid and at most one auxiliary placement item", 20},
        {"no solid", fileWithSchema(ap242, replacedOnce(baseProductData(), "(#30),#14", "(),#14")),
         D::unsupportedRepresentation, "the profile requires between one and 1024 solid items", 20},
        {"definition is no shape", fileWithSchema(ap242, replacedOnce(baseProductData(), "(#7,#20)", "(#6,#20)")),
         D::wrongEntityType, "shape definition must reference PRODUCT_DEFINITION_SHAPE", 6},
        {"shape names no definition",
         fileWithSchema(ap242, replacedOnce(baseProductData(), "SHAPE('','',#6)", "SHAPE('','',#5)")),
         D::wrongEntityType, "PRODUCT_DEFINITION_SHAPE must reference PRODUCT_DEFINITION", 5},
        {"definition names no formation",
         fileWithSchema(ap242, replacedOnce(baseProductData(), "'design','',#4,#5", "'design','',#3,#5")),
         D::wrongEntityType, "PRODUCT_DEFINITION must reference PRODUCT_DEFINITION_FORMATION", 3},
        {"unnamed product",
         fileWithSchema(ap242, replacedOnce(baseProductData(), "PRODUCT('P-1','Bracket'", "PRODUCT('P-1',$")),
         D::wrongEntityType, "PRODUCT_DEFINITION_FORMATION must reference a valid PRODUCT", 3},
        {"specified source in AP242", fileWithSchema(ap242, specifiedSource), D::wrongEntityType,
         "PRODUCT_DEFINITION must reference PRODUCT_DEFINITION_FORMATION", 4},
        {"specified source in AP214",
         fileWithSchema("AUTOMOTIVE_DESIGN",
                        replacedOnce(baseAp214ProductData(), "#4=PRODUCT_DEFINITION_FORMATION('','',#3);",
                                     "#4=PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE('','',#3,.NOT_KNOWN.);")),
         std::nullopt, "", std::nullopt},
        {"specified source in AP203",
         fileWithSchema("CONFIG_CONTROL_DESIGN",
                        replacedOnce(baseAp203ProductData(), "#4=PRODUCT_DEFINITION_FORMATION('','',#3);",
                                     "#4=PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE('','',#3,.NOT_KNOWN.);")),
         std::nullopt, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ap242SemanticResolution resolution = resolveText(c.text);
        if (!c.code) {
            ASSERT_TRUE(resolution.model.has_value())
                << (resolution.diagnostics.empty() ? "" : resolution.diagnostics[0].message);
            EXPECT_EQ(resolution.model->product, 3u);
            EXPECT_EQ(resolution.model->representation, 20u);
            EXPECT_EQ(resolution.model->primarySolid, 30u);
            continue;
        }
        EXPECT_FALSE(resolution.model.has_value());
        ASSERT_EQ(resolution.diagnostics.size(), 1u);
        const Ap242Diagnostic& d = resolution.diagnostics[0];
        EXPECT_EQ(d.code, *c.code);
        EXPECT_EQ(d.message, c.message);
        EXPECT_EQ(d.instance, c.instance);
        EXPECT_EQ(d.section, 2u);
        if (!c.instance) {
            EXPECT_EQ(d.range, step::noPart21Position);
        }
    }
}

TEST(Ap242SemanticResolutionTest, CountsSolidItemsAndNamesTheProfile) {
    const Ap242SemanticResolution many = resolveText(fileWithSchema(step::test::ap242SchemaEntry, withSolids(1024)));
    ASSERT_TRUE(many.model.has_value());
    ASSERT_EQ(many.model->solids.size(), 1024u);
    EXPECT_EQ(many.model->solids[1], 1001u);
    EXPECT_EQ(many.model->solids.back(), 2023u);

    const Ap242SemanticResolution ap214 = resolveText(fileWithSchema("AUTOMOTIVE_DESIGN", ap214LinkedData()));
    ASSERT_TRUE(ap214.model.has_value());
    EXPECT_EQ(ap214.model->profile.identifier, "MORVICAD_AP214_ED2_M12_F07A_BASIC_SOLID_GEOMETRY_ONLY_V1");
    EXPECT_EQ(ap214.model->shapeDefinitionRepresentation, 8u);

    const Ap242SemanticResolution ap214First =
        resolveText(fileWithSchema("AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }", baseAp214ProductData()));
    ASSERT_TRUE(ap214First.model.has_value());
    EXPECT_EQ(ap214First.model->profile.identifier, "MORVICAD_AP214_ED1_BASIC_SOLID_GEOMETRY_ONLY_V1");

    const Ap242SemanticResolution ap203 = resolveText(fileWithSchema("CONFIG_CONTROL_DESIGN", baseAp203ProductData()));
    ASSERT_TRUE(ap203.model.has_value());
    EXPECT_EQ(ap203.model->profile.identifier, "MORVICAD_AP203_ED1_M12_F07B_BASIC_SOLID_GEOMETRY_ONLY_V1");
}

// A placement pair whose transformation is the turn `axis`/`reference` at
// `origin` (the first placement is the identity frame).
std::string placedTransformation(int id, const std::string& origin, const std::string& axis,
                                 const std::string& reference) {
    const std::string n = std::to_string(id);
    return "#" + n + "1=CARTESIAN_POINT('',(" + origin + "));\n#" + n + "2=DIRECTION('',(" + axis + "));\n#" + n +
           "3=DIRECTION('',(" + reference + "));\n#" + n + "4=AXIS2_PLACEMENT_3D('',#" + n + "1,#" + n + "2,#" + n +
           "3);\n#" + n + "5=ITEM_DEFINED_TRANSFORMATION('','',#90,#" + n + "4);\n";
}

std::string transformedRelationship(int id, int from, int to, int transform) {
    return "#" + std::to_string(id) + "=(REPRESENTATION_RELATIONSHIP('','',#" + std::to_string(from) + ",#" +
           std::to_string(to) + ")REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(#" + std::to_string(transform) +
           ")SHAPE_REPRESENTATION_RELATIONSHIP());\n";
}

const std::string kIdentityFrame =
    "#87=CARTESIAN_POINT('',(0.,0.,0.));\n#88=DIRECTION('',(0.,0.,1.));\n#89=DIRECTION('',(1.,0.,0.));\n"
    "#90=AXIS2_PLACEMENT_3D('',#87,#88,#89);\n";

const std::string kParents =
    "#41=SHAPE_REPRESENTATION('',(),#14);\n#42=SHAPE_REPRESENTATION('',(),#14);\n"
    "#43=SHAPE_REPRESENTATION('',(),#14);\n";

TEST(Ap242SemanticResolutionTest, ComposesAThreeLevelPlacementChain) {
    // Part #20 in sub-assembly #41 (a quarter turn about z, then 10 along x),
    // #41 in #42 (a quarter turn about x, then 5 along z), #42 in #43 (a
    // shift by (1, 2, 3)). Relationships in the file in any order.
    const std::string data =
        baseProductData() + kIdentityFrame + kParents + placedTransformation(50, "10.,0.,0.", "0.,0.,1.", "0.,1.,0.") +
        placedTransformation(60, "0.,0.,5.", "0.,-1.,0.", "1.,0.,0.") +
        placedTransformation(70, "1.,2.,3.", "0.,0.,1.", "1.,0.,0.") + transformedRelationship(81, 42, 43, 705) +
        transformedRelationship(82, 20, 41, 505) + transformedRelationship(83, 41, 42, 605);
    const Ap242SemanticResolution resolution = resolveText(fileWithSchema(step::test::ap242SchemaEntry, data));
    ASSERT_TRUE(resolution.model.has_value()) << resolution.diagnostics[0].message;
    ASSERT_TRUE(resolution.model->placement.has_value());
    // Closed form: T1 (x, y, z) = (10 - y, x, z); T2 (x, y, z) = (x, -z, y + 5)
    // (axis -y and reference x, so its y direction is z); T3 adds (1, 2, 3).
    const auto expected = [](double x, double y, double z) {
        const double x1 = 10.0 - y, y1 = x, z1 = z;
        const double x2 = x1, y2 = -z1, z2 = y1 + 5.0;
        return geometry::Point3(x2 + 1.0, y2 + 2.0, z2 + 3.0);
    };
    for (const auto& p : {geometry::Point3(0, 0, 0), geometry::Point3(1, 0, 0), geometry::Point3(0, 1, 0),
                          geometry::Point3(0, 0, 1), geometry::Point3(-3.5, 7.25, 2.0)}) {
        const geometry::Point3 got = resolution.model->placement->applyToPoint(p);
        const geometry::Point3 want = expected(p.x(), p.y(), p.z());
        EXPECT_NEAR(got.x(), want.x(), 1e-12);
        EXPECT_NEAR(got.y(), want.y(), 1e-12);
        EXPECT_NEAR(got.z(), want.z(), 1e-12);
    }
    EXPECT_EQ(resolution.model->transformations.size(), 3u);
    EXPECT_EQ(resolution.model->relationships.size(), 3u);
}

TEST(Ap242SemanticResolutionTest, RefusesChainsThatAreAmbiguousOrCyclic) {
    const std::string shift = placedTransformation(50, "10.,0.,0.", "0.,0.,1.", "1.,0.,0.");
    const std::string turn = placedTransformation(60, "0.,0.,0.", "0.,0.,1.", "0.,1.,0.");
    struct Case {
        const char* name;
        std::string data;
        D code;
        std::string message;
        std::optional<std::uint64_t> instance;
    };
    const Case cases[] = {
        {"two transformed parents",
         kParents + shift + turn + transformedRelationship(81, 20, 41, 505) + transformedRelationship(82, 20, 42, 605),
         D::ambiguousRelationship, "representation has multiple transformed parent relationships", 81},
        {"each placed in the other",
         kParents + shift + turn + transformedRelationship(81, 20, 41, 505) + transformedRelationship(82, 41, 20, 605),
         D::inconsistentPlacementChain, "representation placement chain contains a cycle", std::nullopt},
        {"endpoint is no shape representation", kParents + shift + transformedRelationship(81, 20, 30, 505),
         D::wrongEntityType, "representation relationship endpoint is not a supported shape representation", 81},
        {"transformation is no reference",
         kParents + "#81=(REPRESENTATION_RELATIONSHIP('','',#20,#41)"
                    "REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION('x')SHAPE_REPRESENTATION_RELATIONSHIP());\n",
         D::malformedRelationship, "transformed relationship requires a transformation reference", 81},
        {"relationship without representations", kParents + "#81=REPRESENTATION_RELATIONSHIP('','',#20);\n",
         D::malformedRelationship, "representation relationship requires two representation references", 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ap242SemanticResolution resolution =
            resolveText(fileWithSchema(step::test::ap242SchemaEntry, baseProductData() + kIdentityFrame + c.data));
        EXPECT_FALSE(resolution.model.has_value());
        ASSERT_EQ(resolution.diagnostics.size(), 1u);
        EXPECT_EQ(resolution.diagnostics[0].code, c.code);
        EXPECT_EQ(resolution.diagnostics[0].message, c.message);
        EXPECT_EQ(resolution.diagnostics[0].instance, c.instance);
    }

    // A simple instance of the transformed kind carries all five parameters.
    const Ap242SemanticResolution alone =
        resolveText(fileWithSchema(step::test::ap242SchemaEntry,
                                   baseProductData() + kIdentityFrame + kParents + shift +
                                       "#81=REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION('','',#20,#41,#505);\n"));
    ASSERT_TRUE(alone.model.has_value());
    ASSERT_TRUE(alone.model->placement.has_value());
    EXPECT_NEAR(alone.model->placement->applyToPoint(geometry::Point3(1, 2, 3)).x(), 11.0, 1e-12);
}

TEST(Ap242SemanticResolutionTest, ResolvesThreeDimensionalVectorsAndPassesOverPlanarOnes) {
    const std::string planarVector = "#95=DIRECTION('',(1.,0.));\n#96=VECTOR('',#95,1.);\n";
    const Ap242SemanticResolution planar =
        resolveText(fileWithSchema(step::test::ap242SchemaEntry, baseProductData() + planarVector));
    ASSERT_TRUE(planar.model.has_value()) << planar.diagnostics[0].message;
    EXPECT_TRUE(planar.model->vectors.empty());

    const Ap242SemanticResolution spatial = resolveText(fileWithSchema(
        step::test::ap242SchemaEntry, baseProductData() + "#95=DIRECTION('',(0.,3.,4.));\n#96=VECTOR('',#95,2.);\n"));
    ASSERT_TRUE(spatial.model.has_value());
    ASSERT_EQ(spatial.model->vectors.size(), 1u);
    EXPECT_NEAR(spatial.model->vectors[0].vector.z(), 1.6, 1e-15);

    // Every other check of a vector still refuses the file.
    const Ap242SemanticResolution negative = resolveText(fileWithSchema(
        step::test::ap242SchemaEntry, baseProductData() + "#95=DIRECTION('',(0.,0.,1.));\n#96=VECTOR('',#95,-2.);\n"));
    EXPECT_FALSE(negative.model.has_value());
    ASSERT_EQ(negative.diagnostics.size(), 1u);
    EXPECT_EQ(negative.diagnostics[0].message, "VECTOR magnitude must be finite and non-negative");
    const Ap242SemanticResolution degenerate = resolveText(fileWithSchema(
        step::test::ap242SchemaEntry, baseProductData() + "#95=DIRECTION('',(0.,0.,0.));\n#96=VECTOR('',#95,2.);\n"));
    EXPECT_FALSE(degenerate.model.has_value());
}

TEST(Ap242SemanticResolutionTest, ReportsEveryProblemOfAStageInOrder) {
    const Ap242SemanticResolution resolution = resolveText(fileWithSchema(
        step::test::ap242SchemaEntry,
        baseProductData() + "#60=SHAPE_DEFINITION_REPRESENTATION(#7);\n#61=SHAPE_DEFINITION_REPRESENTATION(1,2);\n"));
    EXPECT_FALSE(resolution.model.has_value());
    ASSERT_EQ(resolution.diagnostics.size(), 2u);
    EXPECT_EQ(resolution.diagnostics[0].instance, 60u);
    EXPECT_EQ(resolution.diagnostics[1].instance, 61u);
}

TEST(Ap242SemanticResolutionTest, CancelsOnTheSixtyFourthPolledStep) {
    const step::Part21Graph graph =
        step::test::parsedGraph(fileWithSchema(step::test::ap242SchemaEntry, withSolids(40)));
    try {
        (void)resolveAp242Semantics(graph, [] { return true; });
        ADD_FAILURE() << "not cancelled";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "AP242 semantic resolution was cancelled");
    }
    int calls = 0;
    const Ap242SemanticResolution resolution = resolveAp242Semantics(graph, [&] {
        ++calls;
        return false;
    });
    EXPECT_TRUE(resolution.model.has_value());
    EXPECT_GT(calls, 0);
}

TEST(Ap242SemanticResolutionTest, AcceptsOrRefusesEachFixtureFile) {
    struct Case {
        const char* file;
        std::optional<D> code;  // none: accepted
        std::string message;
        std::optional<std::uint64_t> instance;
    };
    const Case cases[] = {
        {"ap242_refused_schema_without_identifier.stp", D::malformedSchemaDeclaration,
         "AP242 schema declaration must include the Edition 4 schema identifier", std::nullopt},
        {"ap242_refused_placement_link_only.stp", D::missingProductEnvelope,
         "no supported solid product envelope was found", std::nullopt},
        {"ap242_refused_two_envelopes.stp", D::ambiguousProductEnvelope,
         "multiple supported solid product envelopes are ambiguous", 8},
        {"ap242_refused_placement_cycle.stp", D::inconsistentPlacementChain,
         "representation placement chain contains a cycle", std::nullopt},
        {"ap242_refused_negative_vector.stp", D::malformedGeometry, "VECTOR magnitude must be finite and non-negative",
         61},
        {"ap242_accepted_planar_vector.stp", std::nullopt, "", std::nullopt},
        {"ap203_refused_two_solids.stp", D::unsupportedRepresentation,
         "AP203 profile requires one solid and at most one auxiliary placement item", 20},
        {"ap214_refused_undeclared_record.stp", D::unsupportedEntity,
         "AP214 basic-solid profile does not declare entity record APPROVAL_STATUS", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Ap242SemanticResolution resolution =
            resolveText(morvi::test::readText(morvi::test::testDataFolder() / "step" / c.file));
        if (!c.code) {
            EXPECT_TRUE(resolution.model.has_value());
            EXPECT_TRUE(resolution.diagnostics.empty());
            continue;
        }
        EXPECT_FALSE(resolution.model.has_value());
        ASSERT_EQ(resolution.diagnostics.size(), 1u);
        EXPECT_EQ(resolution.diagnostics[0].code, *c.code);
        EXPECT_EQ(resolution.diagnostics[0].message, c.message);
        EXPECT_EQ(resolution.diagnostics[0].instance, c.instance);
    }
}

}  // namespace
}  // namespace morvi::application
