// Representation contexts: units resolved to millimetre and radian factors,
// the global uncertainty in millimetres, and every refusal with its code,
// message, position and instance; conversion chains bounded in depth.

#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <string>

#include "step/ap242/ap242_semantic_resolver.h"
#include "step/part21/part21_graph.h"
#include "tests/step/support/part21_text.h"

namespace morvi::application {
namespace {

// Units every case may name, by identifier.
const std::string kUnits =
    "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
    "#2=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
    "#3=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());\n"
    "#4=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT($,.METRE.));\n"
    "#5=DIMENSIONAL_EXPONENTS(0.,0.,0.,0.,0.,0.,0.);\n"
    "#6=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(25.4),#1);\n"
    "#7=(CONVERSION_BASED_UNIT('INCH',#6)LENGTH_UNIT()NAMED_UNIT(#5));\n"
    "#8=PLANE_ANGLE_MEASURE_WITH_UNIT(PLANE_ANGLE_MEASURE(0.017453292519943295),#2);\n"
    "#9=(CONVERSION_BASED_UNIT('DEGREE',#8)NAMED_UNIT(#5)PLANE_ANGLE_UNIT());\n"
    "#10=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.CENTI.,.METRE.));\n"
    "#11=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.0254),#4);\n"
    "#12=(CONVERSION_BASED_UNIT('INCH',#11)LENGTH_UNIT()NAMED_UNIT(#5));\n"
    "#13=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(304.8),#1);\n"
    "#14=(CONVERSION_BASED_UNIT('FOOT',#13)LENGTH_UNIT()NAMED_UNIT(#5));\n"
    "#15=PLANE_ANGLE_MEASURE_WITH_UNIT(PLANE_ANGLE_MEASURE(0.0174532925),#2);\n"
    "#16=(CONVERSION_BASED_UNIT('DEG',#15)NAMED_UNIT(#5)PLANE_ANGLE_UNIT());\n"
    "#17=PLANE_ANGLE_MEASURE_WITH_UNIT(PLANE_ANGLE_MEASURE(0.01745),#2);\n"
    "#18=(CONVERSION_BASED_UNIT('DEGREE',#17)NAMED_UNIT(#5)PLANE_ANGLE_UNIT());\n"
    "#19=DIMENSIONAL_EXPONENTS(1.,0.,0.,0.,0.,0.,0.);\n"
    "#20=(NAMED_UNIT(#19)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
    "#21=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
    "#22=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.01),#7,'distance_accuracy_value','');\n"
    "#23=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(-0.01),#1,'','');\n"
    "#24=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.),#25);\n"
    "#25=(CONVERSION_BASED_UNIT('LOOP',#24)LENGTH_UNIT()NAMED_UNIT(#5));\n"
    "#26=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#1,'','');\n";

std::string contextWith(const std::string& units, const std::string& extra = "", const std::string& dimension = "3") {
    return "#100=(GEOMETRIC_REPRESENTATION_CONTEXT(" + dimension + ")" + extra + "GLOBAL_UNIT_ASSIGNED_CONTEXT((" +
           units + "))REPRESENTATION_CONTEXT('',''));\n";
}

struct ResolvedContext {
    step::Part21Graph graph;
    std::optional<Ap242RepresentationContext> context;
    std::vector<Ap242Diagnostic> diagnostics;
};

ResolvedContext resolveContextOf(const std::string& contextLine) {
    ResolvedContext result{step::test::parsedGraph(step::test::minimalPart21File(kUnits + contextLine)), {}, {}};
    Ap242SemanticResolver resolver(result.graph, {});
    result.context = resolver.resolveContext(100);
    result.diagnostics = resolver.diagnostics();
    return result;
}

TEST(Ap242ContextTest, ResolvesUnitsToExactFactors) {
    struct Case {
        const char* units;
        double millimetres;
        geometry::LengthUnit length;
        double radians;
        Ap242AngleUnitKind angle;
        const char* lengthName;
        const char* angleName;
    };
    const double degree = std::numbers::pi / 180.0;
    using L = geometry::LengthUnit;
    using A = Ap242AngleUnitKind;
    const Case cases[] = {
        {"#1,#2,#3", 1.0, L::millimetres, 1.0, A::radian, "MILLIMETRE", "RADIAN"},
        {"#4,#2", 1000.0, L::metres, 1.0, A::radian, "METRE", "RADIAN"},
        {"#7,#2", 25.4, L::inches, 1.0, A::radian, "INCH", "RADIAN"},
        {"#12,#2", 25.4, L::inches, 1.0, A::radian, "INCH", "RADIAN"},
        {"#1,#9", 1.0, L::millimetres, degree, A::degree, "MILLIMETRE", "DEGREE"},
        {"#1,#16", 1.0, L::millimetres, degree, A::degree, "MILLIMETRE", "DEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        const ResolvedContext resolved = resolveContextOf(contextWith(c.units));
        ASSERT_TRUE(resolved.context.has_value()) << resolved.diagnostics.front().message;
        EXPECT_TRUE(resolved.diagnostics.empty());
        const Ap242RepresentationContext& context = *resolved.context;
        EXPECT_EQ(context.contextId, 100u);
        EXPECT_EQ(context.dimension, 3u);
        EXPECT_EQ(context.lengthUnit.millimetresPerUnit, c.millimetres);
        EXPECT_EQ(context.lengthUnit.kind, c.length);
        EXPECT_EQ(context.lengthUnit.name, c.lengthName);
        EXPECT_EQ(context.angleUnit.radiansPerUnit, c.radians);
        EXPECT_EQ(context.angleUnit.kind, c.angle);
        EXPECT_EQ(context.angleUnit.name, c.angleName);
        EXPECT_FALSE(context.uncertainty.has_value());
    }
}

TEST(Ap242ContextTest, ReadsTheGlobalUncertaintyInMillimetres) {
    const ResolvedContext inches = resolveContextOf(contextWith("#1,#2", "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#22))"));
    ASSERT_TRUE(inches.context.has_value());
    EXPECT_DOUBLE_EQ(*inches.context->uncertainty, 0.254);
    EXPECT_EQ(inches.context->uncertaintyMeasure, 22u);

    const ResolvedContext fine = resolveContextOf(contextWith("#1,#2", "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#26))"));
    ASSERT_TRUE(fine.context.has_value());
    EXPECT_EQ(*fine.context->uncertainty, 1e-7);
}

TEST(Ap242ContextTest, RefusesWithOneDiagnosticNamingWhatIsWrong) {
    struct Case {
        std::string line;
        Ap242DiagnosticCode code;
        std::string message;
        std::uint64_t instance;
        std::string at;  // the text whose first byte begins the range
    };
    using D = Ap242DiagnosticCode;
    const std::string unsupported = "declared length or plane-angle unit is unsupported or malformed";
    const Case cases[] = {
        {contextWith("#10,#2"), D::malformedUnit, unsupported, 10, "#10=("},
        {contextWith("#14,#2"), D::malformedUnit, unsupported, 14, "#14=("},
        {contextWith("#1,#18"), D::malformedUnit, unsupported, 18, "#18=("},
        {contextWith("#1,#20"), D::malformedUnit, unsupported, 20, "#20=("},
        {contextWith("#25,#2"), D::malformedUnit, unsupported, 25, "#25=("},
        {contextWith("#1,#2,5"), D::malformedUnit, "context unit entry must be an entity reference", 100,
         "5))REPRESENTATION"},
        {contextWith("#1,#21,#2"), D::ambiguousUnit, "geometric context contains ambiguous duplicate units", 100,
         "GLOBAL_UNIT_ASSIGNED_CONTEXT"},
        {contextWith("#1,#7,#2"), D::conflictingUnit, "geometric context contains conflicting canonical units", 100,
         "GLOBAL_UNIT_ASSIGNED_CONTEXT"},
        {contextWith("#2,#3"), D::missingLengthUnit, "geometric context has no supported length unit", 100,
         "GLOBAL_UNIT_ASSIGNED_CONTEXT"},
        {contextWith("#1"), D::missingAngleUnit, "geometric context has no supported plane-angle unit", 100,
         "GLOBAL_UNIT_ASSIGNED_CONTEXT"},
        {contextWith("#1,#2", "", "2"), D::malformedContext, "only a three-dimensional geometric context is supported",
         100, "GEOMETRIC_REPRESENTATION_CONTEXT(2"},
        {"#100=(GEOMETRIC_REPRESENTATION_CONTEXT(3)REPRESENTATION_CONTEXT('',''));\n", D::missingContext,
         "representation context must combine representation, geometric, and unit contexts", 100, "#100"},
        {"#100=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#1,#2))REPRESENTATION_CONTEXT('','')"
         "REPRESENTATION_CONTEXT('',''));\n",
         D::ambiguousContext, "representation context contains duplicate semantic components", 100, "#100"},
        {"#100=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#1,#2))REPRESENTATION_CONTEXT(''));\n",
         D::malformedContext, "representation context components are malformed", 100, "#100"},
        {contextWith("#1,#2", "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT(5)"), D::malformedUncertainty,
         "global uncertainty context is malformed", 100, "GLOBAL_UNCERTAINTY"},
        {contextWith("#1,#2", "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#22,#26))"), D::conflictingUncertainty,
         "the initial profile requires exactly one global uncertainty", 100, "GLOBAL_UNCERTAINTY"},
        {contextWith("#1,#2", "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#6))"), D::wrongEntityType,
         "global uncertainty must reference UNCERTAINTY_MEASURE_WITH_UNIT", 6, "#6))"},
        {contextWith("#1,#2", "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#23))"), D::malformedUncertainty,
         "global uncertainty is not a finite supported length measure", 23, "#23=U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ResolvedContext resolved = resolveContextOf(c.line);
        EXPECT_FALSE(resolved.context.has_value());
        ASSERT_EQ(resolved.diagnostics.size(), 1u);
        const Ap242Diagnostic& d = resolved.diagnostics[0];
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.message, c.message);
        EXPECT_EQ(d.severity, 1u);
        EXPECT_EQ(d.section, 2u);
        EXPECT_EQ(d.instance, c.instance);
        const std::string text = step::test::minimalPart21File(kUnits + c.line);
        EXPECT_EQ(d.range.begin.offset, text.find(c.at));
    }

    // A context that is not in the file has no position to point at.
    const step::Part21Graph graph = step::test::parsedGraph(step::test::minimalPart21File(kUnits));
    Ap242SemanticResolver resolver(graph, {});
    EXPECT_FALSE(resolver.resolveContext(999).has_value());
    ASSERT_EQ(resolver.diagnostics().size(), 1u);
    EXPECT_EQ(resolver.diagnostics()[0].code, Ap242DiagnosticCode::missingContext);
    EXPECT_EQ(resolver.diagnostics()[0].range, step::noPart21Position);
    EXPECT_FALSE(resolver.diagnostics()[0].instance.has_value());
}

// Conversion units chained through one another, each equal to the next,
// the last 25.4 millimetres: `depth` units on the path in all.
std::string conversionChain(int depth, std::uint64_t firstId) {
    std::string text;
    for (int i = 0; i < depth - 1; ++i) {
        const std::uint64_t unit = firstId + 2 * static_cast<std::uint64_t>(i);
        const bool last = i == depth - 2;
        const std::string measure = std::to_string(unit + 1);
        const std::string next = last ? "1" : std::to_string(unit + 2);
        text += "#" + std::to_string(unit) + "=(CONVERSION_BASED_UNIT('INCH',#" + measure +
                ")LENGTH_UNIT()NAMED_UNIT(*));\n#" + measure + "=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(" +
                (last ? "25.4" : "1.") + "),#" + next + ");\n";
    }
    return text;
}

TEST(Ap242ContextTest, BoundsConversionChainsInDepth) {
    // Real files use two units (inch to millimetre); eight are accepted, nine refused.
    for (const int depth : {2, 8, 9}) {
        SCOPED_TRACE(depth);
        const ResolvedContext resolved = resolveContextOf(conversionChain(depth, 1000) + contextWith("#1000,#2"));
        EXPECT_EQ(resolved.context.has_value(), depth <= 8);
        if (depth > 8) {
            ASSERT_EQ(resolved.diagnostics.size(), 1u);
            EXPECT_EQ(resolved.diagnostics[0].code, Ap242DiagnosticCode::malformedUnit);
            EXPECT_EQ(resolved.diagnostics[0].instance, 1000u);
        }
    }
}

// A hostile file: 200,000 chained conversion units named by a thousand
// contexts is refused without exhausting the stack or walking the chain again.
TEST(Ap242ContextTest, RefusesTheDeepChainOfAHostileFile) {
    std::string data = kUnits + conversionChain(200000, 1000);
    for (int c = 0; c < 1000; ++c)
        data += "#" + std::to_string(2000000 + c) +
                "=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#1000,#2))"
                "REPRESENTATION_CONTEXT('',''));\n";
    const step::Part21Graph graph = step::test::parsedGraph(step::test::minimalPart21File(data));
    Ap242SemanticResolver resolver(graph, {});
    for (int c = 0; c < 1000; ++c) EXPECT_FALSE(resolver.resolveContext(2000000 + c).has_value());
    ASSERT_EQ(resolver.diagnostics().size(), 1000u);
    EXPECT_EQ(resolver.diagnostics()[0].message, "declared length or plane-angle unit is unsupported or malformed");
}

TEST(Ap242ContextTest, ResolvesEachRepresentationsContextOnce) {
    const std::string data = kUnits + contextWith("#1,#2") +
                             "#101=(GEOMETRIC_REPRESENTATION_CONTEXT(2)GLOBAL_UNIT_ASSIGNED_CONTEXT((#1,#2))"
                             "REPRESENTATION_CONTEXT('',''));\n"
                             "#200=ADVANCED_BREP_SHAPE_REPRESENTATION('',(),#100);\n"
                             "#201=SHAPE_REPRESENTATION('',(),#100);\n"
                             "#202=SHAPE_REPRESENTATION('',(),#101);\n"
                             "#203=SHAPE_REPRESENTATION('',(),#101);\n";
    const step::Part21Graph graph = step::test::parsedGraph(step::test::minimalPart21File(data));
    Ap242SemanticResolver resolver(graph, {});
    resolver.collectShapeRepresentations();
    EXPECT_FALSE(resolver.resolveRepresentationContexts());
    ASSERT_EQ(resolver.diagnostics().size(), 1u);  // the broken context is reported once
    EXPECT_EQ(resolver.diagnostics()[0].instance, 101u);
    ASSERT_EQ(resolver.contexts().size(), 1u);
    ASSERT_NE(resolver.contextOfRepresentation(201), nullptr);
    EXPECT_EQ(resolver.contextOfRepresentation(201)->contextId, 100u);
    EXPECT_EQ(resolver.contextOfRepresentation(202), nullptr);
    EXPECT_EQ(resolver.contextOfRepresentation(100), nullptr);

    const std::string good = kUnits + contextWith("#4,#9") + "#200=SHAPE_REPRESENTATION('',(),#100);\n";
    const step::Part21Graph goodGraph = step::test::parsedGraph(step::test::minimalPart21File(good));
    Ap242SemanticResolver goodResolver(goodGraph, {});
    goodResolver.collectShapeRepresentations();
    EXPECT_TRUE(goodResolver.resolveRepresentationContexts());
    EXPECT_EQ(goodResolver.contextOfRepresentation(200)->lengthUnit.millimetresPerUnit, 1000.0);
}

TEST(Ap242ContextTest, ReadsMeasuresByTheirRecordOrder) {
    // MEASURE_WITH_UNIT is read before the length form, whichever comes first in the instance.
    const std::string data = kUnits +
                             "#200=(LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(2.),#1)MEASURE_WITH_UNIT(3,#4));\n"
                             "#201=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.),#7);\n"
                             "#202=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(-2.),#1);\n"
                             "#203=LENGTH_MEASURE_WITH_UNIT(#1,LENGTH_MEASURE(2.));\n"
                             "#204=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(2.),#2);\n";
    const step::Part21Graph graph = step::test::parsedGraph(step::test::minimalPart21File(data));
    Ap242SemanticResolver resolver(graph, {});
    const std::optional<Ap242MeasureWithUnit> first = readMeasureWithUnit(*graph.find(200));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->value, 3.0);
    EXPECT_EQ(first->unit, 4u);
    EXPECT_EQ(readLengthMeasureMillimetres(resolver, *graph.find(200)), 3000.0);
    EXPECT_EQ(readLengthMeasureMillimetres(resolver, *graph.find(201)), 0.0);
    EXPECT_FALSE(readLengthMeasureMillimetres(resolver, *graph.find(202)).has_value());
    EXPECT_FALSE(readMeasureWithUnit(*graph.find(203)).has_value());
    EXPECT_FALSE(readLengthMeasureMillimetres(resolver, *graph.find(204)).has_value());  // a plane-angle unit
    EXPECT_TRUE(resolver.diagnostics().empty());
}

TEST(Ap242ContextTest, ComparesFactorsRelatively) {
    EXPECT_TRUE(nearlyEqual(25.4, 25.4 + 2e-9));
    EXPECT_FALSE(nearlyEqual(25.4, 25.4 + 4e-9));
    EXPECT_TRUE(nearlyEqual(0.0, 1e-10));
    EXPECT_FALSE(nearlyEqual(0.0, 1.1e-10));
}

}  // namespace
}  // namespace morvi::application
