// Span reduction of cubic spline edges on real Boolean results: an edge of a
// union re-expressed as a many-span Bézier chain with exact p-curves loses
// every span it does not need, keeps its identities, its solid's volume and
// validity; edges too short in spans, and cancellation, behave as promised.

#include "topology/boolean/finishing/edge_span_reduction.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/boolean/boolean_cases.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;

geometry::ParameterPoint2 chainPlaneParameters(const geometry::AnalyticSurface& surface, const geometry::Point3& p) {
    const geometry::AxisPlacement3& frame = std::get<geometry::PlanarSurface>(surface.value()).placement();
    const geometry::Vector3 d = p - frame.origin();
    return {geometry::dot(d, frame.xDirection()), geometry::dot(d, frame.yDirection())};
}

// The L union with its first edge's line re-expressed as `spans` cubic
// Bézier spans at the line's own parameter, with exact B-spline p-curves on
// both of its faces.
SolidUnionResult unionWithChainEdge(std::size_t spans) {
    const std::vector<SolidUnionOperand> operands = operandsOf({box(0, 0, 0, 2, 1, 1), box(0, 0, 1, 1, 1, 2)});
    SolidUnionResult result = evaluateSolidBoolean(SolidBooleanOperation::unite, operands, 900, {}, {}, {},
                                                   newestSolidUnionCanonicalization());
    BrepStorage s = result.brep->storage;
    const Edge edge = s.edges.front();
    geometry::AnalyticCurve& curve =
        *std::find_if(s.curves.begin(), s.curves.end(), [&](const auto& c) { return c.id() == edge.curve; });
    const geometry::ParameterDomain d = curve.domain();
    std::vector<double> knots;
    std::vector<geometry::Point3> controls;
    for (std::size_t k = 0; k <= 3 * spans; ++k) {
        const double t = d.lower + d.width() * static_cast<double>(k) / (3.0 * spans);
        if (k % 3 == 0) knots.push_back(t);
        controls.push_back(curve.pointAt(t));
    }
    const std::vector<std::uint32_t> multiplicities = bezierMultiplicities(knots.size());
    curve = geometry::BSplineCurve(curve.id(), 3, controls, knots, multiplicities, false, false);
    std::erase_if(s.pCurves, [&](const PCurve& p) { return p.edge == edge.id; });
    std::uint64_t next = 50000;
    for (const Face& face : s.faces) {
        bool uses = false;
        for (const FaceBoundId& b : face.bounds)
            for (const EdgeUseId& u : result.brep->findLoop(result.brep->findFaceBound(b)->loop)->edgeUses)
                uses = uses || result.brep->findEdgeUse(u)->edge == edge.id;
        if (!uses) continue;
        const geometry::AnalyticSurface& plane = *result.brep->findSurface(face.surface);
        std::vector<geometry::ParameterPoint2> images;
        for (const geometry::Point3& p : controls) images.push_back(chainPlaneParameters(plane, p));
        s.pCurves.push_back(PCurve{PCurveId(900, next++), edge.id, face.surface, 0,
                                   geometry::ParameterBSplineCurve(3, images, knots, multiplicities, false, false),
                                   std::nullopt});
    }
    result.brep = makeBrep(std::move(s));
    return result;
}

