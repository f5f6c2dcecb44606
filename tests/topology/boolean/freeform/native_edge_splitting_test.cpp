// Native edge splitting, on engines taken through their face pairs on real
// solids: every piece is the edge's own curve over its stretch between the
// junctions that cut it, every p-curve lies on its face's surface under the
// piece, and every face occurrence gets one boundary fragment per piece.
// The failures are checked on engines whose events are set up so that
// exactly one rule applies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/shared_cut_records.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::FaceData;
using freeform_detail::Failure;
using geometry::Point3;

// The block [0, 4]^2 x [0, 2] with the cylinder of radius 1 about the
// vertical line through (2, 2), from z = -1 to 3, through it: the
// cylinder's seam (x = 3, y = 2) pierces the floor and the top.
std::vector<SolidUnionOperand> cylinderThroughBlock() {
    static const testing::PlanarSolid cylinder = testing::makeCylinderSolid(60, 1, 4);
    return {testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
            testing::freeformOperand(cylinder.brep, cylinder.body, 2, testing::translation(2, 2, -1))};
}

template <class Record, class Id>
const Record& storedRecord(const std::vector<Record>& table, const Id& id) {
    for (const Record& record : table)
        if (record.id == id) return record;
    throw std::out_of_range("no such record");
}

// Checks every piece of every native edge against the edge it came from,
// with exact math where the restriction is exact; returns the number of
// pieces of each edge. A shared piece is the piece of the linked edge that
// covers its stretch, between the same junctions.
std::map<EdgeId, std::size_t> checkPieces(const Engine& engine) {
    std::map<EdgeId, std::size_t> counts;
    for (const Edge& native : engine.brep->storage.edges) {
        SCOPED_TRACE("edge " + std::to_string(native.id.value()));
        const geometry::AnalyticCurve& curve = *engine.brep->findCurve(native.curve);
        const geometry::ParameterDomain domain = curve.domain();
        const auto found = engine.edgePieces.find(native.id);
        if (found == engine.edgePieces.end()) {
            ADD_FAILURE() << "edge has no pieces";
            continue;
        }
        const std::vector<Engine::EdgePiece>& pieces = found->second;
        counts[native.id] = pieces.size();
        // In order, end to end, over the whole domain.
        EXPECT_EQ(pieces.front().lower, domain.lower);
        EXPECT_EQ(pieces.back().upper, domain.upper);
        for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
            EXPECT_EQ(pieces[k].upper, pieces[k + 1].lower);
            EXPECT_EQ(engine.findJunction(pieces[k].endJunction), engine.findJunction(pieces[k + 1].startJunction));
        }
        const std::vector<OperandEntitySource>& nativeSources =
            engine.nativeTopologySources.at(ResultEntity(native.id)).sources;
        for (const Engine::EdgePiece& piece : pieces) {
            const Edge& edge = storedRecord(engine.storage.edges, piece.edge);
            const geometry::AnalyticCurve& restricted = testing::contactStoredCurve(engine, edge.curve);
            // Its vertices are the junctions' and lie on the piece's ends.
            const Point3 start = storedRecord(engine.storage.vertices, edge.start).position;
            const Point3 end = storedRecord(engine.storage.vertices, edge.end).position;
            const std::set<Point3, bool (*)(const Point3&, const Point3&)> ends(
                {start, end}, [](const Point3& a, const Point3& b) {
                    return std::tuple(a.x(), a.y(), a.z()) < std::tuple(b.x(), b.y(), b.z());
                });
            EXPECT_TRUE(ends.contains(testing::contactRootPosition(engine, piece.startJunction)));
            EXPECT_TRUE(ends.contains(testing::contactRootPosition(engine, piece.endJunction)));
            EXPECT_LE((testing::contactRootPosition(engine, piece.startJunction) - curve.pointAt(piece.lower)).length(),
                      testing::linearTolerance / 4);
            EXPECT_LE((testing::contactRootPosition(engine, piece.endJunction) - curve.pointAt(piece.upper)).length(),
                      testing::linearTolerance / 4);
            const EntityProvenance& provenance = engine.builtTopologySources.at(ResultEntity(piece.edge));
            // The result edge names this native edge among its sources.
            for (const OperandEntitySource& source : nativeSources)
                EXPECT_TRUE(std::any_of(provenance.sources.begin(), provenance.sources.end(), [&](const auto& s) {
                    return s.operand == source.operand && identityOf(s.entity) == source.entity &&
                           std::holds_alternative<EdgeId>(s.entity);
                }));
            if (piece.shared) {
                // Two native edges: never an edge carried over whole.
                EXPECT_FALSE(provenance.inherited);
                EXPECT_GT(provenance.sources.size(), nativeSources.size());
                continue;
            }
            EXPECT_EQ(edge.start, engine.junctionVertices.at(engine.findJunction(piece.startJunction)));
            EXPECT_EQ(edge.end, engine.junctionVertices.at(engine.findJunction(piece.endJunction)));
            EXPECT_EQ(restricted.domain().lower, piece.lower);
            EXPECT_EQ(restricted.domain().upper, piece.upper);
            for (int i = 0; i <= 8; ++i) {
                const double t = piece.lower + (piece.upper - piece.lower) * i / 8;
                EXPECT_LE((restricted.pointAt(t) - curve.pointAt(t)).length(), 1e-12);
            }
            // Kept whole only when it is the whole edge.
            if (provenance.sources.size() == nativeSources.size()) {
                EXPECT_EQ(provenance.inherited, pieces.size() == 1);
            }
        }
    }
    return counts;
}

