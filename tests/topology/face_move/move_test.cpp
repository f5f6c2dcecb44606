// The face-move state of a placed body: its faces, loops, vertices and
// surfaces tabulated, and the topology queries after merges and splits.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep_entities.h"
#include "topology/face_move/face_move_failure.h"
#include "topology/face_move/move.h"

namespace morvi::topology::face_move::testing {
namespace {

using geometry::Point3;
using geometry::Vector3;
using topology::testing::makeBlock;
using topology::testing::makeCylinderSolid;
using topology::testing::operandOf;
using topology::testing::translation;

std::string failureCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.code;
    }
    return "";
}

TEST(FaceMoveState, ABoxTabulatesItsFacesEdgesAndCorners) {
    const auto block = makeBlock(21, 0.0, 0.0, 0.0, 2.0, 3.0, 4.0);
    const SolidUnionOperand operand = operandOf(block, 1, translation(10.0, 0.0, -1.0));
    const Move move(operand, 1e-6, 1e-9);

    EXPECT_EQ(move.movedSurfaces.size(), 6u);
    EXPECT_EQ(move.oldSurfaces.size(), 6u);
    const auto edgeFaces = move.edgeFaces();
    EXPECT_EQ(edgeFaces.size(), 12u);
    for (const auto& [edge, faces] : edgeFaces) {
        ASSERT_EQ(faces.size(), 2u);
        EXPECT_NE(faces[0], faces[1]);
    }
    EXPECT_EQ(move.oldVertices.size(), 8u);
    std::map<VertexId, int> cornerFaces;
    for (const auto& [face, loops] : move.faceLoops) {
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_EQ(loops[0].size(), 4u);
        const std::set<VertexId> corners = move.faceCorners(face);
        EXPECT_EQ(corners.size(), 4u);
        for (const VertexId& corner : corners) ++cornerFaces[corner];
    }
    ASSERT_EQ(cornerFaces.size(), 8u);
    for (const auto& [vertex, count] : cornerFaces) EXPECT_EQ(count, 3);

    // Every position is placed; every face's signed Surf normal points out of
    // the block, whose placed centre is (11, 1.5, 1).
    const Point3 centre(11.0, 1.5, 1.0);
    for (const auto& [vertex, position] : move.oldVertices) {
        EXPECT_EQ(std::abs(position.x() - centre.x()), 1.0);
        EXPECT_EQ(move.vertexPositions.at(vertex), position);
    }
    for (const auto& [face, surf] : move.movedSurfaces) {
        EXPECT_EQ(surf.kind, planeSurf);
        Vector3 sum(0.0, 0.0, 0.0);
        for (const VertexId& corner : move.faceCorners(face)) sum = sum + (move.oldVertices.at(corner) - centre);
        const Vector3 outward = surf.normal(centre) * move.faceSigns.at(face);
        EXPECT_GT(dot(outward, sum), 0.0);
        EXPECT_NEAR(surf.signedDistance(centre + sum / 4.0), 0.0, 1e-12);
    }
    EXPECT_EQ(move.motionScale, 0.0);
    EXPECT_EQ(move.cornerChoice, 0u);
    EXPECT_FALSE(move.preferProjectedEdges);
}

TEST(FaceMoveState, ACylindersSeamIsUsedTwiceBySideLoop) {
    const auto cylinder = makeCylinderSolid(22, 2.0, 5.0);
    const SolidUnionOperand operand = operandOf(cylinder, 1);
    const Move move(operand, 1e-6, 1e-9);
    EXPECT_EQ(move.movedSurfaces.size(), 3u);
    FaceId side;
    for (const auto& [face, surf] : move.movedSurfaces)
        if (surf.kind == cylinderSurf) side = face;
    ASSERT_TRUE(side.isValid());
    int seams = 0;
    for (const auto& [edge, faces] : move.edgeFaces()) {
        if (faces.size() != 2 || faces[0] != side || faces[1] != side) continue;
        ++seams;
        // The seam runs up the side: its old curve from the bottom to the top.
        const auto curve = move.oldCurve(edge);
        const Edge& record = *cylinder.brep->findEdge(edge);
        const geometry::ParameterDomain domain = cylinder.brep->findCurve(record.curve)->domain();
        EXPECT_NEAR(std::abs(curve(domain.upper).z() - curve(domain.lower).z()), 5.0, 1e-12);
    }
    EXPECT_EQ(seams, 1);
}

