// Welding of result vertices and edges: the smallest index within the
// tolerance (across grid cells too), edges told apart by their midpoints,
// exact line, circle and spline curves, and the p-curves of vertical edges.

#include "topology/boolean/prismatic/result_welding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/prismatic/section_arcs.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::prismatic {
namespace {

using namespace testing;
using geometry::Point3;

class ResultWelding : public ::testing::TestWithParam<bool> {
protected:
    GeometryRevisionScope revision{geometry::kNewestGeometryRevision};
    Engine engine{{}, {}, {}};
    BrepBuilder builder{31, {}, standardBrepLimits()};
    VertexWelder vertices{engine, builder, GetParam()};
    EdgeWelder edges{engine, builder, vertices, GetParam()};
};

TEST_P(ResultWelding, VerticesWeldToTheSmallestIndexWithinTheTolerance) {
    const double tol = engine.tolerance;
    // Across a cell boundary at x = 0.
    EXPECT_EQ(vertices.vertexAt(Point3(-0.45 * tol, 5 * tol, 0)), 0u);
    EXPECT_EQ(vertices.vertexAt(Point3(0.45 * tol, 5 * tol, 0)), 0u);
    // Farther than the tolerance: a vertex of its own.
    EXPECT_EQ(vertices.vertexAt(Point3(1.1 * tol, 5 * tol, 0)), 1u);
    // Both within reach of the query; the smaller index wins over the nearer.
    EXPECT_EQ(vertices.vertexAt(Point3(0.3 * tol, 5 * tol, 0)), 0u);
    EXPECT_EQ(vertices.vertexAt(Point3(0.5 * tol, 5 * tol, 0)), 0u);
    EXPECT_EQ(vertices.ids().size(), 2u);
    EXPECT_EQ(builder.brep().storage.vertices.size(), 2u);
}

TEST_P(ResultWelding, HalfCirclesBetweenTheSameVerticesStayTwoEdges) {
    const Arc upper = circleArc({0, 0}, 1.0, 0.0, std::numbers::pi);
    const Arc lower = circleArc({0, 0}, 1.0, std::numbers::pi, std::numbers::pi);
    const Point3 right(1, 0, 2);
    const Point3 left(-1, 0, 2);
    const EdgeUseId first = edges.edgeUse(right, left, Point3(0, 1, 2), &upper, 2.0, 0);
    const EdgeUseId second = edges.edgeUse(left, right, Point3(0, -1, 2), &lower, 2.0, 0);
    ASSERT_EQ(edges.edges().size(), 2u);
    EXPECT_NE(builder.brep().findEdgeUse(first)->edge, builder.brep().findEdgeUse(second)->edge);
    // The upper half again, the other way: the same edge, used backwards.
    const Arc back = upper.reversed();
    const EdgeUseId again = edges.edgeUse(left, right, Point3(0, 1, 2), &back, 2.0, 1);
    EXPECT_EQ(edges.edges().size(), 2u);
    EXPECT_EQ(edges.lastEdge(), 0u);
    EXPECT_EQ(builder.brep().findEdgeUse(again)->edge, builder.brep().findEdgeUse(first)->edge);
    EXPECT_FALSE(builder.brep().findEdgeUse(again)->orientation);
    EXPECT_EQ(edges.edges()[0].faces, (std::vector<std::uint64_t>{0, 1}));

    // The circle runs with the section angle: its points are the arc's.
    const Edge& edge = *builder.brep().findEdge(edges.edges()[1].id);
    const geometry::AnalyticCurve& curve = *builder.brep().findCurve(edge.curve);
    EXPECT_TRUE(edge.sameSense);
    const Point3 p = curve.pointAt(1.5 * std::numbers::pi);
    EXPECT_NEAR(p.x(), 0.0, 1e-15);
    EXPECT_NEAR(p.y(), -1.0, 1e-15);
    EXPECT_EQ(p.z(), 2.0);
}

TEST_P(ResultWelding, SplineAndStraightEdgesFollowTheirArcs) {
    const Arc arch = splineArc(archSpline(), 0.75, 0.25);
    const Point3 a = engine.lift(arch.start, -1.0);
    const Point3 b = engine.lift(arch.end, -1.0);
    (void)edges.edgeUse(a, b, engine.lift(arch.pointAt(0.5), -1.0), &arch, -1.0, 0);
    const Edge& edge = *builder.brep().findEdge(edges.edges()[0].id);
    EXPECT_FALSE(edge.sameSense) << "the arc runs against its spline";
    const geometry::AnalyticCurve& curve = *builder.brep().findCurve(edge.curve);
    EXPECT_EQ(curve.domain().lower, 0.25);
    EXPECT_EQ(curve.domain().upper, 0.75);
    for (const double t : {0.25, 0.4, 0.6, 0.75}) {
        const SectionPoint expected = archSpline()->evaluate(t).point;
        const Point3 got = curve.pointAt(t);
        EXPECT_NEAR(got.x(), expected.x, 1e-15);
        EXPECT_NEAR(got.y(), expected.y, 1e-15);
        EXPECT_EQ(got.z(), -1.0);
    }
    EXPECT_THROW((void)edges.edgeUse(a, a, a, nullptr, 0.0, 0), std::invalid_argument);
}

TEST_P(ResultWelding, VerticalEdgesGetParameterLinesFromTheirStartLevel) {
    const EdgeUseId down = edges.edgeUse(Point3(1, 0, 3), Point3(1, 0, 1), Point3(1, 0, 2), nullptr, 0.0, 0);
    (void)down;
    const SurfaceId cylinder =
        builder.addCylinder(geometry::AxisPlacement3(Point3(0, 0, 0), engine.axis, engine.xDirection), 1.0,
                            {{0, std::numbers::pi}, {1, 3}});
    SideEdgeCurves(engine, builder, vertices, edges, cylinder, 1.0, 3.0).add(edges.lastEdge(), 0.0);
    const PCurve& pcurve = builder.brep().storage.pCurves.back();
    const auto& line = std::get<geometry::ParameterLine>(pcurve.curve.value());
    EXPECT_EQ(line.origin().u, 0.0);
    EXPECT_EQ(line.origin().v, 3.0);
    EXPECT_EQ(line.direction().v, -1.0);
    EXPECT_EQ(line.domain().upper, 2.0);
}

INSTANTIATE_TEST_SUITE_P(HashedAndScanned, ResultWelding, ::testing::Bool());

TEST(ResultLevels, MergeKeepsTheFirstOfEachCluster) {
    const double tol = 1e-7;
    std::vector<double> depths{0.0, 0.5 * tol, 0.9 * tol, 1.6 * tol};
    mergeLevels(depths, tol);
    EXPECT_EQ(depths, (std::vector<double>{0.0, 1.6 * tol}));
    const KnotMultiplicities knots = knotMultiplicities({0, 0, 0, 0.5, 1, 1, 1});
    EXPECT_EQ(knots.values, (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(knots.multiplicities, (std::vector<std::uint32_t>{3, 1, 3}));
}

}  // namespace
}  // namespace morvi::topology::prismatic