// Every boundary fragment: its p-curve runs on the face's surface along the
// native edge over the piece's own range, its start is where the face's
// boundary enters it, and its p-curve record runs along the result edge's
// curve in that curve's own parameter.
void checkFragments(const Engine& engine) {
    for (const FaceData& face : engine.faces) {
        const geometry::AnalyticSurface& surface = *engine.brep->findSurface(face.surface);
        auto onSurface = [&](const geometry::ParametricCurve& c, double t) {
            const geometry::ParameterPoint2 p = c.evaluate(t).point;
            return geometry::surfacePointAt(surface, p.u, p.v);
        };
        for (const NativeFaceArrangementFragment& fragment : face.fragments) {
            const EdgeId edgeId(fragment.identity[0], fragment.identity[1]);
            const PCurve& record =
                storedRecord(engine.storage.pCurves, PCurveId(fragment.identity[2], fragment.identity[3]));
            EXPECT_EQ(record.edge, edgeId);
            EXPECT_EQ(record.surface, face.surface);
            EXPECT_TRUE(fragment.faceBoundary);
            const Edge& edge = storedRecord(engine.storage.edges, edgeId);
            const geometry::AnalyticCurve& curve = testing::contactStoredCurve(engine, edge.curve);
            const geometry::ParameterDomain domain = curve.domain();
            // The native edge of this face that the piece came from.
            const geometry::AnalyticCurve* native = nullptr;
            bool nativeWithCurve = true;
            for (const NativeTrimOccurrenceSource& source : face.trims.sources) {
                auto pieces = engine.edgePieces.find(source.edge);
                if (pieces == engine.edgePieces.end()) continue;
                // A seam occurs twice: the occurrence is the one the
                // fragment's p-curve starts on.
                const geometry::NativeTrimOccurrence& coedge = Engine::trimOccurrence(face, source.index);
                for (const Engine::EdgePiece& piece : pieces->second) {
                    if (!(piece.edge == edgeId) || piece.lower != fragment.first || piece.upper != fragment.last)
                        continue;
                    if (!(coedge.curve.evaluate(piece.lower).point == fragment.pcurve.evaluate(piece.lower).point))
                        continue;
                    native = engine.brep->findCurve(engine.brep->findEdge(source.edge)->curve);
                    nativeWithCurve = coedge.sameSense;
                }
            }
            ASSERT_NE(native, nullptr);
            EXPECT_EQ(fragment.sameSense, nativeWithCurve);
            for (int i = 0; i <= 8; ++i) {
                const double t = fragment.first + (fragment.last - fragment.first) * i / 8;
                EXPECT_LE((onSurface(fragment.pcurve, t) - native->pointAt(t)).length(), 1e-9);
                const double s = domain.lower + (domain.upper - domain.lower) * i / 8;
                EXPECT_LE((onSurface(record.curve, s) - curve.pointAt(s)).length(), 1e-9);
            }
            // Traversed from the result edge's start vertex when it runs
            // along the edge.
            const Point3 entry = onSurface(fragment.pcurve, fragment.sameSense ? fragment.first : fragment.last);
            const VertexId from = fragment.direction ? edge.start : edge.end;
            EXPECT_LE((entry - storedRecord(engine.storage.vertices, from).position).length(),
                      testing::linearTolerance);
        }
    }
}

