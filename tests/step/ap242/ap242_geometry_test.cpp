// Points, directions, vectors, axis placements and item-defined
// transformations: converted to millimetres, checked, memoised, and
// compared with closed-form matrices.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "step/ap242/ap242_semantic_resolver.h"
#include "step/part21/part21_graph.h"
#include "step/part21/part21_graph_builder.h"
#include "tests/step/support/part21_text.h"
#include "tests/support/test_data.h"
#include "tests/support/text_file.h"

namespace morvi::application {
namespace {

using D = Ap242DiagnosticCode;

Ap242RepresentationContext contextIn(geometry::LengthUnit unit) {
    Ap242RepresentationContext context;
    context.lengthUnit.kind = unit;
    context.lengthUnit.millimetresPerUnit = geometry::millimetresPerUnit(unit);
    return context;
}

const std::string kGeometry =
    "#1=CARTESIAN_POINT('',(1.,2.,3.));\n"
    "#2=CARTESIAN_POINT((1.,2.,3.));\n"
    "#3=CARTESIAN_POINT('',(1.,2.));\n"
    "#4=CARTESIAN_POINT('',(1.,'two',3.));\n"
    "#5=DIRECTION('',(0.,0.,0.));\n"
    "#6=DIRECTION('',(0,0,2));\n"
    "#7=DIRECTION('',(1.,0.,0.));\n"
    "#8=DIRECTION('',(1.,$,0.));\n"
    "#9=VECTOR('',#6,-1.);\n"
    "#10=VECTOR('',#6,LENGTH_MEASURE(2.));\n"
    "#11=VECTOR('',#5,1.);\n"
    "#12=VECTOR('',1.);\n"
    "#13=AXIS2_PLACEMENT_3D('',#1,$,$);\n"
    "#14=AXIS2_PLACEMENT_3D('',#1,#7,#7);\n"
    "#15=AXIS2_PLACEMENT_3D('',#1,#6,#7);\n"
    "#16=(AXIS2_PLACEMENT_3D(#6,#7)PLACEMENT(#2));\n"
    "#17=AXIS2_PLACEMENT_3D('',#1,#6,#7);\n"
    "#18=CARTESIAN_POINT_X('',(1.,2.,3.));\n";

struct Fixture {
    step::Part21Graph graph = step::test::parsedGraph(step::test::minimalPart21File(kGeometry));
    Ap242SemanticResolver resolver{graph, {}};
    std::string text = step::test::minimalPart21File(kGeometry);
};

TEST(Ap242GeometryTest, ConvertsPointsToMillimetres) {
    struct Case {
        std::uint64_t id;
        geometry::LengthUnit unit;
        std::array<double, 3> expected;
    };
    const Case cases[] = {
        {1, geometry::LengthUnit::millimetres, {1.0, 2.0, 3.0}},
        {2, geometry::LengthUnit::metres, {1000.0, 2000.0, 3000.0}},
        {1, geometry::LengthUnit::inches, {25.4, 2.0 * 25.4, 3.0 * 25.4}},
    };
    for (const Case& c : cases) {
        Fixture f;
        const auto point = f.resolver.resolvePoint(c.id, contextIn(c.unit));
        ASSERT_TRUE(point.has_value());
        EXPECT_EQ(point->instanceId, c.id);
        EXPECT_EQ(point->point, geometry::Point3(c.expected[0], c.expected[1], c.expected[2]));
    }
}

TEST(Ap242GeometryTest, RefusesMalformedGeometryAtItsPlace) {
    struct Case {
        const char* name;
        std::function<bool(Ap242SemanticResolver&)> resolve;
        D code;
        std::string message;
        std::uint64_t instance;
        std::string at;
    };
    const Ap242RepresentationContext mm = contextIn(geometry::LengthUnit::millimetres);
    const Case cases[] = {
        {"two coordinates", [&](auto& r) { return r.resolvePoint(3, mm).has_value(); }, D::malformedGeometry,
         "CARTESIAN_POINT requires three coordinates", 3, "#3="},
        {"string coordinate", [&](auto& r) { return r.resolvePoint(4, mm).has_value(); }, D::malformedGeometry,
         "CARTESIAN_POINT coordinate must be finite", 4, "'two'"},
        {"not a point", [&](auto& r) { return r.resolvePoint(18, mm).has_value(); }, D::malformedGeometry,
         "CARTESIAN_POINT requires three coordinates", 18, "#18="},
        {"degenerate", [&](auto& r) { return r.resolveDirection(5).has_value(); }, D::invalidDirection,
         "DIRECTION is degenerate", 5, "#5="},
        {"unset ratio", [&](auto& r) { return r.resolveDirection(8).has_value(); }, D::invalidDirection,
         "DIRECTION ratio must be finite", 8, "$,0.))"},
        {"negative magnitude", [&](auto& r) { return r.resolveVector(9, mm).has_value(); }, D::malformedGeometry,
         "VECTOR magnitude must be finite and non-negative", 9, "-1.)"},
        {"two parameters", [&](auto& r) { return r.resolveVector(12, mm).has_value(); }, D::malformedGeometry,
         "VECTOR requires name, direction, and magnitude", 12, "#12="},
        {"omitted axes", [&](auto& r) { return r.resolveAxisPlacement(13, mm).has_value(); }, D::invalidPlacement,
         "AXIS2_PLACEMENT_3D requires explicit location, axis, and reference direction", 13,
         "AXIS2_PLACEMENT_3D('',#1,$"},
        {"parallel axes", [&](auto& r) { return r.resolveAxisPlacement(14, mm).has_value(); }, D::invalidPlacement,
         "AXIS2_PLACEMENT_3D is not a right-handed reversible placement", 14, "#14="},
        {"not a placement", [&](auto& r) { return r.resolveAxisPlacement(1, mm).has_value(); }, D::wrongEntityType,
         "item-defined transformation item must be AXIS2_PLACEMENT_3D", 1, "#1="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        EXPECT_FALSE(c.resolve(f.resolver));
        ASSERT_EQ(f.resolver.diagnostics().size(), 1u);
        const Ap242Diagnostic& d = f.resolver.diagnostics()[0];
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.message, c.message);
        EXPECT_EQ(d.instance, c.instance);
        EXPECT_EQ(d.section, 2u);
        EXPECT_EQ(d.range.begin.offset, f.text.find(c.at));
    }

    // A vector over a degenerate direction: the direction's finding, then the vector's.
    Fixture f;
    EXPECT_FALSE(f.resolver.resolveVector(11, mm).has_value());
    ASSERT_EQ(f.resolver.diagnostics().size(), 2u);
    EXPECT_EQ(f.resolver.diagnostics()[0].message, "DIRECTION is degenerate");
    EXPECT_EQ(f.resolver.diagnostics()[1].message, "VECTOR magnitude must be finite and non-negative");
    EXPECT_EQ(f.resolver.diagnostics()[1].instance, 11u);
}

TEST(Ap242GeometryTest, NormalisesDirectionsAndScalesVectors) {
    Fixture f;
    const auto direction = f.resolver.resolveDirection(6);
    ASSERT_TRUE(direction.has_value());
    EXPECT_EQ(direction->direction, geometry::Direction3(0.0, 0.0, 1.0));
    const auto vector = f.resolver.resolveVector(10, contextIn(geometry::LengthUnit::metres));
    ASSERT_TRUE(vector.has_value());
    EXPECT_EQ(vector->vector, geometry::Vector3(0.0, 0.0, 2000.0));
    EXPECT_EQ(f.resolver.directions().size(), 1u);  // the vector reused the direction
    EXPECT_TRUE(f.resolver.diagnostics().empty());
}

// Points far inside the reader's limits may still overflow in millimetres;
// such graphs are only made programmatically.
TEST(Ap242GeometryTest, RefusesCoordinatesThatOverflowInMillimetres) {
    using step::Part21Value;
    using step::test::none;
    step::Part21GraphBuilder builder;
    for (const char* name : {"FILE_DESCRIPTION", "FILE_NAME", "FILE_SCHEMA"})
        builder.addHeaderRecord(step::test::record(name));
    const std::uint64_t id = builder.addRecord(step::test::record(
        "CARTESIAN_POINT",
        {Part21Value::string("", none),
         Part21Value::aggregate(
             {Part21Value::real(1e306, none), Part21Value::real(0.0, none), Part21Value::real(0.0, none)}, none)}));
    step::Part21ParseResult built = builder.finish();
    ASSERT_TRUE(built.graph.has_value());
    Ap242SemanticResolver resolver(*built.graph, {});
    EXPECT_TRUE(resolver.resolvePoint(id, contextIn(geometry::LengthUnit::millimetres)).has_value());
    Ap242SemanticResolver metres(*built.graph, {});
    EXPECT_FALSE(metres.resolvePoint(id, contextIn(geometry::LengthUnit::metres)).has_value());
    ASSERT_EQ(metres.diagnostics().size(), 1u);
    EXPECT_EQ(metres.diagnostics()[0].message, "CARTESIAN_POINT does not convert to finite canonical coordinates");
}

TEST(Ap242GeometryTest, ResolvesPlacementsOnceWithTheirFirstContext) {
    Fixture f;
    const auto first = f.resolver.resolveAxisPlacement(15, contextIn(geometry::LengthUnit::millimetres));
    const auto second = f.resolver.resolveAxisPlacement(17, contextIn(geometry::LengthUnit::metres));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(f.resolver.points().size(), 1u);  // the shared point was resolved once, in millimetres
    EXPECT_EQ(second->placement.origin(), geometry::Point3(1.0, 2.0, 3.0));
    EXPECT_EQ(first->placement.xDirection(), geometry::Direction3(1.0, 0.0, 0.0));
    EXPECT_EQ(first->placement.yDirection(), geometry::Direction3(0.0, 1.0, 0.0));

    const auto complex = f.resolver.resolveAxisPlacement(16, contextIn(geometry::LengthUnit::inches));
    ASSERT_TRUE(complex.has_value());
    EXPECT_EQ(complex->placement.origin(), geometry::Point3(25.4, 2.0 * 25.4, 3.0 * 25.4));
    EXPECT_EQ(f.resolver.placements().size(), 3u);
    EXPECT_TRUE(f.resolver.diagnostics().empty());
}

void expectMatrix(const geometry::Transform3& transform, const std::array<double, 16>& expected) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const double want = expected[static_cast<std::size_t>(4 * row + column)];
            EXPECT_NEAR(transform.at(row, column), want, 1e-15 * std::max(1.0, std::fabs(want)))
                << row << "," << column;
        }
}

