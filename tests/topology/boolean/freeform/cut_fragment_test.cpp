// Cut and pole fragments of the freeform engine, on prepared real solids:
// each cut becomes an edge whose curve ends on its junctions and whose
// p-curves lie on both faces' surfaces, or, running along a split native
// edge, reuses that edge's piece; every pole gets a fragment on an edge kept
// out of the result; cut ends are named per face by their junction or their
// place on a native edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geometry/curves/circular_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/arrangement/face_arrangement.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/freeform/freeform_passes.h"
#include "topology/boolean/freeform/shared_cut_records.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {
namespace {

using freeform_detail::Endpoint;
using freeform_detail::Engine;
using freeform_detail::FaceData;
using freeform_detail::Failure;
using freeform_detail::NativeCut;
using geometry::Point3;
using testing::linearTolerance;

std::pair<std::string, std::string> cutFragmentFailureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const Failure& failure) {
        return {failure.code, failure.what()};
    }
    return {"", ""};
}

std::unique_ptr<Engine> preparedCutFragmentEngine(const std::vector<SolidUnionOperand>& operands) {
    auto engine = testing::makeEngine();
    engine->prepare(operands);
    return engine;
}

std::vector<SolidUnionOperand> poleSphereBesideBlock() {
    const testing::PlanarSolid sphere = testing::makeSphereSolid(60, 1.5);
    return {testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
            testing::freeformOperand(sphere.brep, sphere.body, 2, testing::translation(2, 2, 1))};
}

Endpoint cutEndAt(std::size_t junction, std::array<std::optional<std::uint64_t>, 2> occurrence = {},
                  std::array<std::optional<double>, 2> parameter = {}) {
    Endpoint end;
    end.junction = junction;
    end.trimOccurrence = occurrence;
    end.trimParameter = parameter;
    return end;
}

// The prepared face of the cylinder operand (2) on its curved surface.
std::size_t cutCylinderFace(const Engine& engine) { return testing::contactCylinderFace(engine, 2); }

// A cylinder of radius 1 about the vertical line through (2, 2), z from -1 to
// 3, through the block [0, 4]^2 x [0, 2]: one cut around each circle where
// it crosses the block's floor and top, from its seam round to its seam.
std::unique_ptr<Engine> cylinderThroughBlockCuts() {
    const testing::PlanarSolid cylinder = testing::makeCylinderSolid(60, 1, 4);
    auto engine = preparedCutFragmentEngine(
        {testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
         testing::freeformOperand(cylinder.brep, cylinder.body, 2, testing::translation(2, 2, -1))});
    testing::runFreeformContactStages(*engine);
    freeform_detail::builtInFreeformPasses().run(*engine);
    engine->reconcileCutEndpoints();
    engine->splitNativeEdges();
    return engine;
}

// The fragments of a face whose edge is `edge`.
std::vector<const NativeFaceArrangementFragment*> cutFragmentsOnEdge(const FaceData& face, const EdgeId& edge) {
    std::vector<const NativeFaceArrangementFragment*> found;
    for (const NativeFaceArrangementFragment& f : face.fragments)
        if (EdgeId(f.identity[0], f.identity[1]) == edge) found.push_back(&f);
    return found;
}

std::size_t cutFaceRegionCount(const Engine& engine, std::size_t face) {
    const FaceData& data = engine.faces[face];
    const NativeFaceArrangement arranged = reconstructNativeFaceArrangement(
        data.fragments, data.trims.loops, data.parameterTolerance,
        FaceArrangementLimits{engine.itemLimit, engine.itemLimit, 4000000, freeform_detail::freeformTrimLimits()}, {});
    EXPECT_EQ(arranged.code, "face_arrangement_ready") << arranged.message;
    return arranged.regions.size();
}