TEST(FreeformEdgeSplitting, ACylinderThroughABlockSplitsOnlyItsSeamAtTheTwoPiercings) {
    const GeometryRevisionScope scope(24);
    auto engine = testing::pairStagedEngine(cylinderThroughBlock());
    engine->splitNativeEdges();
    const std::map<EdgeId, std::size_t> counts = checkPieces(*engine);
    checkFragments(*engine);

    std::size_t seams = 0;
    for (const auto& [edgeId, count] : counts) {
        const Edge& native = *engine->brep->findEdge(edgeId);
        if (count == 1) {
            // Uncut: the whole edge between its own vertices.
            const Engine::EdgePiece& piece = engine->edgePieces.at(edgeId).front();
            const Edge& edge = storedRecord(engine->storage.edges, piece.edge);
            EXPECT_EQ(edge.start, engine->vertexAtCurveStart(native));
            EXPECT_EQ(edge.end, engine->vertexAtCurveEnd(native));
            EXPECT_TRUE(edge.sameSense);
            continue;
        }
        ++seams;
        ASSERT_EQ(count, 3u);
        // Pierced at z = 0 and z = 2, where the block's floor and top meet
        // the seam line x = 3, y = 2.
        const std::vector<Engine::EdgePiece>& pieces = engine->edgePieces.at(edgeId);
        std::set<double> levels;
        for (std::size_t k = 1; k < pieces.size(); ++k) {
            const Point3 at = testing::contactRootPosition(*engine, pieces[k].startJunction);
            EXPECT_LE((at - Point3{3, 2, std::round(at.z())}).length(), 1e-12);
            levels.insert(std::round(at.z()));
        }
        EXPECT_EQ(levels, (std::set<double>{0.0, 2.0}));
        // The seam is used twice by the cylinder's face: each piece has two
        // p-curves there, occurrences 0 and 1, and two fragments.
        for (const Engine::EdgePiece& piece : pieces) {
            std::multiset<std::uint64_t> occurrences;
            for (const PCurve& pcurve : engine->storage.pCurves)
                if (pcurve.edge == piece.edge) occurrences.insert(pcurve.occurrence);
            EXPECT_EQ(occurrences, (std::multiset<std::uint64_t>{0, 1}));
            std::size_t fragments = 0;
            for (const FaceData& face : engine->faces)
                for (const NativeFaceArrangementFragment& f : face.fragments)
                    fragments += EdgeId(f.identity[0], f.identity[1]) == piece.edge;
            EXPECT_EQ(fragments, 2u);
        }
    }
    EXPECT_EQ(seams, 1u);
}