TEST(Ap242GeometryTest, CarriesOnePlacementOntoTheOther) {
    // #32 carries #23 (the identity, millimetres) onto #26: origin (1, 2, 3)
    // inches, axis +y, reference +x, so y becomes axis x reference = -z.
    const step::Part21Graph graph = step::test::parsedGraph(
        morvi::test::readText(morvi::test::testDataFolder() / "step" / "ap242_units_and_placements.stp"));
    Ap242SemanticResolver resolver(graph, {});
    resolver.collectShapeRepresentations();
    ASSERT_TRUE(resolver.resolveRepresentationContexts());
    const auto transformation = resolver.resolveItemDefinedTransformation(32, 30, 31);
    ASSERT_TRUE(transformation.has_value());
    EXPECT_EQ(transformation->item1, 23u);
    EXPECT_EQ(transformation->item2, 26u);
    expectMatrix(transformation->transform, {1, 0, 0, 25.4, 0, 0, 1, 2.0 * 25.4, 0, -1, 0, 3.0 * 25.4, 0, 0, 0, 1});
    EXPECT_EQ(resolver.contexts().size(), 2u);
    EXPECT_EQ(resolver.contextOfRepresentation(31)->angleUnit.kind, Ap242AngleUnitKind::degree);
    EXPECT_EQ(resolver.contextOfRepresentation(30)->uncertainty, 1e-7);
}

