// Joining clamped B-spline edges that continue each other, per join and in
// the batch stage: the joined edge traces exactly the curve its pieces
// traced, the solid keeps its volume, and both ways give the same solid.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/finishing/split_edge_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/boolean/boolean_provenance.h"
#include "topology/boolean/finishing/collinear_chain_merge.h"
#include "topology/boolean/finishing/collinear_edge_consolidation.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;

// A plate whose back side is one cubic Bézier span from (4, 2) to (0, 2).
struct SplinePlate {
    SolidUnionResult result;
    EdgeId topSpline;
    geometry::BSplineCurve curve;
};

SplinePlate splinePlate() {
    const Profile outline{lineCurve({0, 0}, {4, 0}), lineCurve({4, 0}, {4, 2}),
                          splineCurve(3, {{4, 2}, {3, 3}, {1, 3}, {0, 2}}, {0, 1}, {4, 4}), lineCurve({0, 2}, {0, 0})};
    const PlanarSolid plate = makeCurvedPrism(900, outline, 0.0, 1.0);
    SolidUnionResult result;
    result.brep = plate.brep;
    for (const Face& face : plate.brep->storage.faces) result.faceSources.push_back({face.id, {5, 5}, face.id});
    resolveResultProvenance(result);
    for (const Edge& edge : plate.brep->storage.edges) {
        const auto* spline = std::get_if<geometry::BSplineCurve>(&plate.brep->findCurve(edge.curve)->value());
        if (spline != nullptr && plate.brep->findVertex(edge.start)->position.z() == 1.0)
            return {result, edge.id, *spline};
    }
    throw std::logic_error("the plate has no top spline edge");
}

TEST(SplineEdgeJoin, PiecesOfOneSpanJoinBackPerJoinAndInOneBatch) {
    const SplinePlate plate = splinePlate();
    const SplitEdges cut = splitBezierEdge(plate.result, plate.topSpline, {0.3, 0.55});
    ASSERT_TRUE(validateBrep(*cut.result.brep, {}).valid);
    const double volume = prismaticBrepVolume(*plate.result.brep);

    for (const std::uint32_t revision : {5u, 9u}) {
        SCOPED_TRACE(revision);
        const GeometryRevisionScope scope(revision);
        const SolidUnionResult joined = consolidateSplineEdges(cut.result, {}, {}, {});
        ASSERT_NE(joined.brep, nullptr) << joined.message;
        EXPECT_TRUE(validateBrep(*joined.brep, {}).valid);
        EXPECT_EQ(joined.brep->storage.edges.size(), plate.result.brep->storage.edges.size());
        EXPECT_NEAR(prismaticBrepVolume(*joined.brep), volume, 1e-12 * volume);
        ASSERT_EQ(joined.edgeMerges.size(), 1u);
        std::vector<ResultEntity> pieces(cut.pieces.begin(), cut.pieces.end());
        std::sort(pieces.begin(), pieces.end());
        EXPECT_EQ(joined.edgeMerges[0].replaced, pieces);

        const Edge& made = *joined.brep->findEdge(std::get<EdgeId>(joined.edgeMerges[0].merged));
        const auto& spline = std::get<geometry::BSplineCurve>(joined.brep->findCurve(made.curve)->value());
        EXPECT_EQ(spline.controlPoints().size(), 10u);
        EXPECT_EQ(spline.multiplicities(), (std::vector<std::uint32_t>{4, 3, 3, 4}));
        // Each span of the joined curve is one piece, an affine
        // reparameterisation of the original over its cut parameters,
        // in one direction or the other.
        std::vector<double> original{0.0, 0.3, 0.55, 1.0};
        const std::vector<double>& knots = spline.knotValues();
        ASSERT_EQ(knots.size(), 4u);
        if ((spline.evaluate(knots.front()).point - plate.curve.evaluate(0.0).point).length() > 1e-12)
            std::reverse(original.begin(), original.end());
        for (std::size_t span = 0; span < 3; ++span) {
            for (int i = 0; i <= 10; ++i) {
                const double f = i / 10.0;
                const double tj = knots[span] + f * (knots[span + 1] - knots[span]);
                const double to = original[span] + f * (original[span + 1] - original[span]);
                EXPECT_LT((spline.evaluate(tj).point - plate.curve.evaluate(to).point).length(), 1e-12);
            }
        }
    }
}

