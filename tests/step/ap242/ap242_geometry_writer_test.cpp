// The geometry entity writers on their own: each writes into a fresh graph,
// whose DATA lines the tests read back as text.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "step/ap242/ap242_export_values.h"
#include "step/ap242/ap242_geometry_writer.h"
#include "step/part21/part21_graph_builder.h"
#include "step/part21/part21_writer.h"

namespace morvi::application {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::Point3;

const AxisPlacement3 worldAxes(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));

// The DATA lines of what a writer added, in order.
class WrittenLines {
public:
    explicit WrittenLines(const geometry::Transform3& transform = geometry::Transform3::identity())
        : writer(builder, transform) {}

    std::vector<std::string> lines() {
        builder.addHeaderRecord(ap242Record("FILE_DESCRIPTION", {ap242Aggregate({}), ap242String("2;1")}));
        builder.addHeaderRecord(ap242Record("FILE_NAME", {ap242String(""), ap242String(""), ap242Aggregate({}),
                                                          ap242Aggregate({}), ap242String(""), ap242String(""),
                                                          ap242String("")}));
        builder.addHeaderRecord(ap242Record("FILE_SCHEMA", {ap242Aggregate({ap242String("S")})}));
        if (builder.nextInstanceId() == 1) return {};
        step::Part21ParseResult finished = builder.finish();
        EXPECT_TRUE(finished.graph.has_value());
        const step::Part21WriteResult written = step::writePart21(*finished.graph, {});
        std::vector<std::string> result;
        const std::string& text = *written.text;
        std::size_t at = text.find("DATA;\n") + 6;
        for (std::size_t end = text.find('\n', at); text.compare(at, 7, "ENDSEC;") != 0; end = text.find('\n', at)) {
            result.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return result;
    }

    step::Part21GraphBuilder builder;
    Ap242GeometryWriter writer;
};

TEST(Ap242GeometryWriterTest, PlacementsAreFourNewInstancesMappedByTheExportTransform) {
    WrittenLines written;
    const geometry::CylindricalSurface cylinder(geometry::SurfaceId(1, 1), worldAxes, 5.0, {{0, 1}, {0, 1}});
    EXPECT_EQ(written.writer.surface(cylinder).asReference(), 5u);
    EXPECT_EQ(written.writer.axis2Placement3d(worldAxes).asReference(), 9u);
    EXPECT_EQ(written.lines(), (std::vector<std::string>{
                                   "#1=CARTESIAN_POINT('',(0.0,0.0,0.0));",
                                   "#2=DIRECTION('',(0.0,0.0,1.0));",
                                   "#3=DIRECTION('',(1.0,0.0,0.0));",
                                   "#4=AXIS2_PLACEMENT_3D('',#1,#2,#3);",
                                   "#5=CYLINDRICAL_SURFACE('',#4,5.0);",
                                   "#6=CARTESIAN_POINT('',(0.0,0.0,0.0));",
                                   "#7=DIRECTION('',(0.0,0.0,1.0));",
                                   "#8=DIRECTION('',(1.0,0.0,0.0));",
                                   "#9=AXIS2_PLACEMENT_3D('',#6,#7,#8);",
                               }));

    WrittenLines moved(geometry::Transform3::fromMatrix({1, 0, 0, 10, 0, 1, 0, -2, 0, 0, 1, 0.5, 0, 0, 0, 1}));
    const geometry::StraightLineCurve line(geometry::CurveId(1, 2), Point3(1, 1, 1), Direction3(0, 1, 0), {0.0, 9.0});
    moved.writer.line(line);
    EXPECT_EQ(moved.lines(), (std::vector<std::string>{
                                 "#1=CARTESIAN_POINT('',(11.0,-1.0,1.5));",
                                 "#2=DIRECTION('',(0.0,1.0,0.0));",
                                 "#3=VECTOR('',#2,1.0);",
                                 "#4=LINE('',#1,#3);",
                             }));
}

TEST(Ap242GeometryWriterTest, TrimmedCurvesRunFromTheirFirstTrimToTheirSecond) {
    const double pi = std::numbers::pi;
    WrittenLines written;
    const geometry::AnalyticCurve fullCircle =
        geometry::CircularCurve(geometry::CurveId(1, 1), worldAxes, 2.0, {0.0, 2 * pi});
    EXPECT_EQ(written.writer.trimmedCurve(fullCircle).asReference(), 6u);
    const geometry::AnalyticCurve backwardsEllipse = geometry::TrimmedCurve(
        geometry::CurveId(1, 2), geometry::EllipticalCurve(geometry::CurveId(1, 3), worldAxes, 3.0, 1.0, {0.0, 2 * pi}),
        {0.5, 2.0}, false);
    written.writer.trimmedCurve(backwardsEllipse);
    const geometry::AnalyticCurve trimmedLine = geometry::TrimmedCurve(
        geometry::CurveId(1, 4),
        geometry::StraightLineCurve(geometry::CurveId(1, 5), Point3(0, 0, 0), Direction3(1, 0, 0), {0.0, 10.0}),
        {2.0, 7.0}, true);
    written.writer.trimmedCurve(trimmedLine);
    const std::vector<std::string> lines = written.lines();
    ASSERT_EQ(lines.size(), 6u + 6u + 5u);
    EXPECT_EQ(lines[4], "#5=CIRCLE('',#4,2.0);");
    EXPECT_EQ(lines[5], "#6=TRIMMED_CURVE('',#5,(PARAMETER_VALUE(0.0)),(PARAMETER_VALUE(6.2831853071795862)),.T.,"
                        ".PARAMETER.);");
    EXPECT_EQ(lines[10], "#11=ELLIPSE('',#10,3.0,1.0);");
    EXPECT_EQ(lines[11], "#12=TRIMMED_CURVE('',#11,(PARAMETER_VALUE(2.0)),(PARAMETER_VALUE(0.5)),.F.,.PARAMETER.);");
    EXPECT_EQ(lines[14], "#15=VECTOR('',#14,1.0);");
    EXPECT_EQ(lines[16], "#17=TRIMMED_CURVE('',#16,(PARAMETER_VALUE(2.0)),(PARAMETER_VALUE(7.0)),.T.,.PARAMETER.);");

    WrittenLines refused;
    const geometry::AnalyticCurve rational = geometry::RationalBSplineCurve(
        geometry::CurveId(1, 6), 1, {Point3(0, 0, 0), Point3(1, 0, 0)}, {0.0, 1.0}, {2, 2}, {1.0, 2.0}, false, false);
    EXPECT_THROW(
        {
            try {
                refused.writer.trimmedCurve(rational);
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "Unsupported trim basis");
                throw;
            }
        },
        std::invalid_argument);
    EXPECT_TRUE(refused.lines().empty());
}

