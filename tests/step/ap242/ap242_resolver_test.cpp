// The resolver's shared operations (diagnostics, cancellation polling,
// geometry-only kinds, shape representations) and the schema registry and
// import profiles.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "step/ap242/ap242_schema_registry.h"
#include "step/ap242/ap242_semantic_resolver.h"
#include "step/part21/part21_graph.h"
#include "tests/step/support/part21_text.h"

namespace morvi::application {
namespace {

TEST(Ap242SemanticResolverTest, PollsTheCancelPredicateOnEverySixtyFourthStep) {
    const step::Part21Graph graph;
    int calls = 0;
    Ap242SemanticResolver resolver(graph, [&] {
        ++calls;
        return calls == 2;
    });
    for (int poll = 1; poll <= 127; ++poll) resolver.pollCancellation();
    EXPECT_EQ(calls, 1);  // at the 64th poll, answered false
    try {
        resolver.pollCancellation();  // the 128th
        ADD_FAILURE() << "the run went on after the predicate asked to stop";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "AP242 semantic resolution was cancelled");
    }

    Ap242SemanticResolver alwaysCancelled(graph, [] { return true; });
    for (int poll = 1; poll < 64; ++poll) alwaysCancelled.pollCancellation();
    EXPECT_THROW(alwaysCancelled.pollCancellation(), std::runtime_error);

    Ap242SemanticResolver uncancellable(graph, {});
    EXPECT_NO_THROW({
        for (int poll = 0; poll < 200; ++poll) uncancellable.pollCancellation();
    });
}

TEST(Ap242SemanticResolverTest, ReportsWithSeverityOneAndTheInstanceNamed) {
    const step::Part21Graph graph = step::test::parsedGraph(step::test::minimalPart21File("#7=A();"));
    Ap242SemanticResolver resolver(graph, {});
    resolver.addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "first", graph.find(7)->range, graph.find(7));
    resolver.addDiagnostic(Ap242DiagnosticCode::missingSchemaDeclaration, "second", step::noPart21Position, nullptr, 1);
    ASSERT_EQ(resolver.diagnostics().size(), 2u);
    const Ap242Diagnostic& first = resolver.diagnostics()[0];
    EXPECT_EQ(first.code, Ap242DiagnosticCode::malformedGeometry);
    EXPECT_EQ(static_cast<std::uint32_t>(first.code), 22u);
    EXPECT_EQ(first.severity, 1u);
    EXPECT_EQ(first.section, 2u);
    EXPECT_EQ(first.instance, 7u);
    EXPECT_EQ(first.range, graph.find(7)->range);
    EXPECT_EQ(resolver.diagnostics()[1].section, 1u);
    EXPECT_FALSE(resolver.diagnostics()[1].instance.has_value());
}

TEST(Ap242SemanticResolverTest, OnlyAp203AndAp214AreGeometryOnly) {
    const step::Part21Graph graph;
    Ap242SemanticResolver resolver(graph, {});
    for (std::uint32_t kind = 0; kind <= 5; ++kind) {
        resolver.setSchemaKind(static_cast<Ap242SchemaKind>(kind));
        EXPECT_EQ(resolver.isGeometryOnlyProfile(), kind >= 4) << kind;
    }
}

TEST(Ap242SemanticResolverTest, CollectsWellFormedShapeRepresentations) {
    const step::Part21Graph graph = step::test::parsedGraph(
        step::test::minimalPart21File("#1=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#9,#9),#9);\n"
                                      "#2=(REPRESENTATION('',(#9),#9)SHAPE_REPRESENTATION('',(),#9));\n"
                                      "#3=SHAPE_REPRESENTATION('',(#9,1),#9);\n"
                                      "#4=FACETED_BREP_SHAPE_REPRESENTATION('',(#9));\n"
                                      "#5=SHAPE_REPRESENTATION_X('',(#9),#9);\n"
                                      "#9=X();\n"));
    Ap242SemanticResolver resolver(graph, {});
    resolver.collectShapeRepresentations();
    const auto& collected = resolver.shapeRepresentations();
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected.at(1).entityName, "ADVANCED_BREP_SHAPE_REPRESENTATION");
    EXPECT_EQ(collected.at(1).items, (std::vector<std::uint64_t>{9, 9}));
    EXPECT_EQ(collected.at(1).context, 9u);
    EXPECT_EQ(collected.at(2).entityName, "SHAPE_REPRESENTATION");
    EXPECT_TRUE(collected.at(2).items.empty());

    ASSERT_EQ(resolver.diagnostics().size(), 2u);
    EXPECT_EQ(resolver.diagnostics()[0].message, "representation item must be an entity reference");
    EXPECT_EQ(resolver.diagnostics()[0].instance, 3u);
    EXPECT_EQ(resolver.diagnostics()[0].range,
              graph.find(3)->records[0].parameters[1].asAggregate().elements[1].range());
    EXPECT_EQ(resolver.diagnostics()[1].message, "shape representation requires name, item aggregate, and context");
    EXPECT_EQ(resolver.diagnostics()[1].instance, 4u);
    for (const Ap242Diagnostic& d : resolver.diagnostics())
        EXPECT_EQ(d.code, Ap242DiagnosticCode::malformedRepresentation);
}