TEST(FreeformCutFragments, EachCircleOfACylinderThroughABlockBecomesAnEdgeFittedToItsJunctionOnBothFaces) {
    const GeometryRevisionScope scope(24);
    auto engine = cylinderThroughBlockCuts();
    ASSERT_EQ(engine->cuts.size(), 2u);
    const std::size_t firstNewEdge = engine->storage.edges.size();
    engine->addCutFragments();
    ASSERT_EQ(engine->storage.edges.size(), firstNewEdge + 2);

    const std::size_t cylinder = cutCylinderFace(*engine);
    for (std::size_t c = 0; c < 2; ++c) {
        const NativeCut& cut = engine->cuts[c];
        const Edge edge = engine->storage.edges[firstNewEdge + c];
        const geometry::AnalyticCurve& curve = testing::contactStoredCurve(*engine, edge.curve);
        const geometry::ParameterDomain domain = curve.domain();
        EXPECT_EQ(domain.lower, cut.start);
        EXPECT_EQ(domain.upper, cut.end);
        // The circle closes on the junction where the seam pierces the block;
        // the fit puts both curve ends exactly there.
        const Point3 junction = testing::contactRootPosition(*engine, cut.startEndpoint.junction);
        EXPECT_EQ(edge.start, edge.end);
        EXPECT_EQ(testing::contactVertexPosition(*engine, edge.start), junction);
        EXPECT_LE((curve.pointAt(domain.lower) - junction).length(), 1e-12);
        EXPECT_LE((curve.pointAt(domain.upper) - junction).length(), 1e-12);
        const double level = std::round(junction.z());
        for (int k = 0; k <= 64; ++k) {
            const Point3 p = curve.pointAt(domain.lower + (domain.upper - domain.lower) * k / 64);
            EXPECT_NEAR(std::hypot(p.x() - 2, p.y() - 2), 1.0, linearTolerance / 2);
            EXPECT_NEAR(p.z(), level, linearTolerance / 2);
        }

        // One p-curve on each face's surface, each lying under the edge curve.
        int pcurves = 0;
        for (const PCurve& pcurve : engine->storage.pCurves) {
            if (pcurve.edge != edge.id) continue;
            ++pcurves;
            const geometry::AnalyticSurface& surface = *engine->brep->findSurface(pcurve.surface);
            for (int k = 0; k <= 64; ++k) {
                const double t = domain.lower + (domain.upper - domain.lower) * k / 64;
                const geometry::ParameterPoint2 uv = pcurve.curve.evaluate(t).point;
                EXPECT_LE((geometry::surfacePointAt(surface, uv.u, uv.v) - curve.pointAt(t)).length(),
                          linearTolerance / 2);
            }
        }
        EXPECT_EQ(pcurves, 2);

        // A fragment on each face; on the block face it closes on one interior
        // node, on the cylinder it ends on nodes of the seam's own pieces.
        for (const std::size_t f : {cut.faceA, cut.faceB}) {
            const auto on = cutFragmentsOnEdge(engine->faces[f], edge.id);
            ASSERT_EQ(on.size(), 1u);
            EXPECT_FALSE(on[0]->faceBoundary);
            EXPECT_EQ(on[0]->first, cut.start);
            EXPECT_EQ(on[0]->last, cut.end);
            if (f != cylinder) {
                EXPECT_EQ(on[0]->startJunction, on[0]->endJunction);
                continue;
            }
            std::set<std::uint64_t> boundaryNodes;
            for (const NativeFaceArrangementFragment& b : engine->faces[f].fragments) {
                if (!b.faceBoundary) continue;
                boundaryNodes.insert(b.startJunction);
                boundaryNodes.insert(b.endJunction);
            }
            EXPECT_TRUE(boundaryNodes.contains(on[0]->startJunction));
            EXPECT_TRUE(boundaryNodes.contains(on[0]->endJunction));
        }
        const EntityProvenance& provenance = engine->builtTopologySources.at(ResultEntity(edge.id));
        EXPECT_FALSE(provenance.inherited);
        EXPECT_EQ(provenance.sources,
                  (std::vector<EntitySource>{{engine->faces[cut.faceA].operand, engine->faces[cut.faceA].sourceFace},
                                             {engine->faces[cut.faceB].operand, engine->faces[cut.faceB].sourceFace}}));
        // The face arrangement closes the new fragments into regions: the
        // disc and the rest of the block face.
        EXPECT_EQ(cutFaceRegionCount(*engine, cut.faceA == cylinder ? cut.faceB : cut.faceA), 2u);
    }
    // Two circles split the cylinder into three bands.
    EXPECT_EQ(cutFaceRegionCount(*engine, cylinder), 3u);
}

