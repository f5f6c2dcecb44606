// Joining edges that continue one line or circle, on real Boolean results
// whose edges were cut where an operand touched them: the joined result must
// validate, keep its volume, have the minimal edge count, and name for every
// joined edge the pieces and operand entities it stands for.

#include "topology/boolean/finishing/collinear_edge_consolidation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/boolean_cases.h"
#include "tests/topology/boolean/finishing/reference_planar_breps.h"
#include "tests/topology/boolean/finishing/split_edge_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/boolean_provenance.h"
#include "topology/boolean/finishing/collinear_chain_discovery.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;

// An L of two boxes: 8 faces, 18 edges, 12 vertices, volume 3.
SolidUnionResult lShapeUnion() {
    const std::vector<SolidUnionOperand> operands = operandsOf({box(0, 0, 0, 2, 1, 1), box(0, 0, 1, 1, 1, 2)});
    return evaluateSolidBoolean(SolidBooleanOperation::unite, operands, 900, {}, {}, {},
                                newestSolidUnionCanonicalization());
}

const EntityProvenance* collinearProvenanceOf(const SolidUnionResult& result, const ResultEntity& entity) {
    const auto found = std::find_if(result.entityProvenance.begin(), result.entityProvenance.end(),
                                    [&](const EntityProvenance& r) { return r.entity == entity; });
    return found == result.entityProvenance.end() ? nullptr : &*found;
}

std::vector<double> evenEdgeCuts(const Brep& brep, const EdgeId& edge, std::size_t pieces) {
    const geometry::ParameterDomain d = brep.findCurve(brep.findEdge(edge)->curve)->domain();
    std::vector<double> cuts;
    for (std::size_t k = 1; k < pieces; ++k) cuts.push_back(d.lower + d.width() * static_cast<double>(k) / pieces);
    return cuts;
}

std::vector<ResultEntity> edgeEntitiesOf(std::vector<EdgeId> edges) {
    std::sort(edges.begin(), edges.end());
    return {edges.begin(), edges.end()};
}

std::set<std::vector<double>> collinearVertexPositions(const Brep& brep) {
    std::set<std::vector<double>> out;
    for (const Vertex& v : brep.storage.vertices) out.insert({v.position.x(), v.position.y(), v.position.z()});
    return out;
}

TEST(CollinearEdgeConsolidation, CutEdgesOfAUnionJoinBackToTheMinimalSolid) {
    const SolidUnionResult lShape = lShapeUnion();
    ASSERT_NE(lShape.brep, nullptr) << lShape.message;
    ASSERT_EQ(lShape.brep->storage.edges.size(), 18u);
    const EdgeId a = lShape.brep->storage.edges[0].id;
    const EdgeId b = lShape.brep->storage.edges[7].id;
    const SplitEdges cutA = splitEdge(lShape, a, evenEdgeCuts(*lShape.brep, a, 3));
    const SplitEdges cutB = splitEdge(cutA.result, b, evenEdgeCuts(*lShape.brep, b, 2));
    // B's two pieces straddle the ends of their loops' lists.
    const SolidUnionResult given = straddleLoopEnds(cutB.result, cutB.pieces);
    ASSERT_TRUE(validateBrep(*given.brep, {}).valid);
    ASSERT_EQ(given.brep->storage.edges.size(), 21u);

    const SolidUnionResult joined = consolidateCollinearLineEdges(given, {}, {}, {});
    ASSERT_NE(joined.brep, nullptr) << joined.code << ": " << joined.message;
    EXPECT_EQ(joined.code, lShape.code);
    EXPECT_TRUE(validateBrep(*joined.brep, {}).valid);
    EXPECT_EQ(joined.brep->storage.edges.size(), 18u);
    EXPECT_EQ(joined.brep->storage.faces.size(), 8u);
    EXPECT_EQ(collinearVertexPositions(*joined.brep), collinearVertexPositions(*lShape.brep));
    EXPECT_NEAR(planarBrepVolume(*joined.brep), 3.0, 1e-12);

    // One record per joined edge, ordered by the pieces they stand for; each
    // joined edge has the cut edge's operand sources.
    ASSERT_EQ(joined.edgeMerges.size(), 2u);
    const std::vector<ResultEntity> piecesA = edgeEntitiesOf(cutA.pieces);
    const std::vector<ResultEntity> piecesB = edgeEntitiesOf(cutB.pieces);
    EXPECT_EQ(joined.edgeMerges[0].replaced, std::min(piecesA, piecesB));
    EXPECT_EQ(joined.edgeMerges[1].replaced, std::max(piecesA, piecesB));
    for (const EntityMerge& merge : joined.edgeMerges) {
        const EdgeId made = std::get<EdgeId>(merge.merged);
        EXPECT_NE(joined.brep->findEdge(made), nullptr);
        EXPECT_EQ(made.namespaceWord(), 900u);
        const EdgeId original = merge.replaced == piecesA ? a : b;
        ASSERT_NE(collinearProvenanceOf(joined, made), nullptr);
        EXPECT_EQ(collinearProvenanceOf(joined, made)->sources, collinearProvenanceOf(lShape, original)->sources);
    }
    // Where B's pieces straddled a loop's end, the joined use opens the list.
    const EdgeId joinedB = std::get<EdgeId>(joined.edgeMerges[joined.edgeMerges[0].replaced == piecesB ? 0 : 1].merged);
    std::size_t loopsOfB = 0;
    for (const Loop& loop : joined.brep->storage.loops) {
        for (std::size_t i = 0; i < loop.edgeUses.size(); ++i) {
            if (joined.brep->findEdgeUse(loop.edgeUses[i])->edge != joinedB) continue;
            ++loopsOfB;
            EXPECT_EQ(i, 0u);
        }
    }
    EXPECT_EQ(loopsOfB, 2u);
    EXPECT_EQ(joined.entityProvenance.size(), 8u + 18u + 12u);
    for (const VertexId& cut : cutA.cutPoints) EXPECT_EQ(joined.brep->findVertex(cut), nullptr);
}

