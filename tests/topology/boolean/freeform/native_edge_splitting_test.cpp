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
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_passes.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::FaceData;
using freeform_detail::Failure;
using geometry::Point3;

std::unique_ptr<Engine> splitEngineAfterPairs(const std::vector<SolidUnionOperand>& operands) {
    auto engine = testing::makeEngine();
    engine->prepare(operands);
    testing::runFreeformContactStages(*engine);
    freeform_detail::builtInFreeformPasses().run(*engine);
    return engine;
}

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

const geometry::AnalyticCurve& storedCurve(const Engine& engine, const CurveId& id) {
    for (const geometry::AnalyticCurve& curve : engine.storage.curves)
        if (curve.id() == id) return curve;
    throw std::out_of_range("no such curve");
}

Point3 rootPosition(const Engine& engine, std::size_t junction) {
    return engine.junctions[engine.findJunction(junction)].position;
}

// Checks every piece of every native edge against the edge it came from,
// with exact math where the restriction is exact; returns the number of
// pieces of each edge.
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
        for (const Engine::EdgePiece& piece : pieces) {
            EXPECT_FALSE(piece.shared);
            const Edge& edge = storedRecord(engine.storage.edges, piece.edge);
            const geometry::AnalyticCurve& restricted = storedCurve(engine, edge.curve);
            EXPECT_EQ(restricted.domain().lower, piece.lower);
            EXPECT_EQ(restricted.domain().upper, piece.upper);
            for (int i = 0; i <= 8; ++i) {
                const double t = piece.lower + (piece.upper - piece.lower) * i / 8;
                EXPECT_LE((restricted.pointAt(t) - curve.pointAt(t)).length(), 1e-12);
            }
            // Its vertices are the junctions' and lie at the piece's ends.
            EXPECT_EQ(edge.start, engine.junctionVertices.at(engine.findJunction(piece.startJunction)));
            EXPECT_EQ(edge.end, engine.junctionVertices.at(engine.findJunction(piece.endJunction)));
            const Point3 start = storedRecord(engine.storage.vertices, edge.start).position;
            const Point3 end = storedRecord(engine.storage.vertices, edge.end).position;
            EXPECT_LE((start - curve.pointAt(piece.lower)).length(), testing::linearTolerance / 4);
            EXPECT_LE((end - curve.pointAt(piece.upper)).length(), testing::linearTolerance / 4);
            EXPECT_EQ(start, rootPosition(engine, piece.startJunction));
            // Kept whole only when it is the whole edge.
            const EntityProvenance& provenance = engine.builtTopologySources.at(ResultEntity(piece.edge));
            EXPECT_EQ(provenance.inherited, pieces.size() == 1);
            const std::vector<OperandEntitySource>& expected =
                engine.nativeTopologySources.at(ResultEntity(native.id)).sources;
            EXPECT_EQ(provenance.sources.size(), expected.size());
            for (std::size_t k = 0; k < std::min(expected.size(), provenance.sources.size()); ++k) {
                EXPECT_EQ(provenance.sources[k].operand, expected[k].operand);
                EXPECT_EQ(identityOf(provenance.sources[k].entity), expected[k].entity);
                EXPECT_TRUE(std::holds_alternative<EdgeId>(provenance.sources[k].entity));
            }
        }
    }
    return counts;
}

// Every boundary fragment: its p-curve is the piece's curve on the face's
// surface, its ends are its junctions, and its p-curve record lies on the
// surface under the result edge's curve.
void checkFragments(const Engine& engine) {
    for (const FaceData& face : engine.faces) {
        const geometry::AnalyticSurface& surface = *engine.brep->findSurface(face.surface);
        for (const NativeFaceArrangementFragment& fragment : face.fragments) {
            const EdgeId edgeId(fragment.identity[0], fragment.identity[1]);
            const PCurveId pcurveId(fragment.identity[2], fragment.identity[3]);
            const PCurve& record = storedRecord(engine.storage.pCurves, pcurveId);
            EXPECT_EQ(record.edge, edgeId);
            EXPECT_EQ(record.surface, face.surface);
            EXPECT_TRUE(fragment.faceBoundary);
            const Edge& edge = storedRecord(engine.storage.edges, edgeId);
            const geometry::AnalyticCurve& curve = storedCurve(engine, edge.curve);
            for (int i = 0; i <= 8; ++i) {
                const double t = fragment.first + (fragment.last - fragment.first) * i / 8;
                const geometry::ParameterPoint2 p = fragment.pcurve.evaluate(t).point;
                const geometry::ParameterPoint2 q = record.curve.evaluate(t).point;
                EXPECT_LE((geometry::surfacePointAt(surface, p.u, p.v) - curve.pointAt(t)).length(), 1e-9);
                EXPECT_LE((geometry::surfacePointAt(surface, q.u, q.v) - curve.pointAt(t)).length(), 1e-9);
            }
        }
    }
}

TEST(FreeformEdgeSplitting, ACylinderThroughABlockSplitsOnlyItsSeamAtTheTwoPiercings) {
    const GeometryRevisionScope scope(24);
    auto engine = splitEngineAfterPairs(cylinderThroughBlock());
    engine->splitNativeEdges();
    const std::map<EdgeId, std::size_t> counts = checkPieces(*engine);
    checkFragments(*engine);

    std::size_t seams = 0;
    for (const auto& [edgeId, count] : counts) {
        const Edge& native = *engine->brep->findEdge(edgeId);
        if (count == 1) {
            // A closed edge (the cylinder's rims) stays one piece from its
            // vertex back to it.
            const Engine::EdgePiece& piece = engine->edgePieces.at(edgeId).front();
            const Edge& edge = storedRecord(engine->storage.edges, piece.edge);
            EXPECT_EQ(edge.start == edge.end, native.start == native.end);
            continue;
        }
        ++seams;
        ASSERT_EQ(count, 3u);
        // Pierced at z = 0 and z = 2, where the block's floor and top meet
        // the seam line x = 3, y = 2.
        const std::vector<Engine::EdgePiece>& pieces = engine->edgePieces.at(edgeId);
        std::set<double> levels;
        for (std::size_t k = 1; k < pieces.size(); ++k) {
            const Point3 at = rootPosition(*engine, pieces[k].startJunction);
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

}  // namespace
}  // namespace morvi::topology