// The torus of radii 3 and 1 about z under the block [-8, 8]^2 x [0, 2]: the
// block's floor holds the torus's outer equator, the closed edge where the
// tube angle starts and ends. The cut round it closes on itself at the seam
// vertex and is that whole edge: the floor gets the edge with the circle as
// its p-curve, the torus keeps its seam trim, and no second edge lies on the
// circle. The inner equator, on no edge, becomes an edge of its own.
TEST(FreeformCutFragments, ACircleCutAlongAClosedSeamEdgeIsThatEdgeOnThePlane) {
    const GeometryRevisionScope scope(24);
    auto engine = preparedCutFragmentEngine(
        {testing::operandOf(testing::makeTorusSolid(60, 3, 1), 1), testing::blockOperand(2, -8, -8, 0, 8, 8, 2)});
    testing::runFreeformContactStages(*engine);
    freeform_detail::builtInFreeformPasses().run(*engine);
    engine->reconcileCutEndpoints();
    engine->splitNativeEdges();
    const std::size_t floor = testing::contactPlanarFace(*engine, 2, {0, 0, -1}, 0);

    std::optional<EdgeId> equator;
    for (const auto& [id, pieces] : engine->edgePieces) {
        const geometry::AnalyticCurve& curve = *engine->brep->findCurve(engine->brep->findEdge(id)->curve);
        const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value());
        if (circle != nullptr && std::fabs(circle->radius() - 4) < 1e-12) equator = id;
    }
    ASSERT_TRUE(equator);
    ASSERT_EQ(engine->edgePieces.at(*equator).size(), 1u);
    const Engine::EdgePiece piece = engine->edgePieces.at(*equator)[0];
    std::size_t torus = engine->faces.size();
    for (std::size_t f = 0; f < engine->faces.size(); ++f)
        if (std::holds_alternative<geometry::ToroidalSurface>(engine->faceSurface(f)->value())) torus = f;
    ASSERT_LT(torus, engine->faces.size());
    const std::size_t torusFragments = engine->faces[torus].fragments.size();

    const std::size_t firstNewEdge = engine->storage.edges.size();
    engine->addCutFragments();
    // One new edge only: the inner equator.
    ASSERT_EQ(engine->storage.edges.size(), firstNewEdge + 1);
    const geometry::AnalyticCurve& inner =
        testing::contactStoredCurve(*engine, engine->storage.edges[firstNewEdge].curve);
    const Point3 onInner = inner.pointAt(inner.domain().lower);
    EXPECT_NEAR(std::hypot(onInner.x(), onInner.y()), 2.0, linearTolerance);

    const auto on = cutFragmentsOnEdge(engine->faces[floor], piece.edge);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0]->first, piece.lower);
    EXPECT_EQ(on[0]->last, piece.upper);
    EXPECT_EQ(on[0]->startJunction, on[0]->endJunction);
    EXPECT_FALSE(on[0]->faceBoundary);
    const geometry::AnalyticSurface& plane = *engine->faceSurface(floor);
    for (int k = 0; k <= 64; ++k) {
        const double t = piece.lower + (piece.upper - piece.lower) * k / 64;
        const geometry::ParameterPoint2 uv = on[0]->pcurve.evaluate(t).point;
        const Point3 expected(4 * std::cos(t), 4 * std::sin(t), 0);
        EXPECT_LE((geometry::surfacePointAt(plane, uv.u, uv.v) - expected).length(), 1e-12) << t;
    }
    // The torus face gains the inner equator's fragment only.
    EXPECT_EQ(engine->faces[torus].fragments.size(), torusFragments + 1);
    const EntityProvenance& provenance = engine->builtTopologySources.at(ResultEntity(piece.edge));
    EXPECT_FALSE(provenance.inherited);
    EXPECT_TRUE(std::ranges::find(provenance.sources,
                                  EntitySource{engine->faces[floor].operand, engine->faces[floor].sourceFace}) !=
                provenance.sources.end());
    // The floor: outside the outer equator, the annulus, inside the inner one.
    EXPECT_EQ(cutFaceRegionCount(*engine, floor), 3u);
}

// The blocks [0, 2]^3 and [1, 3]^3 meet in six unit segments, each ending
// where an edge of one block pierces a face of the other: there the cuts meet
// each other inside one face and the split edge on the other.
TEST(FreeformCutFragments, TheSectionOfTwoBlocksCutsEachOfTheirSixMeetingFacesInTwo) {
    const GeometryRevisionScope scope(24);
    auto engine = preparedCutFragmentEngine(
        {testing::blockOperand(1, 0, 0, 0, 2, 2, 2), testing::blockOperand(2, 1, 1, 1, 3, 3, 3)});
    testing::runFreeformContactStages(*engine);
    freeform_detail::builtInFreeformPasses().run(*engine);
    engine->reconcileCutEndpoints();
    engine->splitNativeEdges();
    engine->addCutFragments();
    std::set<std::size_t> cutFaces;
    for (const NativeCut& cut : engine->cuts) {
        cutFaces.insert(cut.faceA);
        cutFaces.insert(cut.faceB);
    }
    EXPECT_EQ(cutFaces.size(), 6u);
    for (const std::size_t face : cutFaces) {
        SCOPED_TRACE(face);
        EXPECT_EQ(cutFaceRegionCount(*engine, face), 2u);
    }
}