TEST(Ap242SchemaRegistryTest, PairsEverySchemaKindWithItsProfile) {
    struct Case {
        Ap242SchemaKind kind;
        std::uint32_t declaredEdition;
        const char* identifier;
        std::uint64_t edition;
    };
    const Case cases[] = {
        {Ap242SchemaKind::ap242Edition4, 4, "MORVICAD_AP242_ED4_M4_ENVELOPE_UNITS_PLACEMENTS_V1", 4},
        {Ap242SchemaKind::ap242Edition3, 3, "MORVICAD_AP242_ED3_M12_F07C_BASIC_SOLID_V1", 3},
        {Ap242SchemaKind::ap242Edition2, 2, "MORVICAD_AP242_ED2_M12_F07C_BASIC_SOLID_V1", 2},
        {Ap242SchemaKind::ap242Edition1, 1, "MORVICAD_AP242_ED1_M12_F07C_BASIC_SOLID_V1", 1},
        {Ap242SchemaKind::ap214, 1, "MORVICAD_AP214_ED1_BASIC_SOLID_GEOMETRY_ONLY_V1", 1},
        {Ap242SchemaKind::ap214, 2, "MORVICAD_AP214_ED2_M12_F07A_BASIC_SOLID_GEOMETRY_ONLY_V1", 2},
        {Ap242SchemaKind::ap203, 1, "MORVICAD_AP203_ED1_M12_F07B_BASIC_SOLID_GEOMETRY_ONLY_V1", 1},
        {static_cast<Ap242SchemaKind>(17), 0, "MORVICAD_AP242_ED4_M4_ENVELOPE_UNITS_PLACEMENTS_V1", 4},
    };
    for (const Case& c : cases) {
        const Ap242SemanticProfile& profile = ap242ProfileFor(c.kind, c.declaredEdition);
        EXPECT_EQ(profile.identifier, c.identifier);
        EXPECT_EQ(profile.edition, c.edition);
        const bool geometryOnly = c.kind == Ap242SchemaKind::ap214 || c.kind == Ap242SchemaKind::ap203;
        EXPECT_EQ(profile.representationTypes[0],
                  geometryOnly ? "ADVANCED_BREP_SHAPE_REPRESENTATION" : "FACETED_BREP_SHAPE_REPRESENTATION");
        EXPECT_EQ(profile.solidItemTypes[3], geometryOnly ? "" : "SHELL_BASED_SURFACE_MODEL");
    }

    // The earlier editions, newest first, each with its own identifier.
    const auto editions = ap242EarlierEditions();
    ASSERT_EQ(editions.size(), 3u);
    EXPECT_EQ(editions[0].schema->objectIdentifier, "{ 1 0 10303 442 4 1 4 }");
    EXPECT_EQ(editions[1].schema->objectIdentifier, "{ 1 0 10303 442 3 1 4 }");
    EXPECT_EQ(editions[2].schema->objectIdentifier, "{ 1 0 10303 442 1 1 4 }");
    for (const Ap242EarlierEdition& edition : editions) {
        EXPECT_EQ(edition.schema->schemaName, "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF");
        EXPECT_EQ(&ap242ProfileFor(edition.kind, 0), edition.profile);
    }
    EXPECT_EQ(ap242Edition4Schema.objectIdentifier, "{ 1 0 10303 442 7 1 4 }");
    EXPECT_EQ(ap203Schema.objectIdentifier, ap203Schema.schemaName);
    EXPECT_EQ(ap203Schema.protocolYear, 1994u);
    EXPECT_EQ(ap214Edition2Schema.objectIdentifier, "{ 1 0 10303 214 2 1 1 }");
}

}  // namespace
}  // namespace morvi::application
