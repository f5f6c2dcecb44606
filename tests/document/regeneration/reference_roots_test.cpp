// Root recording: bodies and faces rooted from the previous state or as
// their own roots, roots from a recorded ancestry, and the authored side of
// the resolution records, written once.

#include "document/regeneration/reference_roots.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/features/feature_record.h"
#include "document/refresh/face_signatures.h"
#include "document/regeneration/feature_ancestry.h"
#include "tests/document/fixtures/regeneration_state.h"

namespace morvi::document {
namespace {

using testing::regenerationNamespace;
using testing::RegenerationState;

void clearRoots(BrepBodyRecord& body) {
    body.rootBody = {};
    for (BrepBodyFaceEntry& face : body.faces) face.key = {};
}

TEST(ReferenceRoots, BodiesAndFacesFromThePreviousStateOrThemselves) {
    RegenerationState s;
    const FeatureId box = s.addBox(0, 0, 10, 10, 0, 5);
    DocumentState previous = s.state;
    previous.bodies.back().rootBody = BodyId(regenerationNamespace, 777);
    previous.bodies.back().faces.front().key = {FaceId(regenerationNamespace, 778), BodyId(regenerationNamespace, 779)};
    previous.bodies.back().faces[1].key = {FaceId(regenerationNamespace, 780), BodyId()};

    const FeatureId added = s.addBox(20, 0, 30, 10, 0, 5);
    for (BrepBodyRecord& body : s.state.bodies) clearRoots(body);
    recordReferenceRoots(s.state, &previous);
    const BrepBodyRecord& carried = s.body(s.bodyOf(box));
    EXPECT_EQ(carried.rootBody, BodyId(regenerationNamespace, 777));
    EXPECT_EQ(carried.faces[0].key, (FaceKey{FaceId(regenerationNamespace, 778), BodyId(regenerationNamespace, 779)}));
    // A root body missing in the previous state falls back to the body's.
    EXPECT_EQ(carried.faces[1].key, (FaceKey{FaceId(regenerationNamespace, 780), carried.rootBody}));
    EXPECT_EQ(carried.faces[2].key, previous.bodies.back().faces[2].key);
    const BrepBodyRecord& fresh = s.body(s.bodyOf(added));
    EXPECT_EQ(fresh.rootBody, fresh.id);

    // Valid roots are never replaced.
    const DocumentState once = s.state;
    recordReferenceRoots(s.state, nullptr);
    EXPECT_EQ(s.state.bodies, once.bodies);
}

TEST(ReferenceRoots, RootsFromAncestry) {
    RegenerationState s;
    const FeatureId source = s.addBox(0, 0, 10, 10, 0, 5);
    const BrepBodyRecord sourceBody = s.body(s.bodyOf(source));
    // A Move Body of the box publishes a copy: its faces come from the
    // source's one by one, except that two result faces claim face 0 and
    // face 1 together.
    BodyInstanceFeature move;
    move.header.id = s.nextFeatureId();
    move.header.kind = FeatureKind::moveBodies;
    move.parameters.sources = {sourceBody.id};
    BrepBodyRecord moved = sourceBody;
    moved.id = BodyId(regenerationNamespace, s.next());
    moved.producer = move.header.id;
    move.bodies = {moved.id};
    FeatureAncestry ancestry;
    for (std::size_t i = 0; i < moved.faces.size(); ++i) {
        moved.faces[i].documentFace = FaceId(regenerationNamespace, s.next());
        moved.faces[i].bodyRecord = moved.id;
        ancestry.faces.push_back({{sourceBody.faces[i].documentFace}, {moved.faces[i].documentFace}});
    }
    ancestry.faces[0].inputs = {sourceBody.faces[0].documentFace, sourceBody.faces[1].documentFace};
    clearRoots(moved);
    s.state.features.emplace_back(move);
    s.state.bodies.push_back(moved);
    s.state.ancestryRecords[move.header.id] = ancestry;

    recordReferenceRoots(s.state, nullptr);
    const BrepBodyRecord& rooted = s.state.bodies.back();
    EXPECT_EQ(rooted.rootBody, sourceBody.rootBody);
    // Two different pairs: the face keeps the roots it had before the
    // ancestry was read, when its body was still its own root.
    EXPECT_EQ(rooted.faces[0].key, (FaceKey{rooted.faces[0].documentFace, rooted.id}));
    for (std::size_t i = 1; i < rooted.faces.size(); ++i) EXPECT_EQ(rooted.faces[i].key, sourceBody.faces[i].key);
}

TEST(ReferenceRoots, ResolutionRecordsAreAuthoredOnce) {
    RegenerationState s;
    const FeatureId box = s.addBox(0, 0, 10, 10, 0, 5);
    const BrepBodyRecord& body = s.body(s.bodyOf(box));
    const BrepBodyFaceEntry top = body.faces.back();

    SketchFeature onFace = testing::rectangleSketch(1, 1, 2, 2);
    onFace.support = FaceSupport{top.documentFace};
    const FeatureId sketch = s.addSketch(onFace);

    BodyInstanceFeature operation;
    operation.header.id = s.nextFeatureId();
    operation.header.kind = FeatureKind::offsetFaces;
    operation.parameters.faces = {top.documentFace, FaceId(regenerationNamespace, 4242)};
    operation.parameters.directionEdge = body.edges.front().documentEdge;
    s.state.features.emplace_back(operation);

    SecondaryCoordinateFeature fromSketch;
    fromSketch.header.id = s.nextFeatureId();
    fromSketch.header.kind = FeatureKind::coordinateSystem;
    fromSketch.firstAxis = {sketch, SketchEntityId(regenerationNamespace, 1)};
    s.state.features.emplace_back(fromSketch);
    s.state.resolutionRecords[fromSketch.header.id].edgeWitnesses = {{EdgeId(regenerationNamespace, 5), {}}};

    recordReferenceRoots(s.state, nullptr);
    const ReferenceResolution& sketchRecord = s.state.resolutionRecords.at(sketch);
    EXPECT_EQ(sketchRecord.authoredFace, top.documentFace);
    EXPECT_EQ(sketchRecord.resolvedFace, top.documentFace);
    EXPECT_EQ(sketchRecord.authoredBody, body.id);
    EXPECT_EQ(sketchRecord.authoredProducer, box);
    EXPECT_EQ(sketchRecord.rootFace, top.key.rootFace);
    EXPECT_EQ(sketchRecord.rootBody, top.key.rootBody);

    const ReferenceResolution& operationRecord = s.state.resolutionRecords.at(operation.header.id);
    EXPECT_TRUE(operationRecord.authoredTargets.empty());
    ASSERT_EQ(operationRecord.faceWitnesses.size(), 2u);
    EXPECT_EQ(operationRecord.faceWitnesses[0], (FaceWitness{top.documentFace, top.key.rootFace, top.key.rootBody}));
    // A chosen face that no longer exists: its own root, no root body.
    EXPECT_EQ(operationRecord.faceWitnesses[1],
              (FaceWitness{FaceId(regenerationNamespace, 4242), FaceId(regenerationNamespace, 4242), BodyId()}));
    ASSERT_EQ(operationRecord.edgeWitnesses.size(), 1u);
    EXPECT_EQ(operationRecord.edgeWitnesses[0].signature, edgeFaceSignature(s.state, body.edges.front().documentEdge));
    EXPECT_EQ(operationRecord.edgeWitnesses[0].signature.size(), 2u);

    // The box itself records its (empty) targets; a system of sketch lines
    // keeps no record.
    EXPECT_TRUE(s.state.resolutionRecords.contains(box));
    EXPECT_FALSE(s.state.resolutionRecords.contains(fromSketch.header.id));

    // A second call changes nothing, even after the support moved on.
    std::get<SketchFeature>(s.state.findFeature(sketch)->value).support = FaceSupport{body.faces.front().documentFace};
    const auto records = s.state.resolutionRecords;
    recordReferenceRoots(s.state, nullptr);
    EXPECT_EQ(s.state.resolutionRecords, records);
}

}  // namespace
}  // namespace morvi::document