// Three operands: the cylinder through the block, and a wall x >= 2.5 that
// crosses the block's top and the cylinder. The noded cuts meet at the two
// triple points; every face they cross still closes into regions, the top
// into four (either side of the wall, inside and outside the circle).
TEST(FreeformCutFragments, NodedCutsOfThreeOperandsCloseEveryFaceTheyCross) {
    const GeometryRevisionScope scope(24);
    const testing::PlanarSolid cylinder = testing::makeCylinderSolid(60, 1, 4);
    auto engine = preparedCutFragmentEngine(
        {testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
         testing::freeformOperand(cylinder.brep, cylinder.body, 2, testing::translation(2, 2, -1)),
         testing::blockOperand(3, 2.5, -1, 1, 6, 5, 5)});
    testing::runFreeformContactStages(*engine);
    const freeform_detail::FreeformPasses passes = freeform_detail::builtInFreeformPasses();
    passes.run(*engine);
    passes.nodeMultipleOperandCuts(*engine);
    engine->reconcileCutEndpoints();
    engine->splitNativeEdges();
    const std::size_t firstNewEdge = engine->storage.edges.size();
    engine->addCutFragments();

    std::set<std::size_t> cutFaces;
    std::size_t ownEdges = 0;
    for (const NativeCut& cut : engine->cuts) {
        cutFaces.insert(cut.faceA);
        cutFaces.insert(cut.faceB);
        ownEdges += cut.collapsed ? 0 : 1;
    }
    ASSERT_EQ(engine->storage.edges.size(), firstNewEdge + ownEdges);
    for (std::size_t e = firstNewEdge; e < engine->storage.edges.size(); ++e) {
        const Edge& edge = engine->storage.edges[e];
        const geometry::AnalyticCurve& curve = testing::contactStoredCurve(*engine, edge.curve);
        EXPECT_LE((curve.pointAt(curve.domain().lower) - testing::contactVertexPosition(*engine, edge.start)).length(),
                  1e-12);
        EXPECT_LE((curve.pointAt(curve.domain().upper) - testing::contactVertexPosition(*engine, edge.end)).length(),
                  1e-12);
    }
    for (const std::size_t face : cutFaces) {
        SCOPED_TRACE(face);
        (void)cutFaceRegionCount(*engine, face);
    }
    EXPECT_EQ(cutFaceRegionCount(*engine, testing::contactPlanarFace(*engine, 1, {0, 0, 1}, 2)), 4u);
}

TEST(FreeformCutFragments, ACollapsedCutMakesNoEdgeAndNoFragment) {
    const GeometryRevisionScope scope(24);
    auto engine = cylinderThroughBlockCuts();
    ASSERT_EQ(engine->cuts.size(), 2u);
    engine->cuts[0].collapsed = true;
    const std::size_t edges = engine->storage.edges.size();
    const std::size_t blockFace =
        engine->cuts[0].faceA == cutCylinderFace(*engine) ? engine->cuts[0].faceB : engine->cuts[0].faceA;
    const std::size_t fragments = engine->faces[blockFace].fragments.size();
    engine->addCutFragments();
    EXPECT_EQ(engine->storage.edges.size(), edges + 1);
    EXPECT_EQ(engine->faces[blockFace].fragments.size(), fragments);
}

// The cut ends are fitted onto their junction after it moved along the axis
// by `shift` tolerances: within a quarter of the tolerance before revision
// 10, half from 10, and from 18 a failed fit is tried again with three
// quarters.
TEST(FreeformCutFragments, TheEndFitBudgetFollowsTheRevision) {
    struct Case {
        std::uint32_t revision;
        double shift;
        bool fits;
    };
    // The cut's own fit bound is about a tenth of the tolerance; the move
    // adds the shift.
    const Case cases[] = {{9, 0.1, true},   {9, 0.3, false}, {10, 0.3, true},
                          {17, 0.5, false}, {18, 0.5, true}, {24, 0.75, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "revision " << c.revision << ", shift " << c.shift);
        std::unique_ptr<Engine> engine;
        {
            const GeometryRevisionScope staged(24);
            engine = cylinderThroughBlockCuts();
        }
        for (const NativeCut& cut : engine->cuts) {
            Point3& at = engine->junctions[engine->findJunction(cut.startEndpoint.junction)].position;
            at = Point3(at.x(), at.y(), at.z() + c.shift * linearTolerance);
        }
        const GeometryRevisionScope scope(c.revision);
        const auto failure = cutFragmentFailureOf([&] { engine->addCutFragments(); });
        if (c.fits) {
            EXPECT_EQ(failure.first, "");
        } else {
            EXPECT_EQ(failure, std::make_pair(std::string("union_junction_precision"),
                                              std::string("Shared endpoint adjustment exceeds curve tolerance")));
        }
    }
}