TEST(CollinearEdgeConsolidation, TwoHundredPiecesBecomeOneEdge) {
    const SolidUnionResult lShape = lShapeUnion();
    const EdgeId edge = lShape.brep->storage.edges[0].id;
    const SplitEdges cut = splitEdge(lShape, edge, evenEdgeCuts(*lShape.brep, edge, 200));
    ASSERT_EQ(cut.result.brep->storage.edges.size(), 18u + 199u);
    const SolidUnionResult joined = consolidateCollinearLineEdges(cut.result, {}, {}, {});
    ASSERT_NE(joined.brep, nullptr) << joined.message;
    EXPECT_TRUE(validateBrep(*joined.brep, {}).valid);
    EXPECT_EQ(joined.brep->storage.edges.size(), 18u);
    EXPECT_EQ(collinearVertexPositions(*joined.brep), collinearVertexPositions(*lShape.brep));
    ASSERT_EQ(joined.edgeMerges.size(), 1u);
    EXPECT_EQ(joined.edgeMerges[0].replaced, edgeEntitiesOf(cut.pieces));
    const Edge& made = *joined.brep->findEdge(std::get<EdgeId>(joined.edgeMerges[0].merged));
    const geometry::AnalyticCurve& line = *joined.brep->findCurve(made.curve);
    EXPECT_EQ(line.kind(), geometry::CurveKind::straightLine);
    EXPECT_NEAR(line.domain().width(), lShape.brep->findCurve(lShape.brep->findEdge(edge)->curve)->domain().width(),
                1e-12);
}

#ifdef MORVI_TEST_WITH_OCCT
TEST(CollinearEdgeConsolidation, EdgeCountsMatchTheReferenceUnification) {
    const SolidUnionResult lShape = lShapeUnion();
    for (const std::size_t pieces : {2u, 5u, 200u}) {
        SCOPED_TRACE(pieces);
        SolidUnionResult given = lShape;
        // Cut three edges, one of them on each axis.
        for (const std::size_t index : {0u, 4u, 9u}) {
            const EdgeId edge = lShape.brep->storage.edges[index].id;
            given = splitEdge(given, edge, evenEdgeCuts(*lShape.brep, edge, pieces)).result;
        }
        const TopoDS_Shape reference = referencePlanarBrep(*given.brep);
        ASSERT_EQ(edgeCount(reference), given.brep->storage.edges.size());
        const SolidUnionResult joined = consolidateCollinearLineEdges(given, {}, {}, {});
        ASSERT_NE(joined.brep, nullptr) << joined.message;
        EXPECT_EQ(joined.brep->storage.edges.size(), unifiedEdgeCount(reference));
        EXPECT_EQ(joined.brep->storage.edges.size(), 18u);
    }
}
#endif