// After the ends are reconciled, every cut end that lies on a native edge
// of a face lies where the edge was cut, at the end's own junction: the cut
// and the edge pieces meet in one node of the face.
TEST(FreeformEdgeSplitting, ReconciledCutEndsLieOnPieceEndsAtTheirJunctions) {
    const GeometryRevisionScope scope(24);
    static const testing::PlanarSolid cylinder = testing::makeCylinderSolid(60, 1, 4);
    const std::vector<SolidUnionOperand> operands[] = {
        cylinderThroughBlock(),
        {testing::blockOperand(1, 0, 0, 0, 2, 2, 2), testing::blockOperand(2, 1, 1, 1, 3, 3, 3)},
    };
    for (const std::vector<SolidUnionOperand>& c : operands) {
        auto engine = testing::pairStagedEngine(c);
        engine->reconcileCutEndpoints();
        engine->splitNativeEdges();
        std::size_t onEdges = 0;
        for (const freeform_detail::NativeCut& cut : engine->cuts) {
            for (const freeform_detail::Endpoint* end : {&cut.startEndpoint, &cut.endEndpoint}) {
                for (unsigned side = 0; side < 2; ++side) {
                    if (!end->trimOccurrence[side]) continue;
                    ++onEdges;
                    const FaceData& face = engine->faces[side == 0 ? cut.faceA : cut.faceB];
                    const EdgeId edge = Engine::nativeEdgeOccurrence(face, *end->trimOccurrence[side]).edge;
                    const double t = *end->trimParameter[side];
                    bool found = false;
                    for (const Engine::EdgePiece& piece : engine->edgePieces.at(edge)) {
                        if (piece.lower == t)
                            found = found || engine->findJunction(piece.startJunction) == end->junction;
                        if (piece.upper == t) found = found || engine->findJunction(piece.endJunction) == end->junction;
                    }
                    EXPECT_TRUE(found) << "edge parameter " << t;
                }
            }
        }
        EXPECT_GE(onEdges, 4u);
    }
}

// A torus about the z axis, with a block far from it, after the contact
// stages: its two seam circles are its only edges.
std::unique_ptr<Engine> torusBesideBlock() {
    static const testing::PlanarSolid torus = testing::makeTorusSolid(63, 3, 1);
    return testing::contactStagedEngine(
        {testing::blockOperand(1, 10, 10, 10, 11, 11, 11), testing::freeformOperand(torus.brep, torus.body, 2)});
}

// A torus's seam circles run from their one vertex back to it; uncut, each
// is one piece from its vertex back to it, kept whole.
TEST(FreeformEdgeSplitting, AClosedEdgeWithoutEventsIsOnePieceFromItsVertexBackToIt) {
    const GeometryRevisionScope scope(24);
    auto engine = torusBesideBlock();
    engine->splitNativeEdges();
    checkPieces(*engine);
    checkFragments(*engine);
    std::size_t closed = 0;
    for (const Edge& native : engine->brep->storage.edges) {
        if (!(native.start == native.end)) continue;
        ++closed;
        const std::vector<Engine::EdgePiece>& pieces = engine->edgePieces.at(native.id);
        ASSERT_EQ(pieces.size(), 1u);
        const Edge& edge = storedRecord(engine->storage.edges, pieces.front().edge);
        EXPECT_EQ(edge.start, edge.end);
        EXPECT_TRUE(engine->builtTopologySources.at(ResultEntity(edge.id)).inherited);
    }
    EXPECT_EQ(closed, 2u);
}

// An event merged into a closed edge's vertex just before the curve's end
// leaves a sliver there, dropped, and the loop up to the event, kept.
TEST(FreeformEdgeSplitting, AClosedEdgeKeepsItsLoopWhenAnEventMergedIntoItsVertex) {
    const GeometryRevisionScope scope(24);
    auto engine = torusBesideBlock();
    const Edge* loop = nullptr;
    for (const Edge& native : engine->brep->storage.edges)
        if (native.start == native.end) loop = &native;
    ASSERT_NE(loop, nullptr);
    const geometry::AnalyticCurve& curve = *engine->brep->findCurve(loop->curve);
    // A hundredth of the tolerance before the end, on a circle of radius 2
    // or 4 at most.
    const double t = curve.domain().upper - testing::linearTolerance / 400;
    engine->edgeSplitJunctions[loop->id].push_back({t, engine->vertexJunction(loop->start)});
    engine->splitNativeEdges();
    const std::vector<Engine::EdgePiece>& pieces = engine->edgePieces.at(loop->id);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces.front().lower, curve.domain().lower);
    EXPECT_EQ(pieces.front().upper, t);
    const Edge& edge = storedRecord(engine->storage.edges, pieces.front().edge);
    EXPECT_EQ(edge.start, loop->start);
    EXPECT_EQ(edge.end, loop->start);
    EXPECT_FALSE(engine->builtTopologySources.at(ResultEntity(edge.id)).inherited);
}

