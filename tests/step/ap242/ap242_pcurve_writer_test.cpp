// P-curves of exported edges: their spline form, circles turned
// counter-clockwise, straight edges followed, seams, cones and surfaces of
// revolution, read back from the written graph.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "step/ap242/ap242_export.h"
#include "step/ap242/ap242_export_values.h"
#include "step/ap242/ap242_pcurve_writer.h"
#include "step/part21/part21_graph_builder.h"
#include "tests/step/support/ap242_export_fixtures.h"
#include "tests/step/support/part21_text.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::application {
namespace {

using geometry::ParameterPoint2;

TEST(Ap242PcurveSplineDataTest, ReducesLinesAndSplinesAndRefusesAngularKinds) {
    PcurveSplineData data;
    data.weights = {7.0};
    data.closed = true;
    data.controlPoints = {ParameterPoint2(9, 9), ParameterPoint2(9, 9), ParameterPoint2(9, 9)};
    pcurveSplineData(geometry::ParameterLine(ParameterPoint2(0, 0), {1, 0}, {2.0, 5.0}), data);
    EXPECT_EQ(data.degree, 1);
    EXPECT_EQ(data.controlPoints, (std::vector<ParameterPoint2>{ParameterPoint2(2, 0), ParameterPoint2(5, 0)}));
    EXPECT_EQ(data.knotValues, (std::vector<double>{2.0, 5.0}));
    EXPECT_EQ(data.multiplicities, (std::vector<std::uint32_t>{2, 2}));
    // A line sets neither weights nor the closed flag.
    EXPECT_EQ(data.weights, (std::vector<double>{7.0}));
    EXPECT_TRUE(data.closed);

    const geometry::ParameterRationalBSplineCurve rational(
        2, {ParameterPoint2(0, 0), ParameterPoint2(1, 1), ParameterPoint2(2, 0)}, {0.0, 1.0}, {3, 3}, {1.0, 0.5, 1.0},
        false, false);
    pcurveSplineData(rational, data);
    EXPECT_EQ(data.degree, 2);
    EXPECT_EQ(data.weights, (std::vector<double>{1.0, 0.5, 1.0}));
    EXPECT_FALSE(data.closed);

    const PcurveSplineData before = data;
    const geometry::ParameterCircle circle(ParameterPoint2(0, 0), {1, 0}, {0, 1}, {0.0, 1.0});
    try {
        pcurveSplineData(circle, data);
        ADD_FAILURE() << "a circle was reduced";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Angular p-curve was not emitted by its native adapter");
    }
    EXPECT_EQ(data.controlPoints, before.controlPoints);
    EXPECT_EQ(data.knotValues, before.knotValues);
}

// Reals of the aggregate parameter `index` of an instance's first record.
std::vector<double> realsOf(const step::Part21Graph& graph, std::uint64_t instance, std::size_t index) {
    std::vector<double> values;
    for (const auto& element : graph.find(instance)->records[0].parameters[index].asAggregate().elements)
        values.push_back(element.asReal());
    return values;
}

const step::Part21EntityRecord& recordOf(const step::Part21Graph& graph, std::uint64_t instance) {
    return graph.find(instance)->records[0];
}

// The (u, v) control points of a written PCURVE's two-dimensional B-spline.
std::vector<ParameterPoint2> pcurveControlPoints(const step::Part21Graph& graph, std::uint64_t pcurve) {
    const auto& definition = recordOf(graph, recordOf(graph, pcurve).parameters[2].asReference());
    const std::uint64_t curve = definition.parameters[1].asAggregate().elements[0].asReference();
    const auto& spline = recordOf(graph, curve);
    std::vector<ParameterPoint2> points;
    for (const auto& point : spline.parameters[2].asAggregate().elements) {
        const std::vector<double> uv = realsOf(graph, point.asReference(), 1);
        points.emplace_back(uv[0], uv[1]);
    }
    return points;
}

std::vector<std::uint64_t> instancesNamed(const step::Part21Graph& graph, const std::string& name) {
    std::vector<std::uint64_t> found;
    for (const auto& instance : graph.dataSections[0].instances)
        if (instance.records.size() == 1 && instance.records[0].name == name) found.push_back(instance.id);
    return found;
}

TEST(Ap242PcurveWriterTest, CirclesTurnCounterClockwiseAndStraightEdgesFollowTheirLine) {
    const double pi = std::numbers::pi;
    topology::BrepStorage storage;
    const topology::SurfaceId plane(3, 1);
    storage.surfaces.push_back(geometry::PlanarSurface(plane, geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                                       geometry::Direction3(1, 0, 0)));
    const topology::EdgeId arc(3, 10), straight(3, 11), elliptic(3, 12), seam(3, 13);
    const auto pcurve = [&](std::uint64_t id, const topology::EdgeId& edge, geometry::ParametricCurve curve) {
        storage.pCurves.push_back(topology::PCurve{topology::PCurveId(3, id), edge, plane, 0, std::move(curve), {}});
    };
    // Clockwise: its y axis is the x axis turned by -pi/2.
    pcurve(20, arc, geometry::ParameterCircle(ParameterPoint2(1, 2), {2, 0}, {0, -2}, {0.0, pi / 2}));
    pcurve(21, straight, geometry::ParameterLine(ParameterPoint2(0, 0), {1, 0}, {1.0, 3.0}));
    pcurve(22, elliptic, geometry::ParameterEllipse(ParameterPoint2(0, 0), {2, 0}, {0, 1}, {0.0, 1.0}));
    pcurve(24, seam, geometry::ParameterLine(ParameterPoint2(0, 7), {0, 1}, {0.0, 1.0}));
    pcurve(23, seam, geometry::ParameterLine(ParameterPoint2(0, 5), {0, 1}, {0.0, 1.0}));
    const auto brep = topology::makeBrep(std::move(storage));

    step::Part21GraphBuilder builder;
    builder.addHeaderRecord(ap242Record("FILE_DESCRIPTION", {ap242Aggregate({}), ap242String("2;1")}));
    builder.addHeaderRecord(ap242Record("FILE_NAME", {ap242String(""), ap242String(""), ap242Aggregate({}),
                                                      ap242Aggregate({}), ap242String(""), ap242String(""),
                                                      ap242String("")}));
    builder.addHeaderRecord(ap242Record("FILE_SCHEMA", {ap242Aggregate({ap242String("S")})}));
    const std::uint64_t surface = builder.addRecord(ap242Record("PLANE", {ap242String("")}));
    const std::map<topology::SurfaceId, std::uint64_t> surfaces{{plane, surface}};
    Ap242PcurveWriter writer(*brep, builder, surfaces);
    writer.begin();
    const auto edgeOf = [](const topology::EdgeId& id) {
        topology::Edge edge;
        edge.id = id;
        return edge;
    };
    const std::vector<std::uint64_t> circle = writer.writeEdge(edgeOf(arc), {});
    // Written against its stored direction: the LINE runs from the stored end,
    // 4 long, over the stored line's domain [1, 3].
    Ap242EdgeCurveSense against;
    against.straight = true;
    against.forward = false;
    against.sameSense = true;
    against.lineLower = 1.0;
    against.lineUpper = 3.0;
    against.length = 4.0;
    const std::vector<std::uint64_t> line = writer.writeEdge(edgeOf(straight), against);
    const std::vector<std::uint64_t> ellipse = writer.writeEdge(edgeOf(elliptic), {});
    const std::vector<std::uint64_t> seamCurves = writer.writeEdge(edgeOf(seam), {});
    step::Part21ParseResult finished = builder.finish();
    ASSERT_TRUE(finished.graph.has_value());
    const step::Part21Graph& graph = *finished.graph;

    ASSERT_EQ(circle.size(), 1u);
    const auto& trimmed = recordOf(graph, recordOf(graph, recordOf(graph, circle[0]).parameters[2].asReference())
                                                  .parameters[1].asAggregate().elements[0].asReference());
    ASSERT_EQ(trimmed.name, "TRIMMED_CURVE");
    EXPECT_EQ(trimmed.parameters[2].asAggregate().elements[0].asTyped().value.asReal(), pi / 2);
    EXPECT_EQ(trimmed.parameters[3].asAggregate().elements[0].asTyped().value.asReal(), 0.0);
    EXPECT_EQ(trimmed.parameters[4].text(), "F");
    const auto& written = recordOf(graph, trimmed.parameters[1].asReference());
    const double radius = written.parameters[2].asReal();
    const auto& placement = recordOf(graph, written.parameters[1].asReference());
    const std::vector<double> centre = realsOf(graph, placement.parameters[1].asReference(), 1);
    const std::vector<double> reference = realsOf(graph, placement.parameters[2].asReference(), 1);
    EXPECT_EQ(radius, 2.0);
    EXPECT_NEAR(reference[0], 0.0, 1e-15);
    EXPECT_NEAR(reference[1], -1.0, 1e-15);
    // The counter-clockwise circle run from its first trim to its second
    // passes the stored circle's points from start to end.
    const auto writtenAt = [&](double s) {
        return ParameterPoint2(centre[0] + radius * (reference[0] * std::cos(s) - reference[1] * std::sin(s)),
                               centre[1] + radius * (reference[1] * std::cos(s) + reference[0] * std::sin(s)));
    };
    for (const double t : {0.0, 0.3, pi / 2}) {
        const ParameterPoint2 expected(1 + 2 * std::cos(t), 2 - 2 * std::sin(t));
        const ParameterPoint2 actual = writtenAt(pi / 2 - t);
        EXPECT_NEAR(actual.u, expected.u, 1e-14);
        EXPECT_NEAR(actual.v, expected.v, 1e-14);
    }

    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(pcurveControlPoints(graph, line[0]),
              (std::vector<ParameterPoint2>{ParameterPoint2(3, 0), ParameterPoint2(1, 0)}));
    const auto& lineSpline = recordOf(graph, recordOf(graph, recordOf(graph, line[0]).parameters[2].asReference())
                                                 .parameters[1].asAggregate().elements[0].asReference());
    EXPECT_EQ(lineSpline.parameters[7].asAggregate().elements[0].asReal(), 0.0);
    EXPECT_EQ(lineSpline.parameters[7].asAggregate().elements[1].asReal(), 4.0);

    EXPECT_TRUE(ellipse.empty());
    ASSERT_EQ(seamCurves.size(), 2u);
    EXPECT_EQ(pcurveControlPoints(graph, seamCurves[0])[0], ParameterPoint2(0, 5));
    EXPECT_EQ(pcurveControlPoints(graph, seamCurves[1])[0], ParameterPoint2(0, 7));
}

TEST(Ap242PcurveWriterTest, ConeAndRevolutionPcurvesAreInTheWrittenSurfacesParameters) {
    // On a written cone v runs along the axis: every p-curve point of the
    // frustum lies on one of its rims, at axial height 0 or 5.
    const step::test::ExportFixture cone = step::test::makeConeFrustum(21, 2.0, 5.0, 0.5);
    Ap242ExportReport report;
    std::string text;
    exportAp242Bodies(report, {{cone.brep.get(), cone.body}}, text, {});
    ASSERT_TRUE(report.succeeded);
    const step::Part21Graph coneGraph = step::test::parsedGraph(text);
    const std::vector<std::uint64_t> conePcurves = instancesNamed(coneGraph, "PCURVE");
    ASSERT_EQ(conePcurves.size(), 6u);
    for (const std::uint64_t pcurve : conePcurves)
        for (const ParameterPoint2& point : pcurveControlPoints(coneGraph, pcurve))
            EXPECT_TRUE(std::abs(point.v) < 1e-12 || std::abs(point.v - 5.0) < 1e-12) << point.v;

    // A surface of revolution is written (profile parameter, angle): the
    // bottom rim's half from angle 0 to pi becomes the segment (0, 0)-(0, pi),
    // and the face's sense turns over with the parameters.
    const step::test::ExportFixture revolved = step::test::makeRevolvedFrustum(22, 2.0, 3.0, 4.0);
    text.clear();
    exportAp242Bodies(report, {{revolved.brep.get(), revolved.body}}, text, {});
    ASSERT_TRUE(report.succeeded);
    const step::Part21Graph graph = step::test::parsedGraph(text);
    bool sawRim = false;
    for (const std::uint64_t pcurve : instancesNamed(graph, "PCURVE"))
        sawRim = sawRim || pcurveControlPoints(graph, pcurve) ==
                               std::vector<ParameterPoint2>{ParameterPoint2(0, 0), ParameterPoint2(0, std::numbers::pi)};
    EXPECT_TRUE(sawRim);
    int revolutionFaces = 0;
    for (const std::uint64_t face : instancesNamed(graph, "ADVANCED_FACE")) {
        const auto& record = recordOf(graph, face);
        if (recordOf(graph, record.parameters[2].asReference()).name != "SURFACE_OF_REVOLUTION") continue;
        ++revolutionFaces;
        EXPECT_EQ(record.parameters[3].text(), "F");
    }
    EXPECT_EQ(revolutionFaces, 1);
}

}  // namespace
}  // namespace morvi::application
