#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "core/codec/xxh64.h"
#include "core/persistence/content_object.h"
#include "document/persistence/imported_feature_record.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/encoding/brep_encoding.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/validation/brep_validation_report.h"
#include "topology/validation/brep_validation_stages.h"

namespace morvi::topology {
namespace {

using Bytes = std::vector<std::uint8_t>;
using document::BrepBodyRecord;
using document::ImportedBrepFeature;
using document::persistence::ContentObjectKey;

const ModelDocumentLimits limits;
const geometry::GeometryTolerance tolerance;

document::FeatureHeader header() {
    document::FeatureHeader h;
    h.id = document::FeatureId(3, 40);
    h.kind = document::FeatureKind::importedBrep;
    h.name = "Imported part";
    h.evaluatorVersion = 4;
    return h;
}

struct Fixture {
    ImportedBrepFeature feature;
    std::vector<BrepBodyRecord> records;
};

Fixture fixture(std::shared_ptr<const Brep> brep, BodyId brepBody) {
    Fixture f;
    f.feature.header = header();
    f.feature.sourceFormat = 1;
    f.feature.sourceName = "bracket.step";
    f.feature.sourceDetail = "AP242 \xE2\x80\x94 part 7";
    f.feature.uncertainty = 1e-6;
    f.feature.placement = geometry::Transform3::fromMatrix({1, 0, 0, 5, 0, 1, 0, -2, 0, 0, 1, 0.5, 0, 0, 0, 1});
    f.feature.bodies = {document::BodyId(3, 41)};
    f.feature.brep = brep;
    BrepBodyRecord record;
    record.id = document::BodyId(3, 41);
    record.producer = f.feature.header.id;
    record.name = "Body 1";
    record.stepInstance = StepInstanceId(88);
    record.brepBody = brepBody;
    record.faces = {{geometry::StableId<geometry::FaceIdTag>(3, 50), record.id, brep->storage.faces[0].id, {}},
                    {geometry::StableId<geometry::FaceIdTag>(3, 51), record.id, brep->storage.faces[1].id, {}}};
    record.edges = {{geometry::StableId<geometry::EdgeIdTag>(3, 60), record.id, brep->storage.edges[0].id}};
    // A record of another producer with the same identity comes first and must be passed over.
    BrepBodyRecord stranger = record;
    stranger.producer = document::FeatureId(3, 99);
    stranger.name = "Someone else's";
    f.records = {stranger, record};
    return f;
}

Fixture boxFixture() {
    const auto box = testing::makeBox(7, 2, 3, 4);
    return fixture(box.brep, box.body);
}

std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no failure";
}

TEST(ImportedFeatureRecordTest, NormalFormRoundTripsWithItsBodyRecords) {
    Fixture f = boxFixture();
    f.feature.sourceTransform = geometry::Transform3::fromMatrix({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1});
    const Bytes bytes = encodeImportedFeature(f.feature, f.records, limits);
    EXPECT_EQ(bytes[0], 1);
    const DecodedImportedFeature decoded = decodeImportedFeature(bytes, header(), tolerance, limits);
    const ImportedBrepFeature& g = decoded.feature;
    EXPECT_EQ(g.header, header());
    EXPECT_EQ(g.sourceFormat, 1);
    EXPECT_EQ(g.sourceName, f.feature.sourceName);
    EXPECT_EQ(g.sourceDetail, f.feature.sourceDetail);
    EXPECT_EQ(g.uncertainty, 1e-6);
    EXPECT_EQ(g.sourceTransform, f.feature.sourceTransform);
    EXPECT_EQ(g.placement, f.feature.placement);
    EXPECT_EQ(g.bodies, f.feature.bodies);
    EXPECT_FALSE(g.linkedBodies.has_value());
    ASSERT_NE(g.brep, nullptr);
    EXPECT_EQ(encodeBrep(*g.brep, limits), encodeBrep(*f.feature.brep, limits));
    ASSERT_EQ(decoded.bodyRecords.size(), 1u);
    EXPECT_EQ(decoded.bodyRecords[0], f.records[1]);
    EXPECT_FALSE(decoded.evaluatedWitness.has_value());
    EXPECT_EQ(encodeImportedFeature(g, decoded.bodyRecords, limits), bytes);

    BrepByteRange range;
    std::vector<std::uint64_t> offsets;
    EXPECT_EQ(writeImportedFeature(f.feature, f.records, limits, &offsets, &range), bytes);
    EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(range.first),
                    bytes.begin() + static_cast<std::ptrdiff_t>(range.second)),
              encodeBrep(*f.feature.brep, limits));
    ASSERT_FALSE(offsets.empty());
    double uncertainty = 0;
    std::memcpy(&uncertainty, bytes.data() + offsets.front(), 8);
    EXPECT_EQ(uncertainty, 1e-6);
}

