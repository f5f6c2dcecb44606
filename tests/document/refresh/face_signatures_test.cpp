// Face signatures of edges and vertices: stable across a republication that
// keeps roots, found only when unique on the bodies available.

#include "document/refresh/face_signatures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "document/features/feature_record.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {
namespace {

using testing::regenerationNamespace;
using testing::RegenerationState;

void publishBoxVertices(RegenerationState& s, BrepBodyRecord& body) {
    const topology::Brep& brep = *asBodyFeature(s.state.findFeature(body.producer))->brep;
    for (const topology::Vertex& vertex : brep.storage.vertices)
        body.vertices.push_back({VertexId(regenerationNamespace, s.next()), body.id, vertex.id});
}

TEST(FaceSignatures, SurviveRepublicationWithTheSameRoots) {
    RegenerationState s;
    const FeatureId box = s.addBox(0, 0, 10, 10, 0, 5);
    publishBoxVertices(s, s.state.bodies.back());
    const BrepBodyRecord before = s.body(s.bodyOf(box));
    const EdgeId edge = before.edges.front().documentEdge;
    const VertexId vertex = before.vertices.front().documentVertex;
    const FaceSignature edgeSignature = edgeFaceSignature(s.state, edge);
    const FaceSignature vertexSignature = vertexFaceSignature(s.state, vertex);
    ASSERT_EQ(edgeSignature.size(), 2u);
    ASSERT_EQ(vertexSignature.size(), 3u);
    EXPECT_TRUE(std::is_sorted(edgeSignature.begin(), edgeSignature.end()));

    // Every face, edge and vertex gets a new identity; the roots stay.
    BrepBodyRecord& body = s.state.bodies.back();
    for (BrepBodyFaceEntry& face : body.faces) face.documentFace = FaceId(regenerationNamespace, s.next());
    for (BrepBodyEdgeEntry& e : body.edges) e.documentEdge = EdgeId(regenerationNamespace, s.next());
    for (BrepBodyVertexEntry& v : body.vertices) v.documentVertex = VertexId(regenerationNamespace, s.next());
    EXPECT_TRUE(edgeFaceSignature(s.state, edge).empty());
    EXPECT_EQ(edgeFaceSignature(s.state, body.edges.front().documentEdge), edgeSignature);
    EXPECT_EQ(vertexFaceSignature(s.state, body.vertices.front().documentVertex), vertexSignature);
    const std::size_t all = s.state.features.size();
    EXPECT_EQ(findEdgeByFaceSignature(s.state, edgeSignature, all), body.edges.front().documentEdge);
    EXPECT_EQ(findVertexByFaceSignature(s.state, vertexSignature, all), body.vertices.front().documentVertex);
    EXPECT_FALSE(findEdgeByFaceSignature(s.state, {}, all));

    // A producer without a B-rep: no signature, never found.
    std::get<ExtrusionFeature>(s.state.findFeature(box)->value).brep = nullptr;
    EXPECT_TRUE(edgeFaceSignature(s.state, body.edges.front().documentEdge).empty());
    EXPECT_FALSE(findEdgeByFaceSignature(s.state, edgeSignature, all));
}

TEST(FaceSignatures, FoundOnlyWhenUniqueAmongAvailableBodies) {
    RegenerationState s;
    const FeatureId first = s.addBox(0, 0, 10, 10, 0, 5);
    const FeatureId second = s.addBox(20, 0, 30, 10, 0, 5);
    // The second box's faces carry the first box's roots face for face.
    const BrepBodyRecord& original = s.body(s.bodyOf(first));
    BrepBodyRecord& copy = s.state.bodies.back();
    for (std::size_t i = 0; i < copy.faces.size(); ++i) copy.faces[i].key = original.faces[i].key;
    const FaceSignature signature = edgeFaceSignature(s.state, original.edges.front().documentEdge);
    ASSERT_EQ(edgeFaceSignature(s.state, copy.edges.front().documentEdge), signature);
    EXPECT_FALSE(findEdgeByFaceSignature(s.state, signature, s.state.features.size()));

    // A later feature consumes the second box: from after it, only the first
    // box is searched; before it, both still clash.
    ExtrusionFeature cut;
    cut.header.id = s.nextFeatureId();
    cut.header.kind = FeatureKind::extrude;
    cut.parameters.targets = {s.bodyOf(second)};
    s.state.features.emplace_back(cut);
    EXPECT_EQ(findEdgeByFaceSignature(s.state, signature, s.state.features.size()),
              original.edges.front().documentEdge);
    EXPECT_FALSE(findEdgeByFaceSignature(s.state, signature, s.state.features.size() - 1));
}

}  // namespace
}  // namespace morvi::document