// The block [0, 2]^3 and the lower half-block [2, 4] x [0, 2] x [0, 1]
// against its face x = 2: the half-block's edges on that face run along the
// block's edges, its top corners touch the block's upright edges at z = 1.
std::vector<SolidUnionOperand> halfBlockBesideBlock() {
    return {testing::blockOperand(1, 0, 0, 0, 2, 2, 2), testing::blockOperand(2, 2, 0, 0, 4, 2, 1)};
}

TEST(FreeformEdgeSplitting, AnEdgeAlongAnotherIsDividedLikeItAndSharesItsResultEdges) {
    const GeometryRevisionScope scope(24);
    // Only the contact stages: edges on edges are all their events.
    auto engine = testing::contactStagedEngine(halfBlockBesideBlock());
    ASSERT_FALSE(engine->sharedEdgeLinks.empty());
    engine->splitNativeEdges();
    checkPieces(*engine);
    checkFragments(*engine);

    // The block's upright edge x = 2, y = 0 is cut where the half-block's
    // corner touches it; the half-block's edge along it is its lower piece.
    const EdgeId upright = testing::contactEdgeBetween(*engine, 1, Point3(2, 0, 0), Point3(2, 0, 2));
    const EdgeId beside = testing::contactEdgeBetween(*engine, 2, Point3(2, 0, 0), Point3(2, 0, 1));
    const std::vector<Engine::EdgePiece>& uprightPieces = engine->edgePieces.at(upright);
    ASSERT_EQ(uprightPieces.size(), 2u);
    EXPECT_LE((testing::contactRootPosition(*engine, uprightPieces[0].endJunction) - Point3(2, 0, 1)).length(), 1e-12);
    ASSERT_EQ(engine->edgePieces.at(beside).size(), 1u);
    const Engine::EdgePiece& lower = testing::contactRootPosition(*engine, uprightPieces[0].startJunction).z() == 0
                                         ? uprightPieces[0]
                                         : uprightPieces[1];
    EXPECT_TRUE(engine->edgePieces.at(beside).front().shared);
    EXPECT_EQ(engine->edgePieces.at(beside).front().edge, lower.edge);

    std::size_t sharedPieces = 0;
    for (const Engine::SharedEdgeLink& link : engine->sharedEdgeLinks) {
        const geometry::AnalyticCurve& curveB = *engine->brep->findCurve(engine->brep->findEdge(link.edgeB)->curve);
        for (const Engine::EdgePiece& piece : engine->edgePieces.at(link.edgeB)) {
            const double m = 0.5 * (piece.lower + piece.upper);
            if (!(link.bLower < m && m < link.bUpper)) continue;
            ++sharedPieces;
            EXPECT_TRUE(piece.shared);
            // The piece's stretch, taken back to edge A, is exactly the
            // range of the edge piece it shares, and runs along its curve.
            const Edge& edge = storedRecord(engine->storage.edges, piece.edge);
            const geometry::AnalyticCurve& curve = testing::contactStoredCurve(*engine, edge.curve);
            auto toA = [&](double t) {
                return link.aLower + (link.reversed ? link.bUpper - t : t - link.bLower) / link.scale;
            };
            const double a0 = toA(piece.lower);
            const double a1 = toA(piece.upper);
            EXPECT_NEAR(std::min(a0, a1), curve.domain().lower, 1e-12);
            EXPECT_NEAR(std::max(a0, a1), curve.domain().upper, 1e-12);
            for (int i = 0; i <= 8; ++i) {
                const double t = piece.lower + (piece.upper - piece.lower) * i / 8;
                EXPECT_LE((curve.pointAt(toA(t)) - curveB.pointAt(t)).length(), 1e-12);
            }
        }
    }
    EXPECT_GE(sharedPieces, engine->sharedEdgeLinks.size());
}