TEST(ImportedFeatureRecordTest, LinkedBodiesBelongExactlyToTheLinkedFormat) {
    Fixture f = boxFixture();
    document::LinkedBodiesLink linked;
    linked.sourceDocument = document::DocumentId(9, 1);
    linked.sourceRevision = document::RevisionId(0, 5);  // one zero word: written as absent
    linked.bodyKeys = {{document::BodyId(3, 41), document::BodyId(9, 2)}};
    linked.faceKeys = {{document::FaceId(1, 2), document::FaceId(3, 4), document::BodyId(5, 6)}};
    f.feature.linkedBodies = linked;
    EXPECT_EQ(failureOf([&] { (void)encodeImportedFeature(f.feature, f.records, limits); }),
              "Linked bodies need exactly one model link");
    f.feature.sourceFormat = 2;
    const Bytes bytes = encodeImportedFeature(f.feature, f.records, limits);
    const auto decoded = decodeImportedFeature(bytes, header(), tolerance, limits);
    ASSERT_TRUE(decoded.feature.linkedBodies.has_value());
    EXPECT_EQ(decoded.feature.linkedBodies->sourceRevision, document::RevisionId());
    EXPECT_EQ(decoded.feature.linkedBodies->bodyKeys, linked.bodyKeys);
    EXPECT_EQ(decoded.feature.linkedBodies->faceKeys, linked.faceKeys);
    linked.sourceRevision = document::RevisionId(7, 5);
    f.feature.linkedBodies = linked;
    EXPECT_EQ(decodeImportedFeature(encodeImportedFeature(f.feature, f.records, limits), header(), tolerance, limits)
                  .feature.linkedBodies->sourceRevision,
              document::RevisionId(7, 5));
    f.feature.linkedBodies.reset();
    EXPECT_EQ(failureOf([&] { (void)encodeImportedFeature(f.feature, f.records, limits); }),
              "Linked bodies need exactly one model link");
}

TEST(ImportedFeatureRecordTest, WriterRefusals) {
    struct Case {
        const char* name;
        std::function<void(Fixture&, ModelDocumentLimits&)> edit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no B-rep", [](Fixture& f, ModelDocumentLimits&) { f.feature.brep.reset(); },
         "Imported feature B-rep is missing"},
        {"no body record of this producer", [](Fixture& f, ModelDocumentLimits&) { f.records.pop_back(); },
         "Imported document body mapping missing"},
        {"section limit", [](Fixture&, ModelDocumentLimits& l) { l.maxSectionBytes = 200; },
         "Imported feature exceeds section limit"},
        {"non-finite uncertainty", [](Fixture& f, ModelDocumentLimits&) { f.feature.uncertainty = INFINITY; },
         "Non-finite B-rep value"},
        {"invalid UTF-8 body name", [](Fixture& f, ModelDocumentLimits&) { f.records.back().name = "\xC0\x80"; },
         "B-rep string limit exceeded"},
        {"too many bodies", [](Fixture&, ModelDocumentLimits& l) { l.maxTableElements = 0; },
         "B-rep count limit exceeded"},
    };
    for (const Case& c : cases) {
        Fixture f = boxFixture();
        ModelDocumentLimits l;
        c.edit(f, l);
        EXPECT_EQ(failureOf([&] { (void)encodeImportedFeature(f.feature, f.records, l); }), c.expected) << c.name;
    }
}