// The block [0, 2]^3 under the block [1, 3] x [-1, 3] x [2, 4], its
// edges split into whole pieces: the upper block's floor contains the lower
// block's top edge x = 2, z = 2, so the floor meets the lower block's face
// x = 2 exactly along that edge.
struct EdgeAlongBlocks {
    std::unique_ptr<Engine> engine;
    std::size_t side;
    std::size_t floor;
    EdgeId edge;
    Engine::EdgePiece piece;
};

EdgeAlongBlocks edgeAlongBlocks() {
    EdgeAlongBlocks blocks;
    blocks.engine = preparedCutFragmentEngine(
        {testing::blockOperand(1, 0, 0, 0, 2, 2, 2), testing::blockOperand(2, 1, -1, 2, 3, 3, 4)});
    Engine& engine = *blocks.engine;
    engine.splitNativeEdges();
    blocks.side = testing::contactPlanarFace(engine, 1, {1, 0, 0}, 2);
    blocks.floor = testing::contactPlanarFace(engine, 2, {0, 0, -1}, -2);
    blocks.edge = testing::contactEdgeBetween(engine, 1, {2, 0, 2}, {2, 2, 2});
    blocks.piece = engine.edgePieces.at(blocks.edge).at(0);
    return blocks;
}

// A straight cut between the faces from the piece's start junction to its
// end junction (the other way when `reversed`), lifted by `lift` in z.
NativeCut cutAlongPiece(const EdgeAlongBlocks& blocks, bool reversed, bool swapped, double lift) {
    const Engine& engine = *blocks.engine;
    const Engine::EdgePiece& piece = blocks.piece;
    std::size_t junctions[2] = {piece.startJunction, piece.endJunction};
    double parameters[2] = {piece.lower, piece.upper};
    if (reversed) {
        std::swap(junctions[0], junctions[1]);
        std::swap(parameters[0], parameters[1]);
    }
    std::uint64_t occurrence = 0;
    for (const NativeTrimOccurrenceSource& source : engine.faces[blocks.side].trims.sources)
        if (source.edge == blocks.edge) occurrence = source.index;
    const std::size_t faces[2] = {swapped ? blocks.floor : blocks.side, swapped ? blocks.side : blocks.floor};
    const unsigned sideOfSide = swapped ? 1 : 0;

    std::vector<Point3> points;
    std::vector<geometry::ParameterPoint2> uv[2];
    Endpoint ends[2];
    for (int end = 0; end < 2; ++end) {
        const Point3 at = testing::contactRootPosition(engine, junctions[end]);
        points.emplace_back(at.x(), at.y(), at.z() + lift);
        ends[end] = cutEndAt(junctions[end]);
        for (unsigned s = 0; s < 2; ++s) {
            ends[end].uv[s] = testing::contactPlaneUV(engine, faces[s], at);
            uv[s].push_back(ends[end].uv[s]);
        }
        ends[end].trimOccurrence[sideOfSide] = occurrence;
        ends[end].trimParameter[sideOfSide] = parameters[end];
    }
    // Four controls of a straight degree-1 spline, as the end fit needs room
    // to move each end.
    auto thirds = [](const Point3& a, const Point3& b) {
        return std::vector<Point3>{a, a + (b - a) / 3.0, a + (b - a) * (2.0 / 3.0), b};
    };
    auto uvThirds = [](const geometry::ParameterPoint2& a, const geometry::ParameterPoint2& b) {
        std::vector<geometry::ParameterPoint2> controls;
        for (const double f : {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0})
            controls.emplace_back(f == 1.0 ? b.u : a.u + (b.u - a.u) * f, f == 1.0 ? b.v : a.v + (b.v - a.v) * f);
        return controls;
    };
    const std::vector<double> knots{0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0};
    const std::vector<std::uint32_t> multiplicities{2, 1, 1, 2};
    return NativeCut{
        faces[0],
        faces[1],
        geometry::BSplineCurve(CurveId(900, 1), 1, thirds(points[0], points[1]), knots, multiplicities, false, false),
        geometry::ParameterBSplineCurve(1, uvThirds(uv[0][0], uv[0][1]), knots, multiplicities, false, false),
        geometry::ParameterBSplineCurve(1, uvThirds(uv[1][0], uv[1][1]), knots, multiplicities, false, false),
        0.0,
        0.0,
        1.0,
        ends[0],
        ends[1],
        {},
        false};
}