// Events put on the block's edge (0, 0, 0)-(2, 0, 0) of two blocks apart.
struct InjectedEvent {
    double fraction;
    // Index into the junctions made for the case.
    int junction;
};

TEST(FreeformEdgeSplitting, EventsOfOneParameterOrOneJunctionAreMergedDroppedOrRefused) {
    const double t = testing::linearTolerance;
    struct Case {
        const char* name;
        std::uint32_t revision;
        std::vector<InjectedEvent> events;
        // Pieces of the edge, or the failure message.
        std::size_t pieces;
        const char* failure;
    };
    const Case cases[] = {
        {"two events at one parameter and junction, either order", 24, {{0.5, 0}, {0.5, 0}}, 2, nullptr},
        {"two junctions at one parameter", 24, {{0.5, 0}, {0.5, 1}}, 0, "Distinct edge events occupy one parameter"},
        {"one junction at two far parameters",
         24,
         {{0.25, 0}, {0.75, 0}},
         0,
         "A native edge split has identical endpoint events"},
        {"one junction a sliver apart, revision 21 on: the sliver is dropped",
         24,
         {{0.5, 0}, {0.5 + t / 600, 0}},
         2,
         nullptr},
        {"the same sliver at revision 20",
         20,
         {{0.5, 0}, {0.5 + t / 600, 0}},
         0,
         "A native edge split has identical endpoint events"},
        {"one junction just over a 128th of the tolerance apart",
         24,
         {{0.5, 0}, {0.5 + t / 200, 0}},
         0,
         "A native edge split has identical endpoint events"},
        {"an event on the start vertex's junction a sliver after it: no edge from the vertex to itself",
         24,
         {{t / 600, -1}},
         1,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeometryRevisionScope scope(c.revision);
        auto engine = testing::makeEngine();
        const std::vector<SolidUnionOperand> apart{testing::blockOperand(1, 0, 0, 0, 2, 2, 2),
                                                   testing::blockOperand(2, 5, 5, 5, 7, 7, 7)};
        engine->prepare(apart);
        testing::runFreeformContactStages(*engine);
        const EdgeId edgeId = testing::contactEdgeBetween(*engine, 1, Point3(0, 0, 0), Point3(2, 0, 0));
        const geometry::AnalyticCurve& curve = *engine->brep->findCurve(engine->brep->findEdge(edgeId)->curve);
        const geometry::ParameterDomain domain = curve.domain();
        // The edge's parameter runs at unit speed, so fractions of its
        // length are distances.
        ASSERT_NEAR((curve.pointAt(domain.upper) - curve.pointAt(domain.lower)).length(), domain.upper - domain.lower,
                    1e-12);
        std::vector<std::size_t> made;
        for (const InjectedEvent& event : c.events) {
            const double parameter = domain.lower + event.fraction * (domain.upper - domain.lower);
            std::size_t junction = 0;
            if (event.junction < 0) {
                junction = engine->vertexJunction(engine->vertexAtCurveStart(*engine->brep->findEdge(edgeId)));
            } else {
                if (event.junction >= static_cast<int>(made.size()))
                    made.push_back(engine->newJunction(curve.pointAt(parameter), true, VertexId()));
                junction = made[event.junction];
            }
            engine->edgeSplitJunctions[edgeId].push_back({parameter, junction});
        }
        if (c.failure != nullptr) {
            try {
                engine->splitNativeEdges();
                ADD_FAILURE() << "accepted";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.code, "union_edge_event_order");
                EXPECT_EQ(std::string(failure.what()), c.failure);
            }
            continue;
        }
        engine->splitNativeEdges();
        const std::vector<Engine::EdgePiece>& pieces = engine->edgePieces.at(edgeId);
        ASSERT_EQ(pieces.size(), c.pieces);
        EXPECT_EQ(pieces.back().upper, domain.upper);
        // A dropped sliver leaves its two ends on one result vertex; the
        // pieces still run from the edge's start vertex to its end vertex.
        const Edge& native = *engine->brep->findEdge(edgeId);
        const Edge& first = storedRecord(engine->storage.edges, pieces.front().edge);
        const Edge& last = storedRecord(engine->storage.edges, pieces.back().edge);
        EXPECT_EQ(first.start, engine->vertexAtCurveStart(native));
        EXPECT_EQ(last.end, engine->vertexAtCurveEnd(native));
        for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
            EXPECT_EQ(storedRecord(engine->storage.edges, pieces[k].edge).end,
                      storedRecord(engine->storage.edges, pieces[k + 1].edge).start);
        for (const Engine::EdgePiece& piece : pieces)
            EXPECT_NE(engine->findJunction(piece.startJunction), engine->findJunction(piece.endJunction));
    }
}