TEST(ImportedFeatureRecordTest, ReaderRefusesMalformedRecordsWithTheirTexts) {
    const Fixture f = boxFixture();
    const Bytes valid = encodeImportedFeature(f.feature, f.records, limits);
    auto decodeFailure = [&](const Bytes& bytes, const EvaluatedBrepTable* table = nullptr) {
        return failureOf([&] { (void)decodeImportedFeature(bytes, header(), tolerance, limits, table); });
    };
    Bytes longer = valid;
    longer.push_back(0);
    const Bytes shorter(valid.begin(), valid.end() - 1);
    Bytes unknownFormat = valid;
    unknownFormat[0] = 3;
    Bytes marked = valid;
    marked[0] = 255;
    Bytes noName = valid;
    for (int i = 1; i <= 4; ++i) noName[static_cast<std::size_t>(i)] = 0;  // length 0 ...
    noName.erase(noName.begin() + 5, noName.begin() + 5 + static_cast<std::ptrdiff_t>(f.feature.sourceName.size()));
    Fixture negative = boxFixture();
    negative.feature.uncertainty = -1;
    const Bytes negativeBytes = encodeImportedFeature(negative.feature, negative.records, limits);

    EXPECT_EQ(decodeFailure({}), "Truncated imported feature");
    EXPECT_EQ(decodeFailure(longer), "Unexpected imported feature bytes");
    EXPECT_EQ(decodeFailure(shorter), "Truncated imported feature");
    EXPECT_EQ(decodeFailure(unknownFormat), "Unknown imported source format");
    EXPECT_EQ(decodeFailure(marked), "Unknown imported source format") << "255 without a table of evaluated B-reps";
    EXPECT_EQ(decodeFailure(noName), "Import source name cannot be empty");
    EXPECT_EQ(decodeFailure(negativeBytes), "Import uncertainty must be finite and non-negative");
    for (std::size_t length = 0; length < valid.size(); length += 7) {
        const std::string failure =
            decodeFailure(Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_TRUE(failure == "Truncated imported feature" || failure.ends_with(": Truncated imported feature"))
            << length << ": " << failure;
    }
}

bool refusingStage(const Brep&, BrepValidationReport& report, const BrepValidationPolicy&, BrepValidationCacheState*) {
    report.addDiagnostic(2, static_cast<std::uint16_t>(BrepDiagnosticCode::curveEndpointMismatch), {}, {},
                         "Curve minimum endpoint does not agree with edge start vertex");
    return false;
}

TEST(ImportedFeatureRecordTest, AWellFormedRecordWhoseBrepFailsValidationIsRefused) {
    const Fixture f = boxFixture();
    const Bytes bytes = encodeImportedFeature(f.feature, f.records, limits);
    const BrepValidationStageTable refusing{nullptr, &refusingStage};
    ScopedBrepValidationStages scope(refusing);
    EXPECT_EQ(failureOf([&] { (void)decodeImportedFeature(bytes, header(), tolerance, limits); }),
              "Restored B-rep validation failed");
}

TEST(ImportedFeatureRecordTest, ReferenceFormNamesTheBrepByItsKey) {
    const Fixture f = boxFixture();
    const Bytes normal = encodeImportedFeature(f.feature, f.records, limits);
    const ContentObjectKey key = document::persistence::contentObjectKey(normal);
    bool shared = true;
    EXPECT_EQ(encodeImportedFeatureShared(f.feature, f.records, limits, {}, shared), normal);
    EXPECT_FALSE(shared);
    EXPECT_EQ(encodeImportedFeatureShared(
                  f.feature, f.records, limits, [](const ContentObjectKey&) { return false; }, shared),
              normal);
    EXPECT_FALSE(shared);
    ContentObjectKey asked;
    const Bytes reference = encodeImportedFeatureShared(
        f.feature, f.records, limits, [&](const ContentObjectKey& k) { return asked = k, true; }, shared);
    EXPECT_TRUE(shared);
    EXPECT_EQ(asked, key);
    const std::size_t tables = encodeBrep(*f.feature.brep, limits).size();
    ASSERT_EQ(reference.size(), 32 + normal.size() - tables);
    EXPECT_EQ(Bytes(reference.begin(), reference.begin() + 8), (Bytes{255, 1, 0, 0, 0, 0, 0, 0}));

    EvaluatedBrepTable table;
    const auto found = decodeImportedFeature(reference, header(), tolerance, limits, &table);
    EXPECT_EQ(found.feature.brep, nullptr);
    EXPECT_EQ(found.evaluatedWitness, key);
    EXPECT_EQ(found.bodyRecords.size(), 1u);

    table[key.digest] = {ContentObjectKey{key.digest, key.length + 1, key.checksum}, f.feature.brep};
    EXPECT_EQ(decodeImportedFeature(reference, header(), tolerance, limits, &table).evaluatedWitness, key)
        << "same hash, other length: not found";
    table[key.digest] = {key, f.feature.brep};
    const auto known = decodeImportedFeature(reference, header(), tolerance, limits, &table);
    EXPECT_EQ(known.feature.brep, f.feature.brep);
    EXPECT_FALSE(known.evaluatedWitness.has_value());
    EXPECT_EQ(known.feature.bodies, f.feature.bodies);

    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"form number 2", 1, 2, "Unsupported evaluated B-rep form"},
        {"non-zero byte at offset 2", 2, 1, "Unsupported evaluated B-rep form"},
        {"non-zero word at offset 4", 5, 1, "Unsupported evaluated B-rep form"},
        {"non-zero word at offset 28", 28, 1, "Evaluated B-rep witness is invalid"},
    };
    for (const Case& c : cases) {
        Bytes bad = reference;
        bad[c.offset] = c.value;
        EXPECT_EQ(failureOf([&] { (void)decodeImportedFeature(bad, header(), tolerance, limits, &table); }), c.expected)
            << c.name;
    }
    for (std::size_t field : {8u, 16u}) {
        Bytes zeroed = reference;
        std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(field),
                  zeroed.begin() + static_cast<std::ptrdiff_t>(field) + 8, 0);
        EXPECT_EQ(failureOf([&] { (void)decodeImportedFeature(zeroed, header(), tolerance, limits, &table); }),
                  "Evaluated B-rep witness is invalid")
            << field;
    }
}

