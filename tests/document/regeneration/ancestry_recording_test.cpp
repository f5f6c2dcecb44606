// Face ancestry after a publication, through the real Boolean: every
// evolution code on a small fixture whose faces' sources are known by
// construction, the roots that follow, and the recording limits on both
// sides.

#include "document/regeneration/ancestry_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "document/features/feature_record.h"
#include "document/regeneration/face_evidence.h"
#include "document/regeneration/face_support.h"
#include "document/regeneration/feature_ancestry.h"
#include "geometry/surfaces/planar_surface.h"
#include "tests/document/fixtures/boolean_of_two.h"
#include "tests/document/fixtures/failure_text.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {
namespace {

using testing::BooleanOfTwo;
using testing::box;
using testing::regenerationNamespace;
using topology::SolidBooleanOperation;
using Outcome = ResolutionOutcome;

const BodyId ancestryResult(regenerationNamespace, 9001);

// The planar faces of a body whose outward normal is +-axis and which lie at
// the position along it.
std::vector<FaceId> facesOn(const DocumentState& state, const BodyId& body, int axis, double sign, double at) {
    std::vector<FaceId> faces;
    for (const BrepBodyRecord& record : state.bodies) {
        if (record.id != body) continue;
        for (const BrepBodyFaceEntry& entry : record.faces) {
            const FaceGeometry g = faceGeometry(state, record, entry);
            const auto* plane = std::get_if<geometry::PlanarSurface>(&g.brep->findSurface(g.face->surface)->value());
            if (plane == nullptr) continue;
            const std::array<double, 3> n = {plane->placement().axis().x(), plane->placement().axis().y(),
                                             plane->placement().axis().z()};
            const std::array<double, 3> o = {plane->placement().origin().x(), plane->placement().origin().y(),
                                             plane->placement().origin().z()};
            const double outward = n[axis] * (g.face->sameSense ? 1.0 : -1.0);
            if (outward * sign > 0.5 && std::fabs(o[axis] - at) < 1e-9) faces.push_back(entry.documentFace);
        }
    }
    return faces;
}

FaceId faceOn(const DocumentState& state, const BodyId& body, int axis, double sign, double at) {
    const std::vector<FaceId> faces = facesOn(state, body, axis, sign, at);
    if (faces.size() != 1) throw std::out_of_range("expected one face");
    return faces.front();
}

const FaceAncestry* entryOf(const FeatureAncestry& ancestry, const FaceId& output) {
    for (const FaceAncestry& entry : ancestry.faces) {
        if (entry.outputs == std::vector<FaceId>{output}) return &entry;
    }
    return nullptr;
}

FaceKey rootsOf(const DocumentState& state, const FaceId& face) {
    for (const BrepBodyRecord& body : state.bodies) {
        for (const BrepBodyFaceEntry& entry : body.faces) {
            if (entry.documentFace == face) return entry.key;
        }
    }
    throw std::out_of_range("no such face");
}

// The Boolean evaluated, published and its ancestry recorded.
struct RecordedBoolean : BooleanOfTwo {
    RecordedBoolean(const testing::Solid& a, const testing::Solid& b, SolidBooleanOperation op)
        : BooleanOfTwo(a, b, op) {
        const topology::SolidUnionResult result = evaluate();
        if (!result.brep) throw std::runtime_error("the Boolean failed");
        publish(result, ancestryResult);
        recordFeatureAncestry(s.state, boolean, faceEvidenceOf(result.faceSources));
    }
    const FeatureAncestry& ancestry() const { return s.state.ancestryRecords.at(boolean); }
    BodyId a() const { return s.bodyOf(first); }
    BodyId b() const { return s.bodyOf(second); }
};

TEST(AncestryRecording, UnchangedAndChangedFacesOfAUnion) {
    RecordedBoolean r(box(0, 0, 0, 10, 10, 10), box(5, 4, 3, 15, 14, 13), SolidBooleanOperation::unite);
    const FeatureAncestry& ancestry = r.ancestry();
    EXPECT_EQ(ancestry.inputs, (std::vector<BodyId>{r.a(), r.b()}));
    EXPECT_EQ(ancestry.outputs, std::vector<BodyId>{ancestryResult});
    EXPECT_EQ(ancestry.revision, r.s.state.revisionId);
    EXPECT_EQ(ancestry.tolerance, r.s.state.properties.tolerance.linear);

    // A's far side x = 0 is untouched; its side x = 10 lost a corner to B.
    const FaceId aBack = faceOn(r.s.state, r.a(), 0, -1, 0);
    const FaceId aFront = faceOn(r.s.state, r.a(), 0, 1, 10);
    const FaceId kept = faceOn(r.s.state, ancestryResult, 0, -1, 0);
    const FaceId cornered = faceOn(r.s.state, ancestryResult, 0, 1, 10);
    const FaceAncestry* keptEntry = entryOf(ancestry, kept);
    const FaceAncestry* corneredEntry = entryOf(ancestry, cornered);
    ASSERT_NE(keptEntry, nullptr);
    ASSERT_NE(corneredEntry, nullptr);
    EXPECT_EQ(keptEntry->inputs, std::vector<FaceId>{aBack});
    EXPECT_EQ(keptEntry->evolution, Outcome::inheritedUnchanged);
    EXPECT_EQ(corneredEntry->inputs, std::vector<FaceId>{aFront});
    EXPECT_EQ(corneredEntry->evolution, Outcome::changedSupport);
    // A union consumes no face whole, so every entry has its one output.
    for (const FaceAncestry& entry : ancestry.faces) {
        EXPECT_EQ(entry.outputs.size(), 1u);
        EXPECT_EQ(entry.inputs.size(), 1u);
    }
    EXPECT_EQ(ancestry.faces.size(), r.s.body(ancestryResult).faces.size());

    // Each result face takes its one source's roots; the body descends from
    // two bodies of different roots, so it is its own root.
    EXPECT_EQ(rootsOf(r.s.state, kept), rootsOf(r.s.state, aBack));
    EXPECT_EQ(rootsOf(r.s.state, cornered), rootsOf(r.s.state, aFront));
    EXPECT_EQ(r.s.body(ancestryResult).rootBody, ancestryResult);
}

TEST(AncestryRecording, SplitMergedAndConsumedFaces) {
    {
        // A bar across A's top splits it in two.
        RecordedBoolean r(box(0, 0, 0, 10, 10, 10), box(-1, 4, 8, 11, 6, 12), SolidBooleanOperation::unite);
        const FaceId top = faceOn(r.s.state, r.a(), 2, 1, 10);
        const std::vector<FaceId> pieces = facesOn(r.s.state, ancestryResult, 2, 1, 10);
        ASSERT_EQ(pieces.size(), 2u);
        for (const FaceId& piece : pieces) {
            const FaceAncestry* entry = entryOf(r.ancestry(), piece);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->inputs, std::vector<FaceId>{top});
            EXPECT_EQ(entry->evolution, Outcome::unsupportedBodyChain);
            EXPECT_EQ(rootsOf(r.s.state, piece), rootsOf(r.s.state, top));
        }
    }
    {
        // Two boxes side by side: their coplanar tops become one face.
        RecordedBoolean r(box(0, 0, 0, 10, 10, 10), box(10, 0, 0, 20, 10, 10), SolidBooleanOperation::unite);
        const FaceId merged = faceOn(r.s.state, ancestryResult, 2, 1, 10);
        const FaceAncestry* entry = entryOf(r.ancestry(), merged);
        ASSERT_NE(entry, nullptr);
        std::vector<FaceId> tops = {faceOn(r.s.state, r.a(), 2, 1, 10), faceOn(r.s.state, r.b(), 2, 1, 10)};
        std::sort(tops.begin(), tops.end());
        EXPECT_EQ(entry->inputs, tops);
        EXPECT_EQ(entry->evolution, Outcome::invalidResult);
        EXPECT_NE(rootsOf(r.s.state, tops[0]), rootsOf(r.s.state, tops[1]));
        EXPECT_EQ(rootsOf(r.s.state, merged), (FaceKey{merged, ancestryResult}));
        // The touching sides vanish inside: consumed.
        const FaceId inner = faceOn(r.s.state, r.a(), 0, 1, 10);
        const auto consumed = std::find_if(r.ancestry().faces.begin(), r.ancestry().faces.end(),
                                           [&](const FaceAncestry& e) { return e.inputs == std::vector{inner}; });
        ASSERT_NE(consumed, r.ancestry().faces.end());
        EXPECT_TRUE(consumed->outputs.empty());
        EXPECT_EQ(consumed->evolution, Outcome::ambiguous);
    }
    {
        // B's faces outside A go with the cut: one entry each, no outputs,
        // after all the result's entries.
        RecordedBoolean r(box(0, 0, 0, 10, 10, 10), box(5, 4, 3, 15, 14, 13), SolidBooleanOperation::subtract);
        const FeatureAncestry& ancestry = r.ancestry();
        const std::size_t resultFaces = r.s.body(ancestryResult).faces.size();
        ASSERT_GT(ancestry.faces.size(), resultFaces);
        std::vector<FaceId> consumed;
        for (std::size_t i = resultFaces; i < ancestry.faces.size(); ++i) {
            EXPECT_TRUE(ancestry.faces[i].outputs.empty());
            EXPECT_EQ(ancestry.faces[i].evolution, Outcome::ambiguous);
            consumed.push_back(ancestry.faces[i].inputs.at(0));
        }
        std::vector<FaceId> outside = {faceOn(r.s.state, r.b(), 0, 1, 15), faceOn(r.s.state, r.b(), 1, 1, 14),
                                       faceOn(r.s.state, r.b(), 2, 1, 13)};
        std::sort(outside.begin(), outside.end());
        std::sort(consumed.begin(), consumed.end());
        EXPECT_EQ(consumed, outside);
        // A Subtract descends through its base alone.
        EXPECT_EQ(r.s.body(ancestryResult).rootBody, r.s.body(r.a()).rootBody);
    }
}