// A prism over a square whose top side is a quadratic spline bulging to
// y = 2.5, from z = 0 to 1, and a cylinder far from it.
struct SplineEdgeBench {
    std::unique_ptr<Engine> engine;
    EdgeId splineEdge;
    EdgeId lineEdge;
    const geometry::AnalyticCurve* circle = nullptr;
    std::size_t planeFace = 0;
    std::size_t sideFace = 0;

    SplineEdgeBench() {
        static const testing::PlanarSolid prism = testing::makeCurvedPrism(
            61,
            {testing::lineCurve({0, 0}, {2, 0}), testing::lineCurve({2, 0}, {2, 2}),
             testing::splineCurve(2, {{2, 2}, {1, 3}, {0, 2}}, {0.0, 1.0}, {3, 3}), testing::lineCurve({0, 2}, {0, 0})},
            0, 1);
        static const testing::PlanarSolid cylinder = testing::makeCylinderSolid(62, 1, 4);
        engine = testing::contactStagedEngine(
            {testing::freeformOperand(prism.brep, prism.body, 1),
             testing::freeformOperand(cylinder.brep, cylinder.body, 2, testing::translation(10, 10, 0))});
        for (const Edge& edge : engine->brep->storage.edges) {
            const geometry::AnalyticCurve& curve = *engine->brep->findCurve(edge.curve);
            if (std::holds_alternative<geometry::BSplineCurve>(curve.value())) splineEdge = edge.id;
            if (std::holds_alternative<geometry::StraightLineCurve>(curve.value())) lineEdge = edge.id;
            if (std::holds_alternative<geometry::CircularCurve>(curve.value())) circle = &curve;
        }
        for (std::size_t i = 0; i < engine->faces.size(); ++i)
            for (const NativeTrimOccurrenceSource& source : engine->faces[i].trims.sources)
                if (source.edge == splineEdge) (engine->facePlane(i) != nullptr ? planeFace : sideFace) = i;
    }

    Engine::SharedEdgeLink linkAlong(const EdgeId& edgeA) const {
        Engine::SharedEdgeLink link;
        link.edgeA = edgeA;
        link.edgeB = edgeA;
        return link;
    }
};

TEST(FreeformEdgeSplitting, ACircleBesideASplineEdgeTakesTheSplinesTrimOnAPlane) {
    const GeometryRevisionScope scope(24);
    SplineEdgeBench bench;
    ASSERT_TRUE(bench.splineEdge.isValid());
    ASSERT_NE(bench.circle, nullptr);
    Engine& engine = *bench.engine;
    const geometry::AnalyticCurve& spline = *engine.brep->findCurve(engine.brep->findEdge(bench.splineEdge)->curve);
    const geometry::ParameterDomain range{0.25, 0.75};
    const geometry::ParametricCurve carried = engine.sharedEdgePCurve(
        bench.linkAlong(bench.splineEdge), *bench.circle, engine.faces[bench.planeFace], nullptr, 1.0, 0.0, range);
    EXPECT_EQ(carried.domain(), range);
    const geometry::AnalyticSurface& plane = *engine.faceSurface(bench.planeFace);
    for (int i = 0; i <= 8; ++i) {
        const double t = 0.25 + 0.5 * i / 8;
        const geometry::ParameterPoint2 p = carried.evaluate(t).point;
        EXPECT_LE((geometry::surfacePointAt(plane, p.u, p.v) - spline.pointAt(t)).length(), 1e-12);
    }
    try {
        (void)engine.sharedEdgePCurve(bench.linkAlong(bench.splineEdge), *bench.circle, engine.faces[bench.sideFace],
                                      nullptr, 1.0, 0.0, range);
        ADD_FAILURE() << "a side face was accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "union_shared_edge");
        EXPECT_EQ(std::string(failure.what()),
                  "A circle beside a fitted edge is trimmed on neither a plane nor a cylinder");
    }
}