TEST(EdgeSpanReduction, AStraightChainOfNineSpansBecomesOneSpan) {
    const SolidUnionResult given = unionWithChainEdge(9);
    ASSERT_TRUE(validateBrep(*given.brep, {}).valid);
    const SolidUnionResult reduced = reduceEdgeSpans(given, {}, {}, {});
    ASSERT_NE(reduced.brep, nullptr);
    ASSERT_NE(reduced.brep, given.brep);
    EXPECT_TRUE(validateBrep(*reduced.brep, {}).valid);
    EXPECT_NEAR(planarBrepVolume(*reduced.brep), 3.0, 1e-12);
    const Edge& before = given.brep->storage.edges.front();
    const Edge& after = reduced.brep->storage.edges.front();
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.curve, before.curve);
    EXPECT_EQ(after.start, before.start);
    EXPECT_EQ(after.sameSense, before.sameSense);
    const auto& spline = std::get<geometry::BSplineCurve>(reduced.brep->findCurve(after.curve)->value());
    EXPECT_EQ(spline.knotValues().size(), 2u);
    EXPECT_EQ(spline.controlPoints().size(), 4u);
    std::size_t pcurves = 0;
    for (const PCurve& p : reduced.brep->storage.pCurves) {
        if (p.edge != after.id) continue;
        ++pcurves;
        const auto& image = std::get<geometry::ParameterBSplineCurve>(p.curve.value());
        EXPECT_EQ(image.knotValues(), spline.knotValues());
        EXPECT_EQ(image.controlPoints().size(), 4u);
    }
    EXPECT_EQ(pcurves, 2u);
    // Identities and provenance are untouched.
    EXPECT_EQ(reduced.brep->storage.edges.size(), given.brep->storage.edges.size());
    EXPECT_EQ(reduced.entityProvenance, given.entityProvenance);
    // The chain still traces the same segment.
    const auto& old = std::get<geometry::BSplineCurve>(given.brep->findCurve(before.curve)->value());
    for (int i = 0; i <= 16; ++i) {
        const double t = old.domain().lower + old.domain().width() * i / 16.0;
        EXPECT_LT((spline.evaluate(t).point - old.evaluate(t).point).length(), 1e-12);
    }
}

TEST(EdgeSpanReduction, FewSpansDefinitiveResultsAndCancellation) {
    // Eight knot values (seven spans) are never reduced.
    const SolidUnionResult seven = unionWithChainEdge(7);
    EXPECT_EQ(reduceEdgeSpans(seven, {}, {}, {}).brep, seven.brep);
    const SolidUnionResult nine = unionWithChainEdge(9);
    const SolidUnionResult cancelled = reduceEdgeSpans(nine, {}, {}, [] { return true; });
    EXPECT_EQ(cancelled.brep, nullptr);
    EXPECT_EQ(cancelled.code, "union_cancelled");
    EXPECT_EQ(cancelled.message, "Solid Boolean cancelled");
    EXPECT_TRUE(cancelled.entityProvenance.empty());
    SolidUnionResult definitive = nine;
    definitive.definitive = true;
    bool asked = false;
    EXPECT_EQ(reduceEdgeSpans(definitive, {}, {}, [&] { return asked = true; }).brep, nine.brep);
    EXPECT_FALSE(asked);
}

TEST(EdgeSpanReduction, MergedSpanKeepsEndsAndEndDerivatives) {
    // A chain of two spans of one cubic, cut at 1/3: merging gives the cubic
    // back exactly, and the deviation bound is zero.
    const geometry::Point3 p0(0, 0, 0), p1(1, 2, 0), p2(3, 2, 1), p3(4, 0, 0);
    auto at = [&](double s) {
        const double r = 1 - s;
        return geometry::Point3(
            r * r * r * p0.x() + 3 * r * r * s * p1.x() + 3 * r * s * s * p2.x() + s * s * s * p3.x(),
            r * r * r * p0.y() + 3 * r * r * s * p1.y() + 3 * r * s * s * p2.y() + s * s * s * p3.y(),
            r * r * r * p0.z() + 3 * r * r * s * p1.z() + 3 * r * s * s * p2.z() + s * s * s * p3.z());
    };
    // The two sub-spans over [0, 1/3] and [1/3, 1] by the curve's own points
    // and derivatives (Hermite form).
    const double c = 1.0 / 3.0;
    auto derivative = [&](double s) {
        const double r = 1 - s;
        return 3 * (r * r * (p1 - p0) + 2 * r * s * (p2 - p1) + s * s * (p3 - p2));
    };
    const BezierChain3 chain{{0.0, c, 1.0},
                             {p0, p0 + (c / 3) * derivative(0), at(c) - (c / 3) * derivative(c), at(c),
                              at(c) + ((1 - c) / 3) * derivative(c), p3 - ((1 - c) / 3) * derivative(1), p3}};
    const std::array<geometry::Point3, 4> merged = mergedBezierSpan3(chain, 0, 2);
    EXPECT_LT((merged[1] - p1).length(), 1e-12);
    EXPECT_LT((merged[2] - p2).length(), 1e-12);
    const std::array<double, 3> gap = bezierSpanDeviation3(chain, 0, 2, merged);
    EXPECT_LT(std::max({gap[0], gap[1], gap[2]}), 1e-12);
}

}  // namespace
}  // namespace morvi::topology