TEST(AncestryRecording, NewBodiesAndFeaturesWithoutBodies) {
    testing::RegenerationState s;
    const FeatureId extrude = s.addBox(0, 0, 10, 10, 0, 5);
    BrepBodyRecord& body = s.state.bodies.back();
    for (BrepBodyFaceEntry& face : body.faces) face.key = {};
    body.rootBody = {};
    recordFeatureAncestry(s.state, extrude, {});
    const FeatureAncestry& ancestry = s.state.ancestryRecords.at(extrude);
    EXPECT_TRUE(ancestry.inputs.empty());
    ASSERT_EQ(ancestry.faces.size(), 6u);
    for (const FaceAncestry& entry : ancestry.faces) {
        EXPECT_TRUE(entry.inputs.empty());
        EXPECT_EQ(entry.evolution, Outcome::missingEvidence);
    }
    // A new body and its faces are their own roots.
    const BrepBodyRecord& rooted = s.state.bodies.back();
    EXPECT_EQ(rooted.rootBody, rooted.id);
    for (const BrepBodyFaceEntry& face : rooted.faces) EXPECT_EQ(face.key, (FaceKey{face.documentFace, rooted.id}));

    const DocumentState before = s.state;
    recordFeatureAncestry(s.state, s.state.features[1].id(), {});  // the sketch
    recordFeatureAncestry(s.state, FeatureId(regenerationNamespace, 99999), {});
    EXPECT_EQ(s.state, before);
}