TEST(FreeformEdgeSplitting, ALinkedTrimIsRunAtTheOtherEdgesParameterWhenItIsALineOrACircle) {
    const geometry::ParameterDomain domain{0.0, 2.0};
    const geometry::ParametricCurve line = geometry::ParameterLine({0.5, -1.0}, {0.25, 2.0}, domain);
    const geometry::ParametricCurve circle = geometry::ParameterCircle({1.0, 2.0}, {0.0, 1.5}, {-1.5, 0.0}, domain);
    // Control points at their Greville parameters 0, 1, 2 on a chord: the
    // line from (1, 1) to (3, 2).
    const geometry::ParametricCurve straight =
        geometry::ParameterBSplineCurve(2, {{1.0, 1.0}, {2.0, 1.5}, {3.0, 2.0}}, {0.0, 2.0}, {3, 3}, false, false);
    const geometry::ParametricCurve bent =
        geometry::ParameterBSplineCurve(2, {{1.0, 1.0}, {2.0, 1.7}, {3.0, 2.0}}, {0.0, 2.0}, {3, 3}, false, false);
    struct Case {
        const char* name;
        const geometry::ParametricCurve* trim;
        double s;
        double h;
        std::uint32_t revision;
        bool carried;
    };
    const Case cases[] = {
        {"a line, reversed and shifted", &line, -1.0, 1.5, 24, true},
        {"a line at half rate", &line, 0.5, 0.25, 24, true},
        {"a circle, same sense", &circle, 1.0, 0.3, 24, true},
        {"a circle, reversed", &circle, -1.0, 1.9, 24, true},
        {"a circle at twice the rate, which no circle record runs", &circle, 2.0, 0.0, 24, false},
        {"a straight spline", &straight, -1.0, 1.75, 24, true},
        {"a straight spline before revision 18", &straight, -1.0, 1.75, 17, false},
        {"a bent spline", &bent, 1.0, 0.0, 24, false},
        {"no trim", nullptr, 1.0, 0.0, 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeometryRevisionScope scope(c.revision);
        SplineEdgeBench bench;
        const FaceData& face = bench.engine->faces[bench.planeFace];
        const Engine::SharedEdgeLink link = bench.linkAlong(bench.lineEdge);
        // The range whose image h + s t stays in the trim's domain.
        const double a = (0.2 - c.h) / c.s;
        const double b = (1.8 - c.h) / c.s;
        const geometry::ParameterDomain range{std::min(a, b), std::max(a, b)};
        if (!c.carried) {
            try {
                (void)bench.engine->sharedEdgePCurve(link, *bench.circle, face, c.trim, c.s, c.h, range);
                ADD_FAILURE() << "carried";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.code, "union_shared_edge");
                EXPECT_EQ(std::string(failure.what()), "A shared edge's trim is neither a line nor a circle");
            }
            continue;
        }
        const geometry::ParametricCurve result =
            bench.engine->sharedEdgePCurve(link, *bench.circle, face, c.trim, c.s, c.h, range);
        EXPECT_EQ(result.domain(), range);
        for (int i = 0; i <= 8; ++i) {
            const double t = range.lower + (range.upper - range.lower) * i / 8;
            EXPECT_LE(geometry::distance2d(result.evaluate(t).point, c.trim->evaluate(c.h + c.s * t).point), 1e-14);
        }
    }
}

}  // namespace
}  // namespace morvi::topology
