// The chain searches' refusals on real solids: spline ends must meet within
// 2^-10 of the linear tolerance, and two arcs join only when they share
// their circle's angular parameter, not only the circle.

#include "topology/boolean/finishing/collinear_chain_discovery.h"

#include <gtest/gtest.h>

#include <set>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/boolean/finishing/split_edge_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/boolean/boolean_provenance.h"
#include "topology/brep/brep.h"

namespace morvi::topology {
namespace {

using namespace testing;

SolidUnionResult discoveryResultOf(const PlanarSolid& solid) {
    SolidUnionResult result;
    result.brep = solid.brep;
    for (const Face& face : solid.brep->storage.faces) result.faceSources.push_back({face.id, {5, 5}, face.id});
    resolveResultProvenance(result);
    return result;
}

// The storage with `edge`'s curve replaced through `change`.
template <class Change>
std::shared_ptr<const Brep> withEdgeCurveChanged(const Brep& brep, const EdgeId& edge, Change change) {
    BrepStorage s = brep.storage;
    for (geometry::AnalyticCurve& curve : s.curves)
        if (curve.id() == brep.findEdge(edge)->curve) curve = change(curve);
    return makeBrep(std::move(s));
}

TEST(CollinearChainDiscovery, SplineEndsMustMeetWithinAThousandthOfTheTolerance) {
    const Profile outline{lineCurve({0, 0}, {4, 0}), lineCurve({4, 0}, {4, 2}),
                          splineCurve(3, {{4, 2}, {3, 3}, {1, 3}, {0, 2}}, {0, 1}, {4, 4}), lineCurve({0, 2}, {0, 0})};
    const SolidUnionResult plate = discoveryResultOf(makeCurvedPrism(900, outline, 0.0, 1.0));
    EdgeId spline;
    for (const Edge& e : plate.brep->storage.edges)
        if (plate.brep->findCurve(e.curve)->kind() == geometry::CurveKind::bspline) spline = e.id;
    const SplitEdges cut = splitBezierEdge(plate, spline, {0.5});
    ASSERT_TRUE(findSplineChain(*cut.result.brep, 1e-5, {}).has_value());
    EXPECT_FALSE(findSplineChain(*cut.result.brep, 1e-5, {cut.cutPoints.front()}).has_value());
    // Move the second piece's end at the cut along z.
    for (const double gap : {5e-9, 1e-8}) {
        SCOPED_TRACE(gap);
        const auto moved =
            withEdgeCurveChanged(*cut.result.brep, cut.pieces.back(), [&](const geometry::AnalyticCurve& c) {
                const auto& b = std::get<geometry::BSplineCurve>(c.value());
                std::vector<geometry::Point3> points = b.controlPoints();
                points.front() = points.front() + geometry::Vector3(0, 0, gap);
                return geometry::AnalyticCurve(geometry::BSplineCurve(b.id(), b.degree(), points, b.knotValues(),
                                                                      b.multiplicities(), false, false));
            });
        EXPECT_EQ(findSplineChain(*moved, 1e-5, {}).has_value(), gap < 9.765625e-9);
    }
}

TEST(CollinearChainDiscovery, ArcsJoinOnlyWithOneAngularParameter) {
    const SolidUnionResult cylinder = discoveryResultOf(makeBandCylinder(900, {0, 0}, 1.0, 0.0, 2.0));
    ASSERT_TRUE(findCircleChain(*cylinder.brep, 1e-5, 1e-8).has_value());
    // The later arc of the first chain on its circle turned by a quarter,
    // its angles kept: the join test still passes on the first arc's angles,
    // but the two no longer share one angular parameter.
    const CollinearChain chain = *findCircleChain(*cylinder.brep, 1e-5, 1e-8);
    const auto turned = withEdgeCurveChanged(*cylinder.brep, chain.secondEdge, [](const geometry::AnalyticCurve& c) {
        const auto& arc = std::get<geometry::CircularCurve>(c.value());
        const geometry::AxisPlacement3& p = arc.placement();
        return geometry::AnalyticCurve(geometry::CircularCurve(
            arc.id(), geometry::AxisPlacement3(p.origin(), p.axis(), p.yDirection()), arc.radius(), arc.domain()));
    });
    const std::optional<CollinearChain> after = findCircleChain(*turned, 1e-5, 1e-8);
    EXPECT_TRUE(!after || after->sharedVertex != chain.sharedVertex);
    // Within the scope of a vertex the line search never looks elsewhere.
    const std::set<VertexId> nowhere{VertexId(900, 999999)};
    const CollinearVertexScope scope(&nowhere);
    EXPECT_FALSE(findCircleChain(*cylinder.brep, 1e-5, 1e-8).has_value());
}

}  // namespace
}  // namespace morvi::topology