// A feature cutting one input body of `inputFaces` faces, whose result body
// has `resultFaces` faces; `linked` result face 0 descends from that many
// input faces.
std::string recordSynthetic(std::size_t inputFaces, std::size_t resultFaces, std::size_t linked) {
    testing::RegenerationState s;
    const BodyId input(regenerationNamespace, 50), output(regenerationNamespace, 51);
    BrepBodyRecord source;
    source.id = input;
    source.producer = FeatureId(regenerationNamespace, 60);
    source.rootBody = input;
    BrepBodyRecord result;
    result.id = output;
    result.producer = FeatureId(regenerationNamespace, 61);
    std::vector<FaceEvidence> evidence;
    for (std::size_t i = 0; i < inputFaces; ++i) {
        const FaceId face(regenerationNamespace, 1000000 + i);
        source.faces.push_back({face, input, FaceId(60, i + 1), {face, input}});
        if (i < linked) evidence.push_back({FaceId(61, 1), input, FaceId(60, i + 1)});
    }
    for (std::size_t i = 0; i < resultFaces; ++i)
        result.faces.push_back({FaceId(regenerationNamespace, 3000000 + i), output, FaceId(61, i + 1), {}});
    if (evidence.empty()) evidence.push_back({FaceId(61, 1), input, FaceId(60, 1)});
    for (const auto& [id, bodies] : {std::pair{source.producer, std::vector<BodyId>{input}},
                                     std::pair{result.producer, std::vector<BodyId>{output}}}) {
        ExtrusionFeature feature;
        feature.header.id = id;
        feature.header.kind = FeatureKind::extrude;
        feature.bodies = bodies;
        if (id == result.producer) feature.parameters.targets = {input};
        s.state.features.emplace_back(std::move(feature));
    }
    s.state.bodies = {source, result};
    return testing::failureText([&] { recordFeatureAncestry(s.state, result.producer, evidence); });
}

TEST(AncestryRecording, RecordsOnlyWhatValidationAccepts) {
    // Every input face not listed makes an entry of its own: 65535 result
    // faces and one consumed input face fill the table exactly.
    EXPECT_EQ(recordSynthetic(2, 65535, 1), "ok");
    EXPECT_EQ(recordSynthetic(2, 65536, 1),
              "ancestry_limit_exceeded: the result and its consumed input faces make 65537 face ancestry entries, "
              "above the 65536 a feature can record");
    EXPECT_EQ(recordSynthetic(256, 1, 256), "ok");
    EXPECT_EQ(recordSynthetic(257, 1, 257),
              "ancestry_limit_exceeded: result face 7:3000000 descends from 257 input faces, above the 256 one face "
              "can record");
}

}  // namespace
}  // namespace morvi::document