TEST(Ap242GeometryWriterTest, SplinesWriteTheirPointsThenOneInstance) {
    WrittenLines written;
    written.writer.bSplineCurve(geometry::BSplineCurve(geometry::CurveId(1, 1), 3,
                                                       {Point3(0, 0, 0), Point3(1, 1, 0), Point3(2, 1, 0),
                                                        Point3(3, 0, 0)},
                                                       {0.0, 1.0}, {4, 4}, false, false));
    written.writer.rationalBSplineCurve(geometry::RationalBSplineCurve(
        geometry::CurveId(1, 2), 1, {Point3(0, 0, 0), Point3(0, 0, 0)}, {0.0, 1.0}, {2, 2}, {1.0, 1.0}, false, false));
    std::vector<std::vector<Point3>> net;
    std::vector<std::vector<double>> weights;
    for (int row = 0; row < 3; ++row) {
        net.emplace_back();
        weights.emplace_back();
        for (int column = 0; column < 4; ++column) {
            net.back().push_back(Point3(row, column, row * column));
            weights.back().push_back(1.0 + row);
        }
    }
    written.writer.rationalBSplineSurface(geometry::RationalBSplineSurface(
        geometry::SurfaceId(1, 3), 2, 3, net, {0.0, 1.0}, {3, 3}, {0.0, 1.0}, {4, 4}, weights, false, false, false,
        false));
    const std::vector<std::string> lines = written.lines();
    ASSERT_EQ(lines.size(), 5u + 3u + 13u);
    EXPECT_EQ(lines[4], "#5=B_SPLINE_CURVE_WITH_KNOTS('',3,(#1,#2,#3,#4),.UNSPECIFIED.,.F.,.F.,(4,4),(0.0,1.0),"
                        ".UNSPECIFIED.);");
    // Equal points stay two instances; equal weights still make the rational form.
    EXPECT_EQ(lines[5], "#6=CARTESIAN_POINT('',(0.0,0.0,0.0));");
    EXPECT_EQ(lines[6], "#7=CARTESIAN_POINT('',(0.0,0.0,0.0));");
    EXPECT_EQ(lines[7], "#8=(BOUNDED_CURVE()B_SPLINE_CURVE(1,(#6,#7),.UNSPECIFIED.,.F.,.F.)B_SPLINE_CURVE_WITH_KNOTS("
                        "(2,2),(0.0,1.0),.UNSPECIFIED.)CURVE()GEOMETRIC_REPRESENTATION_ITEM()RATIONAL_B_SPLINE_CURVE("
                        "(1.0,1.0))REPRESENTATION_ITEM(''));");
    EXPECT_EQ(lines[8], "#9=CARTESIAN_POINT('',(0.0,0.0,0.0));");
    EXPECT_EQ(lines[20], "#21=(BOUNDED_SURFACE()B_SPLINE_SURFACE(2,3,((#9,#10,#11,#12),(#13,#14,#15,#16),(#17,#18,#19,"
                         "#20)),.UNSPECIFIED.,.F.,.F.,.F.)B_SPLINE_SURFACE_WITH_KNOTS((3,3),(4,4),(0.0,1.0),(0.0,1.0),"
                         ".UNSPECIFIED.)GEOMETRIC_REPRESENTATION_ITEM()RATIONAL_B_SPLINE_SURFACE(((1.0,1.0,1.0,1.0),"
                         "(2.0,2.0,2.0,2.0),(3.0,3.0,3.0,3.0)))REPRESENTATION_ITEM('')SURFACE());");
}