// A result whose identities use a second namespace for one curve.
SolidUnionResult withForeignCurveId(const SolidUnionResult& result) {
    BrepStorage s = result.brep->storage;
    const Edge& edge = s.edges.front();
    const CurveId foreign(77, 1);
    for (auto& c : s.curves)
        if (c.id() == edge.curve)
            c = geometry::StraightLineCurve(foreign, std::get<geometry::StraightLineCurve>(c.value()).origin(),
                                            std::get<geometry::StraightLineCurve>(c.value()).direction(), c.domain());
    s.edges.front().curve = foreign;
    SolidUnionResult out = result;
    out.brep = makeBrep(std::move(s));
    return out;
}

TEST(CollinearEdgeConsolidation, FailuresBudgetAndCancellationAreResults) {
    const SolidUnionResult lShape = lShapeUnion();
    const EdgeId edge = lShape.brep->storage.edges[0].id;
    const SolidUnionResult given = splitEdge(lShape, edge, evenEdgeCuts(*lShape.brep, edge, 2)).result;
    const auto yes = [] { return true; };
    SolidUnionLimits budget0;
    budget0.maxWork = 0;
    SolidUnionLimits budget1;
    budget1.maxWork = 1;
    SolidUnionLimits budget2;
    budget2.maxWork = 2;
    BrepStorage broken = given.brep->storage;
    broken.faces.pop_back();
    SolidUnionResult invalid = given;
    invalid.brep = makeBrep(broken);

    struct Case {
        const char* name;
        const SolidUnionResult& input;
        SolidUnionLimits limits;
        std::function<bool()> cancel;
        const char* code;
        const char* message;
    };
    const SolidUnionResult twoNamespaces = withForeignCurveId(given);
    const Case cases[] = {
        {"no budget", given, budget0, {}, "union_budget", "Collinear edge consolidation exceeded its work budget"},
        // One join needs two searches: the one that finds it and the last one.
        {"budget for one search",
         given,
         budget1,
         {},
         "union_budget",
         "Collinear edge consolidation exceeded its work budget"},
        {"cancelled", given, {}, yes, "union_cancelled", "Solid Boolean cancelled"},
        {"invalid input",
         invalid,
         {},
         {},
         "union_edge_consolidation",
         "Collinear consolidation requires a validated Boolean result"},
        {"two namespaces",
         twoNamespaces,
         {},
         {},
         "union_edge_consolidation",
         "Collinear consolidation requires one result ID namespace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SolidUnionResult out = consolidateCollinearLineEdges(c.input, {}, c.limits, c.cancel);
        EXPECT_EQ(out.brep, nullptr);
        EXPECT_EQ(out.code, c.code);
        EXPECT_EQ(out.message, c.message);
        EXPECT_FALSE(out.definitive);
        EXPECT_TRUE(out.entityProvenance.empty());
        EXPECT_TRUE(out.edgeMerges.empty());
    }
    EXPECT_EQ(consolidateCollinearLineEdges(given, {}, budget2, {}).brep->storage.edges.size(), 18u);
    // Nothing to join: the very same B-rep comes back.
    EXPECT_EQ(consolidateCollinearLineEdges(lShape, {}, {}, {}).brep, lShape.brep);
    // A definitive result passes untouched, without asking the callback.
    SolidUnionResult definitive = given;
    definitive.definitive = true;
    bool asked = false;
    const SolidUnionResult passed = consolidateCollinearLineEdges(definitive, {}, {}, [&] { return asked = true; });
    EXPECT_EQ(passed.brep, given.brep);
    EXPECT_FALSE(asked);
}

TEST(CollinearEdgeConsolidation, ScopedJoinsOnlyAtItsVerticesAndAcceptsForeignIdentities) {
    const SolidUnionResult lShape = lShapeUnion();
    const EdgeId edge = lShape.brep->storage.edges[0].id;
    const SplitEdges cut = splitEdge(lShape, edge, evenEdgeCuts(*lShape.brep, edge, 3));
    const std::set<VertexId> scope{cut.cutPoints.front()};
    const SolidUnionResult given = withForeignCurveId(cut.result);
    const SolidUnionResult joined = consolidateCollinearEdgesInScope(given, &scope, {}, {}, {});
    ASSERT_NE(joined.brep, nullptr) << joined.message;
    EXPECT_TRUE(validateBrep(*joined.brep, {}).valid);
    EXPECT_EQ(joined.brep->storage.edges.size(), 19u);
    EXPECT_EQ(joined.brep->findVertex(cut.cutPoints.front()), nullptr);
    EXPECT_NE(joined.brep->findVertex(cut.cutPoints.back()), nullptr);
    EXPECT_EQ(collinearVertexScope(), nullptr);
    // Outside the scope the unscoped pass refuses the foreign namespace.
    EXPECT_EQ(consolidateCollinearLineEdges(given, {}, {}, {}).code, "union_edge_consolidation");
    // Budget failures of the scoped call come back as they are.
    SolidUnionLimits none;
    none.maxWork = 0;
    EXPECT_EQ(consolidateCollinearEdgesInScope(given, &scope, {}, none, {}).code, "union_budget");
}

// A cylinder whose rims are two half circles each; its faces stand for
// themselves.
SolidUnionResult bandCylinderResult() {
    const PlanarSolid cylinder = makeBandCylinder(900, {0, 0}, 1.0, 0.0, 2.0);
    SolidUnionResult result;
    result.brep = cylinder.brep;
    for (const Face& face : cylinder.brep->storage.faces) result.faceSources.push_back({face.id, {5, 5}, face.id});
    resolveResultProvenance(result);
    return result;
}

TEST(CollinearEdgeConsolidation, ArcsOfOneCircleBecomeOneClosedEdge) {
    const SolidUnionResult cylinder = bandCylinderResult();
    ASSERT_NE(cylinder.brep, nullptr);
    const std::size_t edges = cylinder.brep->storage.edges.size();
    // Cut one half circle into three arcs as well.
    EdgeId arc;
    for (const Edge& e : cylinder.brep->storage.edges)
        if (cylinder.brep->findCurve(e.curve)->kind() == geometry::CurveKind::circular) arc = e.id;
    const SplitEdges cut = splitEdge(cylinder, arc, evenEdgeCuts(*cylinder.brep, arc, 3));
    ASSERT_TRUE(validateBrep(*cut.result.brep, {}).valid);

    // Per-join validation up to revision 20, one validation at the end from
    // 21: the same result.
    for (const std::uint32_t revision : {20u, 21u})
        for (const SolidUnionResult* input : {&cylinder, &cut.result}) {
            SCOPED_TRACE(revision);
            const GeometryRevisionScope scope(revision);
            const SolidUnionResult joined = consolidateCollinearEdges(*input, {}, {}, {});
            ASSERT_NE(joined.brep, nullptr) << joined.message;
            EXPECT_TRUE(validateBrep(*joined.brep, {}).valid);
            // Each rim is one closed circle: two edges fewer than the two half
            // circles a rim had.
            EXPECT_EQ(joined.brep->storage.edges.size(), edges - 2);
            std::size_t circles = 0;
            for (const Edge& e : joined.brep->storage.edges) {
                const geometry::AnalyticCurve& curve = *joined.brep->findCurve(e.curve);
                if (curve.kind() != geometry::CurveKind::circular) continue;
                ++circles;
                EXPECT_EQ(e.start, e.end);
                EXPECT_NEAR(curve.domain().width(), 2 * std::numbers::pi, 1e-12);
            }
            EXPECT_EQ(circles, 2u);
            // The straight-line pass leaves arcs alone.
            EXPECT_EQ(consolidateCollinearLineEdges(*input, {}, {}, {}).brep, input->brep);
        }
}

TEST(CollinearEdgeConsolidation, ArcDomainsJoinAcrossTheParameterOrigin) {
    const geometry::AxisPlacement3 frame(geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                         geometry::Direction3(1, 0, 0));
    auto arc = [&](double a, double b) { return geometry::CircularCurve(CurveId(1, 1), frame, 1.0, {a, b}); };
    const geometry::Point3 east(1, 0, 0);
    const geometry::Point3 north(0, 1, 0);
    struct Case {
        const char* name;
        geometry::CircularCurve first;
        geometry::CircularCurve second;
        geometry::Point3 shared;
        std::optional<ArcJoin> expected;
    };
    const Case cases[] = {
        {"second follows", arc(0, std::numbers::pi / 2), arc(std::numbers::pi / 2, std::numbers::pi), north,
         ArcJoin{0, std::numbers::pi, true}},
        {"second leads", arc(std::numbers::pi / 2, std::numbers::pi), arc(0, std::numbers::pi / 2), north,
         ArcJoin{0, std::numbers::pi, false}},
        {"across 2 std::numbers::pi", arc(std::numbers::pi, 2 * std::numbers::pi), arc(0, std::numbers::pi / 2), east,
         ArcJoin{std::numbers::pi, 2.5 * std::numbers::pi, true}},
        {"more than a turn", arc(0, 1.5 * std::numbers::pi), arc(1.5 * std::numbers::pi, 3.5 * std::numbers::pi - 0.1),
         geometry::Point3(0, -1, 0), std::nullopt},
        {"shared point elsewhere", arc(0, std::numbers::pi / 2), arc(std::numbers::pi / 2, std::numbers::pi), east,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ArcJoin> join = joinArcDomains(c.first, c.second, c.shared, 1e-5, 1e-8);
        ASSERT_EQ(join.has_value(), c.expected.has_value());
        if (!join) continue;
        EXPECT_NEAR(join->start, c.expected->start, 1e-12);
        EXPECT_NEAR(join->end, c.expected->end, 1e-12);
        EXPECT_EQ(join->firstLeads, c.expected->firstLeads);
    }
}

// A box with a closed round cavity: the exact prismatic engine cuts the
// box's four vertical edges at the cavity's two levels; the finishing joins
// the side faces and then each edge's three pieces back into one.
TEST(CollinearEdgeConsolidation, TheBooleanEntryJoinsEdgesItsEngineCut) {
    const PlanarSolid block = makeCurvedPrism(1, rectangleProfile(0, 0, 4, 4), 0.0, 4.0);
    const PlanarSolid tool = makeCurvedPrism(2, circleProfile({2, 2}, 1.0, true), 1.0, 3.0);
    const std::vector<SolidUnionOperand> operands{operandOf(block, 11), operandOf(tool, 12)};
    const SolidUnionResult result = evaluateSolidBoolean(SolidBooleanOperation::subtract, operands, 900, {}, {}, {},
                                                         newestSolidUnionCanonicalization());
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
    EXPECT_NEAR(prismaticBrepVolume(*result.brep), 64.0 - 2.0 * std::numbers::pi, 1e-9);
    // The four vertical edges, each joined from three pieces.
    ASSERT_EQ(result.edgeMerges.size(), 4u);
    for (const EntityMerge& merge : result.edgeMerges) {
        EXPECT_EQ(merge.replaced.size(), 3u);
        const EdgeId made = std::get<EdgeId>(merge.merged);
        const Edge& edge = *result.brep->findEdge(made);
        const geometry::Point3& a = result.brep->findVertex(edge.start)->position;
        const geometry::Point3& b = result.brep->findVertex(edge.end)->position;
        EXPECT_NEAR(std::abs(a.z() - b.z()), 4.0, 1e-12);
        // It stands for the two side faces of the block that meet there.
        const EntityProvenance* record = collinearProvenanceOf(result, made);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->sources.size(), 2u);
        for (const EntitySource& source : record->sources) {
            EXPECT_EQ(source.operand, (IdentityWords{1, 11}));
            const FaceId* face = std::get_if<FaceId>(&source.entity);
            ASSERT_NE(face, nullptr);
            EXPECT_NE(block.brep->findFace(*face), nullptr);
        }
    }
    // No vertex of the outer box lies between its corners any more.
    for (const Vertex& v : result.brep->storage.vertices) {
        const bool onOuterSide =
            v.position.x() == 0 || v.position.x() == 4 || v.position.y() == 0 || v.position.y() == 4;
        if (onOuterSide) {
            EXPECT_TRUE(v.position.z() == 0 || v.position.z() == 4);
        }
    }
}

}  // namespace
}  // namespace morvi::topology