TEST(FaceMoveState, RoundSolidsTabulateTheirOwnSurfaceKinds) {
    const auto sphere = topology::testing::makeSphereSolid(26, 3.0);
    const auto torus = topology::testing::makeTorusSolid(27, 5.0, 1.0);
    const geometry::Transform3 placement = translation(1.0, -2.0, 4.0);
    struct Case {
        const char* name;
        SolidUnionOperand operand;
        std::uint32_t kind;
        double radius;
    } cases[] = {{"sphere", operandOf(sphere, 1, placement), sphereSurf, 3.0},
                 {"torus", operandOf(torus, 1, placement), torusSurf, 5.0}};
    for (const Case& c : cases) {
        const Move move(c.operand, 1e-6, 1e-9);
        ASSERT_EQ(move.movedSurfaces.size(), 1u) << c.name;
        const Surf& surf = move.movedSurfaces.begin()->second;
        EXPECT_EQ(surf.kind, c.kind) << c.name;
        EXPECT_EQ(surf.radius, c.radius) << c.name;
        EXPECT_EQ(surf.origin, Point3(1.0, -2.0, 4.0)) << c.name;
        // Every old vertex lies on the placed surface.
        for (const auto& [vertex, position] : move.oldVertices)
            EXPECT_NEAR(surf.signedDistance(position), 0.0, 1e-12) << c.name;
    }
}

TEST(FaceMoveState, ChosenFacesMustBeOnTheBodyAndAloneOnTheirSurface) {
    const auto block = makeBlock(23, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0);
    const auto other = makeBlock(24, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0);
    const SolidUnionOperand operand = operandOf(block, 1);
    Move move(operand, 1e-6, 1e-9);
    const FaceId face = block.brep->storage.faces.front().id;
    EXPECT_EQ(&move.movedSurf(face), &move.movedSurfaces.at(face));
    EXPECT_EQ(failureCode([&] { (void)move.movedSurf(other.brep->storage.faces.front().id); }), "face_missing");

    // Two faces of one surface identity.
    BrepStorage shared = block.brep->storage;
    shared.faces[1].surface = shared.faces[0].surface;
    const auto sharedBrep = makeBrep(std::move(shared));
    const SolidUnionOperand sharedOperand{{1, 2}, sharedBrep, block.body, geometry::Transform3::identity()};
    Move sharedMove(sharedOperand, 1e-6, 1e-9);
    EXPECT_EQ(failureCode([&] { (void)sharedMove.movedSurf(sharedBrep->storage.faces[0].id); }),
              "face_move_shared_surface");
    EXPECT_EQ(sharedMove.facesOfSurface.size(), 5u);
    // The other faces of that body still move.
    EXPECT_NO_THROW((void)sharedMove.movedSurf(sharedBrep->storage.faces[2].id));

    const SolidUnionOperand missing{{1, 3}, block.brep, BodyId(99, 99), geometry::Transform3::identity()};
    EXPECT_EQ(failureCode([&] { Move attempt(missing, 1e-6, 1e-9); }), "face_body_missing");
}

TEST(FaceMoveState, MergedAndSplitVerticesAreFollowed) {
    const auto block = makeBlock(25, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0);
    const SolidUnionOperand operand = operandOf(block, 1);
    Move move(operand, 1e-6, 1e-9);
    const auto edgeFaces = move.edgeFaces();

    // b -> c collapsed into b, then b into a: c is now a.
    const Edge& bc = block.brep->storage.edges[0];
    const VertexId b = bc.start;
    const VertexId c = bc.end;
    const VertexId a(25, 1000);
    move.vertexMerges[c] = b;
    move.vertexMerges[b] = a;
    EXPECT_EQ(move.currentVertex(c), a);
    EXPECT_EQ(move.currentVertex(a), a);
    for (const Edge& edge : block.brep->storage.edges) {
        const auto [start, end] = move.edgeEnds(edge.id);
        EXPECT_NE(start, c);
        EXPECT_NE(end, c);
        if (edge.end == c) {
            EXPECT_EQ(end, a);
        }
        if (edge.start == c) {
            EXPECT_EQ(start, a);
        }
    }
    // A merge cycle is refused, not followed forever.
    move.vertexMerges[a] = c;
    EXPECT_EQ(failureCode([&] { (void)move.currentVertex(c); }), "face_move_invalid");
    move.vertexMerges.clear();

    // Split a corner v of a face for the face's two edges that meet at v.
    const auto& [face, loops] = *move.faceLoops.begin();
    const EdgeId e1 = loops[0][0].edge;
    const EdgeId e2 = loops[0][1].edge;
    const Edge& first = *block.brep->findEdge(e1);
    const Edge& second = *block.brep->findEdge(e2);
    const VertexId v = (first.start == second.start || first.start == second.end) ? first.start : first.end;
    const VertexId w(25, 2000);
    move.vertexSplits.push_back({v, w, {e1, e2}});
    const std::set<VertexId> corners = move.faceCorners(face);
    EXPECT_TRUE(corners.contains(w));
    EXPECT_FALSE(corners.contains(v));
    EXPECT_EQ(corners.size(), 4u);
    const auto [s1, t1] = move.edgeEnds(e1);
    EXPECT_TRUE(s1 == w || t1 == w);
    // Another edge at v keeps it.
    for (const auto& [edge, faces] : edgeFaces) {
        if (edge == e1 || edge == e2) continue;
        const Edge& record = *block.brep->findEdge(edge);
        if (record.start != v && record.end != v) continue;
        const auto [s, t] = move.edgeEnds(edge);
        EXPECT_TRUE(s == v || t == v);
    }
}

}  // namespace
}  // namespace morvi::topology::face_move::testing