TEST(FreeformCutFragments, ACutAlongASplitEdgeReusesThePieceFromRevision21) {
    struct Case {
        const char* name;
        std::uint32_t revision;
        bool reversed;
        bool swapped;
        double lift;
        bool reuses;
    };
    const Case cases[] = {
        {"revision 20: an edge of its own", 20, false, false, 0.0, false},
        {"revision 21: the piece", 21, false, false, 0.0, true},
        {"running against the piece", 21, true, false, 0.0, true},
        {"the edge on the cut's second face", 24, false, true, 0.0, true},
        {"a third of the tolerance off the edge", 24, false, false, 0.3 * linearTolerance, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeometryRevisionScope scope(c.revision);
        EdgeAlongBlocks blocks = edgeAlongBlocks();
        Engine& engine = *blocks.engine;
        engine.cuts.push_back(cutAlongPiece(blocks, c.reversed, c.swapped, c.lift));
        const std::size_t edges = engine.storage.edges.size();
        const std::size_t sideFragments = engine.faces[blocks.side].fragments.size();
        const std::size_t floorFragments = engine.faces[blocks.floor].fragments.size();
        const std::vector<EntitySource> pieceSources =
            engine.builtTopologySources.at(ResultEntity(blocks.piece.edge)).sources;
        engine.addCutFragments();

        const FaceData& floor = engine.faces[blocks.floor];
        ASSERT_EQ(floor.fragments.size(), floorFragments + 1);
        const NativeFaceArrangementFragment& onFloor = floor.fragments.back();
        const EntityProvenance& piece = engine.builtTopologySources.at(ResultEntity(blocks.piece.edge));
        if (!c.reuses) {
            ASSERT_EQ(engine.storage.edges.size(), edges + 1);
            const EdgeId own = engine.storage.edges.back().id;
            EXPECT_EQ(EdgeId(onFloor.identity[0], onFloor.identity[1]), own);
            EXPECT_EQ(engine.faces[blocks.side].fragments.size(), sideFragments + 1);
            EXPECT_EQ(piece.sources, pieceSources);
            continue;
        }
        // No new edge; the side face keeps only the piece's own boundary
        // fragment, the floor is cut along the piece, from its start.
        EXPECT_EQ(engine.storage.edges.size(), edges);
        EXPECT_EQ(engine.faces[blocks.side].fragments.size(), sideFragments);
        EXPECT_EQ(EdgeId(onFloor.identity[0], onFloor.identity[1]), blocks.piece.edge);
        EXPECT_FALSE(onFloor.faceBoundary);
        EXPECT_EQ(onFloor.first, blocks.piece.lower);
        EXPECT_EQ(onFloor.last, blocks.piece.upper);
        EXPECT_EQ(onFloor.startJunction, engine.junctionIdentity(floor, blocks.piece.startJunction));
        EXPECT_EQ(onFloor.endJunction, engine.junctionIdentity(floor, blocks.piece.endJunction));
        const PCurve& pcurve = engine.storage.pCurves.back();
        EXPECT_EQ(PCurveId(onFloor.identity[2], onFloor.identity[3]), pcurve.id);
        EXPECT_EQ(pcurve.edge, blocks.piece.edge);
        EXPECT_EQ(pcurve.surface, floor.surface);
        // The floor's line runs under the native edge's curve, point for point.
        const geometry::AnalyticCurve& edgeCurve = *engine.brep->findCurve(engine.brep->findEdge(blocks.edge)->curve);
        const geometry::AnalyticSurface& floorSurface = *engine.faceSurface(blocks.floor);
        for (int k = 0; k <= 4; ++k) {
            const double t = blocks.piece.lower + (blocks.piece.upper - blocks.piece.lower) * k / 4;
            const geometry::ParameterPoint2 uv = onFloor.pcurve.evaluate(t).point;
            EXPECT_LE((geometry::surfacePointAt(floorSurface, uv.u, uv.v) - edgeCurve.pointAt(t)).length(), 1e-12);
        }
        std::vector<EntitySource> grown = pieceSources;
        grown.push_back({floor.operand, floor.sourceFace});
        EXPECT_EQ(piece.sources, grown);
        EXPECT_FALSE(piece.inherited);
    }
}

// A closed cut follows only a closed circle lying in the other face's plane.
TEST(FreeformCutFragments, AStraightCutClosingOnOneJunctionIsNeverMatchedToAPiece) {
    const GeometryRevisionScope scope(24);
    EdgeAlongBlocks blocks = edgeAlongBlocks();
    NativeCut cut = cutAlongPiece(blocks, false, false, 0.0);
    EXPECT_TRUE(blocks.engine->cutAlongEdgePiece(cut).has_value());
    // The same cut with both ends made one junction.
    blocks.engine->junctions[blocks.engine->findJunction(cut.endEndpoint.junction)].parent =
        blocks.engine->findJunction(cut.startEndpoint.junction);
    EXPECT_FALSE(blocks.engine->cutAlongEdgePiece(cut).has_value());
}

TEST(FreeformCutFragments, EveryStepStopsOnASpentBudgetOrACancel) {
    const GeometryRevisionScope scope(24);
    struct Step {
        const char* name;
        std::function<std::unique_ptr<Engine>()> engine;
        std::function<void(Engine&)> run;
    };
    auto withCutAlongPiece = [] {
        EdgeAlongBlocks blocks = edgeAlongBlocks();
        blocks.engine->cuts.push_back(cutAlongPiece(blocks, false, false, 0.0));
        return std::move(blocks.engine);
    };
    const Step steps[] = {
        {"cut fragments", withCutAlongPiece, [](Engine& e) { e.addCutFragments(); }},
        {"edge piece search", withCutAlongPiece, [](Engine& e) { (void)e.cutAlongEdgePiece(e.cuts.front()); }},
        {"pole fragments", [] { return preparedCutFragmentEngine(poleSphereBesideBlock()); },
         [](Engine& e) { e.addPoleFragments(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        auto spent = step.engine();
        spent->workLimit = spent->workUsed.load();
        EXPECT_EQ(cutFragmentFailureOf([&] { step.run(*spent); }),
                  std::make_pair(std::string("union_budget"), std::string("Freeform Boolean work budget exceeded")));
        auto cancelled = step.engine();
        cancelled->cancel = [] { return true; };
        EXPECT_EQ(cutFragmentFailureOf([&] { step.run(*cancelled); }),
                  std::make_pair(std::string("union_cancelled"), std::string("Freeform Boolean cancelled")));
    }
}

// The only face of operand `operand`.
std::size_t poleOperandFace(const Engine& engine, std::uint64_t operand) {
    for (std::size_t i = 0; i < engine.faces.size(); ++i)
        if (engine.faces[i].operand == IdentityWords{1, operand}) return i;
    throw std::out_of_range("no face of the operand");
}

TEST(FreeformPoleFragments, EachPoleGetsABoundaryFragmentOnADroppedEdgeBetweenItsVertexNodes) {
    const GeometryRevisionScope scope(24);
    auto engine = preparedCutFragmentEngine(poleSphereBesideBlock());
    const std::size_t sphere = poleOperandFace(*engine, 2);
    const std::size_t edges = engine->storage.edges.size();
    const std::size_t pcurves = engine->storage.pCurves.size();
    engine->addPoleFragments();

    EXPECT_EQ(engine->storage.edges.size(), edges);
    EXPECT_EQ(engine->storage.pCurves.size(), pcurves);
    for (std::size_t i = 0; i < engine->faces.size(); ++i)
        if (i != sphere) {
            EXPECT_TRUE(engine->faces[i].fragments.empty());
        }
    const FaceData& face = engine->faces[sphere];
    // A sphere has two poles, at the top and the bottom of its axis.
    ASSERT_EQ(face.fragments.size(), 2u);
    EXPECT_EQ(engine->poleEdges.size(), 2u);
    const geometry::AnalyticSurface& surface = *engine->faceSurface(sphere);
    std::vector<double> poleHeights;
    for (const NativeFaceArrangementFragment& fragment : face.fragments) {
        EXPECT_TRUE(engine->poleEdges.contains(EdgeId(fragment.identity[0], fragment.identity[1])));
        EXPECT_TRUE(fragment.faceBoundary);
        EXPECT_TRUE(fragment.direction);
        // The whole fragment is one point of the sphere: a pole.
        const Point3 first = geometry::surfacePointAt(surface, fragment.pcurve.evaluate(fragment.first).point.u,
                                                      fragment.pcurve.evaluate(fragment.first).point.v);
        for (int k = 0; k <= 8; ++k) {
            const geometry::ParameterPoint2 uv =
                fragment.pcurve.evaluate(fragment.first + (fragment.last - fragment.first) * k / 8).point;
            EXPECT_LE((geometry::surfacePointAt(surface, uv.u, uv.v) - first).length(), 1e-12);
        }
        EXPECT_NEAR(std::hypot(first.x() - 2, first.y() - 2), 0.0, 1e-12);
        poleHeights.push_back(first.z());
        // Its ends are the face's nodes of the pole vertex, which the seam's
        // pieces end on as well.
        const auto pole = std::find_if(
            face.trims.sources.begin(), face.trims.sources.end(), [&](const NativeTrimOccurrenceSource& s) {
                return s.vertex && engine->trimOccurrence(face, s.index).lower == fragment.first &&
                       engine->trimOccurrence(face, s.index).curve == fragment.pcurve;
            });
        ASSERT_NE(pole, face.trims.sources.end());
        EXPECT_EQ(fragment.startJunction, engine->nativeVertexIdentity(face.face, pole->startJunction));
        EXPECT_EQ(fragment.endJunction, engine->nativeVertexIdentity(face.face, pole->endJunction));
    }
    std::sort(poleHeights.begin(), poleHeights.end());
    EXPECT_NEAR(poleHeights[0], 1 - 1.5, 1e-12);
    EXPECT_NEAR(poleHeights[1], 1 + 1.5, 1e-12);
}

TEST(FreeformPoleFragments, APoleWithoutItsTrimOccurrenceFails) {
    const GeometryRevisionScope scope(24);
    auto engine = preparedCutFragmentEngine(poleSphereBesideBlock());
    FaceData& face = engine->faces[poleOperandFace(*engine, 2)];
    for (geometry::NativeTrimLoop& loop : face.trims.loops)
        std::erase_if(loop.occurrences, [&](const geometry::NativeTrimOccurrence& o) {
            for (const NativeTrimOccurrenceSource& s : face.trims.sources)
                if (s.index == o.index && s.vertex) return true;
            return false;
        });
    EXPECT_EQ(cutFragmentFailureOf([&] { engine->addPoleFragments(); }),
              std::make_pair(std::string("union_trim_identity"), std::string("Missing trim occurrence")));
}

// Cut ends on the block's top face: by their junction's class, or by their
// place on the face's native edge, where a vertex is one node whichever of
// its two coedges names it.
TEST(FreeformCutEndIdentities, AnEndIsNamedByItsJunctionClassOrItsPlaceOnANativeEdge) {
    const GeometryRevisionScope scope(24);
    auto engine = preparedCutFragmentEngine(poleSphereBesideBlock());
    const std::size_t top = testing::contactPlanarFace(*engine, 1, {0, 0, 1}, 2);
    const std::size_t bottom = testing::contactPlanarFace(*engine, 1, {0, 0, -1}, 0);
    const FaceData& face = engine->faces[top];

    const std::size_t root = engine->newJunction({1, 1, 2}, true, {});
    const std::size_t member = engine->newJunction({1, 1, 2}, false, {});
    ASSERT_EQ(engine->mergeJunctions(member, root), root);
    const Endpoint inside = cutEndAt(member);
    const Endpoint atRoot = cutEndAt(root);
    const std::uint64_t plain = engine->cutEndpointIdentity(face, inside, 0);
    EXPECT_EQ(engine->cutEndpointIdentity(face, atRoot, 1), plain);
    EXPECT_NE(engine->cutEndpointIdentity(engine->faces[bottom], atRoot, 0), plain);

    // The vertex where one coedge ends and the next begins.
    const geometry::NativeTrimLoop& loop = face.trims.loops.front();
    ASSERT_GE(loop.occurrences.size(), 2u);
    const geometry::NativeTrimOccurrence& before = loop.occurrences[0];
    const geometry::NativeTrimOccurrence& after = loop.occurrences[1];
    const Endpoint endOfBefore = cutEndAt(root, {before.index, std::nullopt}, {before.endParameter(), std::nullopt});
    const Endpoint startOfAfter = cutEndAt(member, {std::nullopt, after.index}, {std::nullopt, after.startParameter()});
    const std::uint64_t vertex = engine->cutEndpointIdentity(face, endOfBefore, 0);
    EXPECT_EQ(engine->cutEndpointIdentity(face, startOfAfter, 1), vertex);
    EXPECT_NE(vertex, plain);
    // Inside the coedge the end is a node of that edge, apart from the face's
    // interior node of the same junction; the other side's fields are not read.
    const Endpoint alongBefore =
        cutEndAt(root, {before.index, std::nullopt}, {0.5 * (before.lower + before.upper), std::nullopt});
    const std::uint64_t onEdge = engine->cutEndpointIdentity(face, alongBefore, 0);
    EXPECT_NE(onEdge, plain);
    EXPECT_NE(onEdge, vertex);
    EXPECT_EQ(engine->cutEndpointIdentity(face, alongBefore, 1), plain);

    const Endpoint noParameter = cutEndAt(root, {before.index, std::nullopt}, {});
    EXPECT_EQ(cutFragmentFailureOf([&] { (void)engine->cutEndpointIdentity(face, noParameter, 0); }),
              std::make_pair(std::string("union_junction_identity"),
                             std::string("Cut endpoint lost its native occurrence parameter")));
    const Endpoint unknownOccurrence = cutEndAt(root, {std::nullopt, 987654321u}, {std::nullopt, 0.0});
    EXPECT_EQ(cutFragmentFailureOf([&] { (void)engine->cutEndpointIdentity(face, unknownOccurrence, 1); }),
              std::make_pair(std::string("union_trim_identity"), std::string("Missing native edge occurrence")));
}

}  // namespace
}  // namespace morvi::topology