TEST(Ap242GeometryWriterTest, SurfacesTakeTheirEntityByKind) {
    const double pi = std::numbers::pi;
    WrittenLines written;
    written.writer.surface(geometry::ToroidalSurface(geometry::SurfaceId(1, 1), worldAxes, 10.0, 10.0,
                                                     {{0, 2 * pi}, {-2, 2}}));
    written.writer.surface(geometry::ToroidalSurface(geometry::SurfaceId(1, 2), worldAxes, 10.0, 9.999,
                                                     {{0, 2 * pi}, {0, 2 * pi}}));
    written.writer.surface(geometry::ConicalSurface(geometry::SurfaceId(1, 3), worldAxes, 2.0, 0.5,
                                                    {{0, 2 * pi}, {0, 1}}));
    const geometry::ParameterLine profile(geometry::ParameterPoint2(2, 0), {0, 1}, {0.0, 10.0});
    written.writer.surface(geometry::RevolutionSurface(geometry::SurfaceId(1, 4), worldAxes,
                                                       geometry::ParametricCurve(profile), {{0, 2 * pi}, {0, 10}}));
    const std::vector<std::string> lines = written.lines();
    ASSERT_EQ(lines.size(), 5u + 5u + 5u + 7u);
    EXPECT_EQ(lines[4], "#5=DEGENERATE_TOROIDAL_SURFACE('',#4,10.0,10.0,.T.);");
    EXPECT_EQ(lines[9], "#10=TOROIDAL_SURFACE('',#9,10.0,9.9990000000000006);");
    EXPECT_EQ(lines[14], "#15=CONICAL_SURFACE('',#14,2.0,0.5);");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 15, lines.end()),
              (std::vector<std::string>{
                  "#16=CARTESIAN_POINT('',(2.0,0.0,0.0));",
                  "#17=CARTESIAN_POINT('',(2.0,0.0,10.0));",
                  "#18=B_SPLINE_CURVE_WITH_KNOTS('',1,(#16,#17),.UNSPECIFIED.,.F.,.F.,(2,2),(0.0,10.0),.UNSPECIFIED.);",
                  "#19=CARTESIAN_POINT('',(0.0,0.0,0.0));",
                  "#20=DIRECTION('',(0.0,0.0,1.0));",
                  "#21=AXIS1_PLACEMENT('',#19,#20);",
                  "#22=SURFACE_OF_REVOLUTION('',#18,#21);",
              }));

    WrittenLines refused;
    const geometry::ParameterCircle circle(geometry::ParameterPoint2(5, 0), {1, 0}, {0, 1}, {0.0, pi});
    try {
        refused.writer.surface(geometry::RevolutionSurface(geometry::SurfaceId(1, 5), worldAxes,
                                                           geometry::ParametricCurve(circle), {{0, 2 * pi}, {0, pi}}));
        ADD_FAILURE() << "a circular profile was written";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unsupported circular surface-of-revolution profile");
    }
    EXPECT_TRUE(refused.lines().empty());
}

}  // namespace
}  // namespace morvi::application