TEST(ImportedFeatureRecordTest, ComparisonToleratesOnlyTinyDoubleDifferences) {
    auto movedBox = [](double width, double shift) {
        BrepStorage tables = testing::makeBox(7, width, 3, 4).brep->storage;
        for (Vertex& v : tables.vertices) {
            if (v.position.x() == width) v.position = geometry::Point3(width + shift, v.position.y(), v.position.z());
        }
        return makeBrep(tables);
    };
    struct Case {
        const char* name;
        double width;
        double shift;
        bool same;
    };
    const std::vector<Case> cases = {
        {"1e-15 at 2", 2, 1e-15, true},
        {"1e-13 at 1", 1, 1e-13, false},
        {"1e-12 at 1000", 1000, 1e-12, true},
        {"1e-10 at 1000", 1000, 1e-10, false},
    };
    for (const Case& c : cases) {
        Fixture a = fixture(movedBox(c.width, 0), testing::makeBox(7, c.width, 3, 4).body);
        Fixture b = a;
        b.feature.brep = movedBox(c.width, c.shift);
        EXPECT_EQ(sameImportedFeature(a.feature, b.feature, a.records, limits), c.same) << c.name;
    }
    Fixture a = boxFixture();
    Fixture b = a;
    EXPECT_TRUE(sameImportedFeature(a.feature, b.feature, a.records, limits));
    b.feature.sourceTransform = geometry::Transform3::identity();
    EXPECT_FALSE(sameImportedFeature(a.feature, b.feature, a.records, limits));
    b = a;
    b.feature.sourceName = "bracket.stp";
    EXPECT_FALSE(sameImportedFeature(a.feature, b.feature, a.records, limits));
    b = a;
    b.feature.uncertainty = 1e-6 * (1 + 1e-15);
    EXPECT_TRUE(sameImportedFeature(a.feature, b.feature, a.records, limits));
}

TEST(ImportedFeatureRecordTest, ContentKeysUseTheStandardDigest) {
    auto digest = [](const std::string& text) {
        return codec::xxh64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    EXPECT_EQ(digest(""), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(digest("a"), 0xD24EC4F1A98C6E5BULL);
    EXPECT_EQ(digest("abc"), 0x44BC2CF5AD770999ULL);
    EXPECT_EQ(digest("Nobody inspects the spammish repetition"), 0xFBCEA83C8A378BF1ULL);
    const Bytes bytes = {1, 2, 3};
    const ContentObjectKey key = document::persistence::contentObjectKey(bytes);
    EXPECT_EQ(key.length, 3u);
    EXPECT_EQ(key.digest, codec::xxh64(bytes));
}

}  // namespace
}  // namespace morvi::topology