TEST(SplineEdgeJoin, WorkBudgetCountsJoinsAndTheLastSweep) {
    const SplinePlate plate = splinePlate();
    const SolidUnionResult given = splitBezierEdge(plate.result, plate.topSpline, {0.3, 0.55}).result;
    for (const std::uint32_t revision : {5u, 9u}) {
        SCOPED_TRACE(revision);
        const GeometryRevisionScope scope(revision);
        SolidUnionLimits three;
        three.maxWork = 3;
        SolidUnionLimits two;
        two.maxWork = 2;
        EXPECT_NE(consolidateSplineEdges(given, {}, three, {}).brep, nullptr);
        const SolidUnionResult spent = consolidateSplineEdges(given, {}, two, {});
        EXPECT_EQ(spent.code, "union_budget");
        EXPECT_EQ(spent.message, "Collinear edge consolidation exceeded its work budget");
        // Nothing to join: one charge and the same B-rep.
        EXPECT_EQ(consolidateSplineEdges(plate.result, {}, {}, {}).brep, plate.result.brep);
    }
}

TEST(SplineEdgeJoin, PiecesJoinAndReverseAsTheirCurvesDo) {
    using geometry::Point3;
    const SplinePiece first{3, {Point3(0, 0, 0), Point3(1, 1, 0), Point3(2, 1, 0), Point3(3, 0, 0)}, {0, 1}, {4, 4}};
    const SplinePiece second{3, {Point3(3, 0, 0), Point3(4, -2, 0), Point3(5, 1, 1), Point3(6, 0, 2)}, {0, 2}, {4, 4}};
    const SplinePiece joined = joinSplinePieces(first, second);
    EXPECT_EQ(joined.controlPoints.size(), 7u);
    EXPECT_EQ(joined.knotValues, (std::vector<double>{0, 1, 3}));
    EXPECT_EQ(joined.multiplicities, (std::vector<std::uint32_t>{4, 3, 4}));
    auto curveOf = [](const SplinePiece& p) {
        return geometry::BSplineCurve(CurveId(1, 1), p.degree, p.controlPoints, p.knotValues, p.multiplicities, false,
                                      false);
    };
    const geometry::BSplineCurve a = curveOf(first);
    const geometry::BSplineCurve b = curveOf(second);
    const geometry::BSplineCurve j = curveOf(joined);
    for (int i = 0; i <= 30; ++i) {
        const double t = 3.0 * i / 30.0;
        const Point3 expected = t <= 1.0 ? a.evaluate(t).point : b.evaluate(t - 1.0).point;
        EXPECT_LT((j.evaluate(t).point - expected).length(), 1e-12) << t;
    }

    const SplinePiece uneven{
        2, {Point3(0, 0, 0), Point3(1, 2, 0), Point3(2, 2, 1), Point3(4, 0, 0)}, {0, 0.25, 1}, {3, 1, 3}};
    const SplinePiece reversed = reverseSplinePiece(uneven);
    EXPECT_EQ(reversed.knotValues, (std::vector<double>{0, 0.75, 1}));
    EXPECT_EQ(reversed.multiplicities, (std::vector<std::uint32_t>{3, 1, 3}));
    const geometry::BSplineCurve forward = curveOf(uneven);
    const geometry::BSplineCurve backward = curveOf(reversed);
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        EXPECT_LT((backward.evaluate(t).point - forward.evaluate(1.0 - t).point).length(), 1e-12) << t;
    }
}

}  // namespace
}  // namespace morvi::topology
