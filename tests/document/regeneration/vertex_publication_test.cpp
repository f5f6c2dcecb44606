// Document vertex identities: publication with reuse, seams and legacy
// collisions; lookups in both namings; and the invariant over a state's vertex
// tables as one table of broken states.

#include "document/regeneration/vertex_publication.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "document/features/feature_record.h"
#include "document/regeneration/seam_entities.h"
#include "document/solids/revolve_profile.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "tests/document/fixtures/revolve_requests.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {
namespace {

using testing::regenerationNamespace;
using testing::RegenerationState;

// Hands out (7, 1000), (7, 1001), ...
std::function<VertexId()> counterFrom(std::uint64_t& value) {
    return [&value] { return VertexId(regenerationNamespace, value++); };
}

std::set<VertexId> kernelVerticesOf(const topology::Brep& brep) {
    std::set<VertexId> ids;
    for (const topology::Vertex& vertex : brep.storage.vertices) ids.insert(vertex.id);
    return ids;
}

std::string failureOf(const DocumentState& state) {
    return testing::failureText([&] { checkVertexMappings(state); });
}

struct PublishedBox {
    RegenerationState s;
    FeatureId box;
    std::uint64_t counter = 1000;

    PublishedBox() {
        box = s.addBox(0, 0, 10, 10, 0, 5);
        publish(s.state.bodies.front(), nullptr, false);
    }
    void publish(BrepBodyRecord& body, const BrepBodyRecord* previous, bool reuse) {
        const auto& brep = *asBodyFeature(s.state.findFeature(body.producer))->brep;
        publishBodyVertices(s.state, body, brep, counterFrom(counter), previous, reuse, nullptr);
    }
};

TEST(VertexPublication, PublishesEveryVertexInKernelOrder) {
    PublishedBox f;
    const BrepBodyRecord& body = f.s.state.bodies.front();
    const auto& brep = *asBodyFeature(f.s.state.findFeature(f.box))->brep;
    ASSERT_EQ(body.vertices.size(), 8u);
    const std::set<VertexId> kernel = kernelVerticesOf(brep);
    EXPECT_EQ(bodyVertexIds(body, brep), kernel);
    auto expected = kernel.begin();
    for (std::size_t i = 0; i < body.vertices.size(); ++i, ++expected) {
        EXPECT_EQ(body.vertices[i].brepVertex, *expected);
        EXPECT_EQ(body.vertices[i].documentVertex, VertexId(regenerationNamespace, 1000 + i));
        EXPECT_EQ(body.vertices[i].bodyRecord, body.id);
    }
    EXPECT_EQ(failureOf(f.s.state), "ok");

    // Reuse keeps every identity; without it all are new.
    const BrepBodyRecord previous = body;
    f.publish(f.s.state.bodies.front(), &previous, true);
    EXPECT_EQ(f.s.state.bodies.front().vertices, previous.vertices);
    f.publish(f.s.state.bodies.front(), &previous, false);
    EXPECT_EQ(f.s.state.bodies.front().vertices.front().documentVertex, VertexId(regenerationNamespace, 1008));

    // Lookups: the document identity locates the corner in model space.
    const BrepBodyVertexEntry& entry = f.s.state.bodies.front().vertices.front();
    const auto located = locateModelEntity(f.s.state, entry.documentVertex);
    ASSERT_TRUE(located);
    EXPECT_EQ(located->kernelVertex, entry.brepVertex);
    EXPECT_EQ(located->position, brep.findVertex(entry.brepVertex)->position);
    EXPECT_EQ(documentVertexOf(*f.s.state.findFeature(f.box), f.s.state.bodies.front(), entry.brepVertex),
              entry.documentVertex);
    EXPECT_FALSE(locateModelEntity(f.s.state, VertexId(regenerationNamespace, 1)));
    EXPECT_THROW((void)bodyVertexIds(BrepBodyRecord{}, brep), std::invalid_argument);
}

TEST(VertexPublication, AnExhaustedSequenceLeavesTheTableAsItWas) {
    PublishedBox f;
    BrepBodyRecord& body = f.s.state.bodies.front();
    const std::vector<BrepBodyVertexEntry> before = body.vertices;
    const auto& brep = *asBodyFeature(f.s.state.findFeature(f.box))->brep;
    int drawn = 0;
    const auto exhaustedAfterThree = [&drawn]() -> VertexId {
        if (++drawn > 3) throw std::overflow_error("ID sequence exhausted");
        return VertexId(regenerationNamespace, 5000 + std::uint64_t(drawn));
    };
    EXPECT_THROW(publishBodyVertices(f.s.state, body, brep, exhaustedAfterThree, nullptr, false, nullptr),
                 std::overflow_error);
    EXPECT_EQ(body.vertices, before);
}

TEST(VertexPublication, FreshIdentitiesSkipLegacyKernelIdentities) {
    RegenerationState s;
    // A legacy extrude (naming 9) whose kernel vertices are in the document's
    // namespace: (7, v) with v its kernel values.
    const FeatureId sketch = s.addSketch(testing::rectangleSketch(0, 0, 2, 2));
    const FeatureId legacy(regenerationNamespace, 40);
    const auto legacyBrep = testing::prismOf(s.sketch(sketch), 0, 1, regenerationNamespace);
    s.addBodyFeature(legacy, sketch, legacyBrep, {3, 12, 9});
    const FeatureId box = s.addBox(5, 5, 6, 6, 0, 1);
    std::uint64_t first = kernelVerticesOf(*legacyBrep).begin()->value();
    std::uint64_t counter = first;
    BrepBodyRecord& body = s.state.bodies.back();
    publishBodyVertices(s.state, body, *asBodyFeature(s.state.findFeature(box))->brep, counterFrom(counter), nullptr,
                        false, nullptr);
    for (const BrepBodyVertexEntry& entry : body.vertices)
        EXPECT_FALSE(kernelVerticesOf(*legacyBrep).contains(entry.documentVertex));
    EXPECT_EQ(failureOf(s.state), "ok");
    // The legacy body's vertices are named by their kernel identities.
    const VertexId kernel = *kernelVerticesOf(*legacyBrep).begin();
    const BrepBodyRecord& legacyBody = s.body(s.bodyOf(legacy));
    EXPECT_EQ(documentVertexOf(*s.state.findFeature(legacy), legacyBody, kernel), kernel);
    EXPECT_EQ(locateModelEntity(s.state, kernel)->body, legacyBody.id);
    // A document-naming body with an empty table names nothing.
    EXPECT_EQ(documentVertexOf(*s.state.findFeature(box), BrepBodyRecord{}, kernel), VertexId());
}

TEST(VertexPublication, SeamVerticesStayUnpublished) {
    RegenerationState s;
    const FeatureId revolve = s.addCylinder(10, 3);
    const FeatureRecord& record = *s.state.findFeature(revolve);
    const auto& brep = *asBodyFeature(&record)->brep;
    const SeamEntities seams = featureSeamEntities(record, brep);
    EXPECT_FALSE(seams.seamEdges.empty());
    ASSERT_FALSE(seams.seamVertices.empty());
    std::uint64_t counter = 1000;
    BrepBodyRecord& body = s.state.bodies.back();
    publishBodyVertices(s.state, body, brep, counterFrom(counter), nullptr, false, &seams.seamVertices);
    for (const BrepBodyVertexEntry& entry : body.vertices) EXPECT_FALSE(seams.seamVertices.contains(entry.brepVertex));
    EXPECT_EQ(body.vertices.size() + seams.seamVertices.size(), bodyVertexIds(body, brep).size());
    EXPECT_EQ(failureOf(s.state), "ok");
    // Under a legacy identity revision seams are published like any vertex.
    s.state.findFeature(revolve)->header().identityRevision = 1;
    EXPECT_TRUE(featureSeamEntities(*s.state.findFeature(revolve), brep).seamEdges.empty());
    EXPECT_EQ(failureOf(s.state), "Missing document vertex mapping");
}

TEST(VertexPublication, BrokenTablesFailTheInvariant) {
    const struct {
        const char* name;
        std::function<void(DocumentState&)> breakIt;
        std::string expected;
    } cases[] = {
        {"same kernel vertex twice",
         [](DocumentState& s) {
             auto& v = s.bodies.front().vertices;
             v[1].brepVertex = v[0].brepVertex;
         },
         "Invalid or duplicate document vertex mapping"},
        {"another namespace", [](DocumentState& s) { s.bodies.front().vertices[2].documentVertex = VertexId(8, 3); },
         "Invalid or duplicate document vertex mapping"},
        {"another body", [](DocumentState& s) { s.bodies.front().vertices[0].bodyRecord = BodyId(7, 999); },
         "Invalid or duplicate document vertex mapping"},
        {"same identity in two bodies",
         [](DocumentState& s) {
             s.bodies.back().vertices[0].documentVertex = s.bodies.front().vertices[0].documentVertex;
         },
         "Invalid or duplicate document vertex mapping"},
        {"a vertex left out", [](DocumentState& s) { s.bodies.front().vertices.pop_back(); },
         "Missing document vertex mapping"},
        {"no producer", [](DocumentState& s) { s.bodies.front().producer = FeatureId(7, 999); },
         "Vertex mapping has no producer"},
        {"legacy producer with a table", [](DocumentState& s) { s.features[2].header().topologyNamingVersion = 9; },
         "Legacy feature has unsupported vertex naming"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PublishedBox f;
        const FeatureId second = f.s.addBox(20, 0, 30, 10, 0, 5);
        f.publish(f.s.state.bodies.back(), nullptr, false);
        ASSERT_EQ(failureOf(f.s.state), "ok");
        ASSERT_EQ(f.s.state.features[2].id(), f.box);
        (void)second;
        c.breakIt(f.s.state);
        EXPECT_EQ(failureOf(f.s.state), c.expected);
    }
    // A document identity that a legacy body exposes as a kernel identity.
    PublishedBox f;
    const FeatureId sketch = f.s.addSketch(testing::rectangleSketch(40, 0, 42, 2));
    const FeatureId legacy(regenerationNamespace, 41);
    const auto legacyBrep = testing::prismOf(f.s.sketch(sketch), 0, 1, regenerationNamespace);
    f.s.addBodyFeature(legacy, sketch, legacyBrep, {3, 12, 9});
    f.s.state.bodies.front().vertices[0].documentVertex = *kernelVerticesOf(*legacyBrep).begin();
    EXPECT_EQ(failureOf(f.s.state), "Document vertex conflicts with a legacy native reference");
}

TEST(VertexPublication, NamingGateByKind) {
    const struct {
        FeatureKind kind;
        std::uint16_t naming;
        bool expected;
    } cases[] = {
        {FeatureKind::importedBrep, 2, false},     {FeatureKind::importedBrep, 3, true},
        {FeatureKind::extrude, 9, false},          {FeatureKind::extrude, 10, true},
        {FeatureKind::revolve, 3, true},           {FeatureKind::bodyBoolean, 1, false},
        {FeatureKind::bodyBoolean, 2, true},       {FeatureKind::splitLine, 5, false},
        {FeatureKind::sketch, 5, false},           {FeatureKind::fillet, 0, true},
        {FeatureKind::assemblyComponent, 0, true}, {FeatureKind::drawingSheet, 9, false},
    };
    for (const auto& c : cases) {
        ExtrusionFeature record;
        record.header.kind = c.kind;
        record.header.topologyNamingVersion = c.naming;
        EXPECT_EQ(publishesDocumentVertices(FeatureRecord(record)), c.expected)
            << kindNumber(c.kind) << " " << c.naming;
    }
}

}  // namespace
}  // namespace morvi::document