TEST(Ap242GeometryTest, ComposesGeneralPlacementsInClosedForm) {
    // Item 1: origin (10, 0, 0), axis +x, reference +y (x' = +y, y' = +z).
    // Item 2: origin (0, 0, 5), axis +z, reference -x (x' = -x, y' = -y).
    // T = M2 inverse(M1); closed form by hand.
    const std::string data =
        "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));#2=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.)"
        ");"
        "#3=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#1,#2))REPRESENTATION_CONTEXT('',''));"
        "#10=CARTESIAN_POINT('',(10.,0.,0.));#11=DIRECTION('',(1.,0.,0.));#12=DIRECTION('',(0.,1.,0.));"
        "#13=AXIS2_PLACEMENT_3D('',#10,#11,#12);"
        "#20=CARTESIAN_POINT('',(0.,0.,5.));#21=DIRECTION('',(0.,0.,1.));#22=DIRECTION('',(-1.,0.,0.));"
        "#23=AXIS2_PLACEMENT_3D('',#20,#21,#22);"
        "#30=SHAPE_REPRESENTATION('',(#13),#3);#31=SHAPE_REPRESENTATION('',(#23),#3);"
        "#40=ITEM_DEFINED_TRANSFORMATION('','',#13,#23);#41=ITEM_DEFINED_TRANSFORMATION('','',#13,#13);"
        "#42=ITEM_DEFINED_TRANSFORMATION('','',#13,$);#43=ITEM_DEFINED_TRANSFORMATION('','',#13,#10);"
        "#44=ITEM_DEFINED_TRANSFORMATION('','',#13,#23);";
    const std::string text = step::test::minimalPart21File(data);
    const step::Part21Graph graph = step::test::parsedGraph(text);
    Ap242SemanticResolver resolver(graph, {});
    resolver.collectShapeRepresentations();
    ASSERT_TRUE(resolver.resolveRepresentationContexts());

    // M1 = [0 0 1 10; 1 0 0 0; 0 1 0 0], inverse(M1) = [0 1 0 0; 0 0 1 0; 1 0 0 -10];
    // M2 = [-1 0 0 0; 0 -1 0 0; 0 0 1 5]; T = M2 inverse(M1).
    const auto general = resolver.resolveItemDefinedTransformation(40, 30, 31);
    ASSERT_TRUE(general.has_value());
    expectMatrix(general->transform, {0, -1, 0, 0, 0, 0, -1, 0, 1, 0, 0, -5, 0, 0, 0, 1});
    const geometry::Point3 carried = general->transform.applyToPoint(geometry::Point3(10.0, 0.0, 0.0));
    EXPECT_NEAR(carried.z(), 5.0, 1e-15);

    const auto identity = resolver.resolveItemDefinedTransformation(41, 30, 30);
    ASSERT_TRUE(identity.has_value());
    expectMatrix(identity->transform, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_TRUE(resolver.diagnostics().empty());

    EXPECT_FALSE(resolver.resolveItemDefinedTransformation(42, 30, 31).has_value());
    // Memoised by identifier alone: the representations of a later call do not matter.
    EXPECT_TRUE(resolver.resolveItemDefinedTransformation(40, 30, 99).has_value());
    EXPECT_FALSE(resolver.resolveItemDefinedTransformation(43, 30, 31).has_value());
    EXPECT_FALSE(resolver.resolveItemDefinedTransformation(44, 30, 13).has_value());
    ASSERT_EQ(resolver.diagnostics().size(), 3u);
    EXPECT_EQ(resolver.diagnostics()[0].code, D::malformedTransformation);
    EXPECT_EQ(resolver.diagnostics()[0].message, "ITEM_DEFINED_TRANSFORMATION requires two explicit item references");
    EXPECT_EQ(resolver.diagnostics()[1].code, D::wrongEntityType);
    EXPECT_EQ(resolver.diagnostics()[1].instance, 10u);
    EXPECT_EQ(resolver.diagnostics()[2].code, D::missingContext);
    EXPECT_EQ(resolver.diagnostics()[2].message, "transformation representations require resolved contexts");
}

}  // namespace
}  // namespace morvi::application
