#include "document/persistence/imported_feature_record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/persistence/byte_io.h"
#include "core/persistence/content_object.h"
#include "topology/brep/brep.h"
#include "topology/encoding/brep_encoding.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

namespace {

using document::BodyFeature;
using document::BrepBodyRecord;
using document::ImportedBrepFeature;
using document::persistence::ContentObjectKey;

constexpr std::uint8_t referenceFormMarker = 255;

[[noreturn]] void fail(const char* message) { throw std::invalid_argument(message); }

void writeBodyRecord(BrepByteWriter& out, const BrepBodyRecord& record, const ModelDocumentLimits& limits) {
    out.putId(record.id);
    out.putId(record.producer);
    out.putString(record.name, limits);
    out.putStepInstance(record.stepInstance);
    out.putId(record.brepBody);
    out.putTransform(record.placement);
    out.putCount(record.faces.size(), limits.maxTableElements);
    for (const auto& entry : record.faces) {
        out.putId(entry.documentFace);
        out.putId(entry.bodyRecord);
        out.putId(entry.brepFace);
    }
    out.putCount(record.edges.size(), limits.maxTableElements);
    for (const auto& entry : record.edges) {
        out.putId(entry.documentEdge);
        out.putId(entry.bodyRecord);
        out.putId(entry.brepEdge);
    }
}

void writeLinkedBodies(BrepByteWriter& out, const document::LinkedBodiesLink& linked,
                       const ModelDocumentLimits& limits) {
    out.putId(linked.sourceDocument);
    const bool revision = linked.sourceRevision.isValid();
    out.putFlag(revision);
    if (revision) out.putId(linked.sourceRevision);
    out.putCount(linked.bodyKeys.size(), limits.maxTableRows);
    for (const auto& key : linked.bodyKeys) {
        out.putId(key.body);
        out.putId(key.sourceKey);
    }
    out.putCount(linked.faceKeys.size(), limits.maxTableElements);
    for (const auto& key : linked.faceKeys) {
        out.putId(key.face);
        out.putId(key.rootFace);
        out.putId(key.rootBody);
    }
}

BrepBodyRecord readBodyRecord(BrepByteReader& in, const ModelDocumentLimits& limits) {
    BrepBodyRecord record;
    record.id = in.readId<geometry::BodyIdTag>();
    record.producer = in.readId<geometry::FeatureIdTag>();
    record.name = in.readString(limits);
    record.stepInstance = in.readStepInstance();
    record.brepBody = in.readId<geometry::BodyIdTag>();
    record.placement = in.readTransform();
    const std::uint32_t faces = in.readCount(limits.maxTableElements);
    record.faces.reserve(in.affordable(faces, 48));
    for (std::uint32_t i = 0; i < faces; ++i) {
        document::BrepBodyFaceEntry entry;
        entry.documentFace = in.readId<geometry::FaceIdTag>();
        entry.bodyRecord = in.readId<geometry::BodyIdTag>();
        entry.brepFace = in.readId<geometry::FaceIdTag>();
        record.faces.push_back(entry);
    }
    const std::uint32_t edges = in.readCount(limits.maxTableElements);
    record.edges.reserve(in.affordable(edges, 48));
    for (std::uint32_t i = 0; i < edges; ++i) {
        document::BrepBodyEdgeEntry entry;
        entry.documentEdge = in.readId<geometry::EdgeIdTag>();
        entry.bodyRecord = in.readId<geometry::BodyIdTag>();
        entry.brepEdge = in.readId<geometry::EdgeIdTag>();
        record.edges.push_back(entry);
    }
    return record;
}

document::LinkedBodiesLink readLinkedBodies(BrepByteReader& in, const ModelDocumentLimits& limits) {
    document::LinkedBodiesLink linked;
    linked.sourceDocument = in.readId<geometry::DocumentIdTag>();
    if (in.readFlag()) linked.sourceRevision = in.readId<geometry::RevisionIdTag>();
    const std::uint32_t bodyKeys = in.readCount(limits.maxTableRows);
    linked.bodyKeys.reserve(in.affordable(bodyKeys, 32));
    for (std::uint32_t i = 0; i < bodyKeys; ++i) {
        document::LinkedBodyKey key;
        key.body = in.readId<geometry::BodyIdTag>();
        key.sourceKey = in.readId<geometry::BodyIdTag>();
        linked.bodyKeys.push_back(key);
    }
    const std::uint32_t faceKeys = in.readCount(limits.maxTableElements);
    linked.faceKeys.reserve(in.affordable(faceKeys, 48));
    for (std::uint32_t i = 0; i < faceKeys; ++i) {
        document::LinkedFaceKey key;
        key.face = in.readId<geometry::FaceIdTag>();
        key.rootFace = in.readId<geometry::FaceIdTag>();
        key.rootBody = in.readId<geometry::BodyIdTag>();
        linked.faceKeys.push_back(key);
    }
    return linked;
}

bool closeDoubles(double x, double y) {
    const double scale = std::max({1.0, std::fabs(x), std::fabs(y)});
    return std::fabs(x - y) <= scale * 2.842170943040401e-14;  // 2^-45
}

}  // namespace

std::vector<std::uint8_t> writeImportedFeature(const BodyFeature& feature, std::span<const BrepBodyRecord> bodyRecords,
                                               const ModelDocumentLimits& limits,
                                               std::vector<std::uint64_t>* doubleOffsets, BrepByteRange* brepRange) {
    if (!feature.brep) fail("Imported feature B-rep is missing");
    BrepByteWriter out(doubleOffsets);
    out.putU8(static_cast<std::uint8_t>(feature.sourceFormat & 0xFFU));
    out.putString(feature.sourceName, limits);
    out.putString(feature.sourceDetail, limits);
    out.putDouble(feature.uncertainty);
    out.putFlag(feature.sourceTransform.has_value());
    if (feature.sourceTransform) out.putTransform(*feature.sourceTransform);
    out.putTransform(feature.placement);
    out.putIds(feature.bodies, limits);

    const std::uint64_t brepStart = out.size();
    writeBrepTables(out, *feature.brep, limits);
    if (brepRange != nullptr) *brepRange = {brepStart, out.size()};

    std::vector<const BrepBodyRecord*> found;
    found.reserve(feature.bodies.size());
    for (const auto& body : feature.bodies) {
        const auto match = std::find_if(bodyRecords.begin(), bodyRecords.end(), [&](const BrepBodyRecord& record) {
            return record.id == body && record.producer == feature.header.id;
        });
        if (match == bodyRecords.end()) fail("Imported document body mapping missing");
        found.push_back(&*match);
    }
    out.putCount(found.size(), limits.maxTableRows);
    for (const BrepBodyRecord* record : found) writeBodyRecord(out, *record, limits);

    const bool linkedFormat = feature.sourceFormat == 2;
    if (linkedFormat != feature.linkedBodies.has_value()) fail("Linked bodies need exactly one model link");
    if (linkedFormat) writeLinkedBodies(out, *feature.linkedBodies, limits);

    if (out.size() > limits.maxSectionBytes) fail("Imported feature exceeds section limit");
    return out.takeBytes();
}

std::vector<std::uint8_t> encodeImportedFeature(const BodyFeature& feature, std::span<const BrepBodyRecord> bodyRecords,
                                                const ModelDocumentLimits& limits) {
    return writeImportedFeature(feature, bodyRecords, limits);
}

std::vector<std::uint8_t> encodeImportedFeatureShared(const BodyFeature& feature,
                                                      std::span<const BrepBodyRecord> bodyRecords,
                                                      const ModelDocumentLimits& limits,
                                                      const ImportedFeatureShareTest& shareTest, bool& shared) {
    shared = false;
    BrepByteRange range;
    std::vector<std::uint8_t> normal = writeImportedFeature(feature, bodyRecords, limits, nullptr, &range);
    if (!shareTest) return normal;
    const ContentObjectKey key = document::persistence::contentObjectKey(normal);
    if (!shareTest(key)) return normal;

    BrepByteWriter out;
    out.putU8(referenceFormMarker);
    out.putU8(1);
    out.putU8(0);
    out.putU8(0);
    out.putU32(0);
    out.putU64(key.digest);
    out.putU64(key.length);
    out.putU32(key.checksum);
    out.putU32(0);
    std::vector<std::uint8_t> reference = out.takeBytes();
    const auto begin = normal.begin();
    reference.insert(reference.end(), begin, begin + static_cast<std::ptrdiff_t>(range.first));
    reference.insert(reference.end(), begin + static_cast<std::ptrdiff_t>(range.second), normal.end());
    shared = true;
    return reference;
}

DecodedImportedFeature decodeImportedFeature(std::span<const std::uint8_t> bytes, const document::FeatureHeader& header,
                                             const geometry::GeometryTolerance& tolerance,
                                             const ModelDocumentLimits& limits, const EvaluatedBrepTable* evaluated) {
    if (bytes.empty()) fail("Truncated imported feature");
    if (bytes[0] != referenceFormMarker || evaluated == nullptr) {
        BrepByteReader in(bytes.subspan(1));
        return readImportedFeature(in, bytes[0], header, tolerance, limits, true, nullptr);
    }
    BrepByteReader in(bytes.subspan(1));
    const std::uint8_t form = in.readU8();
    const std::uint8_t zero1 = in.readU8();
    const std::uint8_t zero2 = in.readU8();
    if (form != 1 || zero1 != 0 || zero2 != 0 || in.readU32() != 0) fail("Unsupported evaluated B-rep form");
    ContentObjectKey key;
    key.digest = in.readU64();
    key.length = in.readU64();
    key.checksum = in.readU32();
    if (in.readU32() != 0 || key.digest == 0 || key.length == 0) fail("Evaluated B-rep witness is invalid");
    std::shared_ptr<const Brep> known;
    if (const auto entry = evaluated->find(key.digest); entry != evaluated->end() && entry->second.key == key)
        known = entry->second.brep;
    const std::uint8_t sourceFormat = in.readU8();
    DecodedImportedFeature decoded = readImportedFeature(in, sourceFormat, header, tolerance, limits, false, known);
    if (!known) decoded.evaluatedWitness = key;
    return decoded;
}

DecodedImportedFeature decodeImportedFeature(std::span<const std::uint8_t> bytes, const document::FeatureHeader& header,
                                             const geometry::GeometryTolerance& tolerance,
                                             const ModelDocumentLimits& limits) {
    return decodeImportedFeature(bytes, header, tolerance, limits, nullptr);
}

DecodedImportedFeature readImportedFeature(BrepByteReader& in, std::uint8_t sourceFormat,
                                           const document::FeatureHeader& header,
                                           const geometry::GeometryTolerance& tolerance,
                                           const ModelDocumentLimits& limits, bool brepTablesFollow,
                                           std::shared_ptr<const Brep> knownBrep) {
    if (sourceFormat > 2) fail("Unknown imported source format");
    DecodedImportedFeature decoded;
    ImportedBrepFeature& feature = decoded.feature;
    feature.header = header;
    feature.sourceFormat = sourceFormat;
    feature.sourceName = in.readString(limits);
    feature.sourceDetail = in.readString(limits);
    feature.uncertainty = in.readDouble();
    feature.checkSource();
    if (in.readFlag()) feature.sourceTransform = in.readTransform();
    feature.placement = in.readTransform();
    feature.bodies = in.readIds<geometry::BodyIdTag>(limits);

    if (brepTablesFollow) {
        std::shared_ptr<const Brep> brep = makeBrep(readBrepTables(in, limits));
        BrepValidationPolicy policy;
        policy.tolerance = tolerance;
        policy.importedUncertainty = feature.uncertainty;
        if (!validateBrep(*brep, policy).valid) fail("Restored B-rep validation failed");
        feature.brep = std::move(brep);
    } else {
        feature.brep = std::move(knownBrep);
    }

    const std::uint32_t records = in.readCount(limits.maxTableRows);
    decoded.bodyRecords.reserve(in.affordable(records, 32));
    for (std::uint32_t i = 0; i < records; ++i) decoded.bodyRecords.push_back(readBodyRecord(in, limits));
    if (sourceFormat == 2) feature.linkedBodies = readLinkedBodies(in, limits);
    if (in.remaining() != 0) fail("Unexpected imported feature bytes");
    return decoded;
}

bool sameImportedFeature(const BodyFeature& a, const BodyFeature& b, std::span<const BrepBodyRecord> bodyRecords,
                         const ModelDocumentLimits& limits) {
    std::vector<std::uint64_t> offsetsA;
    std::vector<std::uint64_t> offsetsB;
    const std::vector<std::uint8_t> bytesA = writeImportedFeature(a, bodyRecords, limits, &offsetsA);
    const std::vector<std::uint8_t> bytesB = writeImportedFeature(b, bodyRecords, limits, &offsetsB);
    if (bytesA.size() != bytesB.size() || offsetsA != offsetsB) return false;
    std::size_t from = 0;
    for (std::uint64_t offset : offsetsA) {
        const auto at = static_cast<std::size_t>(offset);
        if (std::memcmp(bytesA.data() + from, bytesB.data() + from, at - from) != 0) return false;
        const double x = std::bit_cast<double>(document::persistence::loadLe64(bytesA, at));
        const double y = std::bit_cast<double>(document::persistence::loadLe64(bytesB, at));
        if (!closeDoubles(x, y)) return false;
        from = at + 8;
    }
    return std::memcmp(bytesA.data() + from, bytesB.data() + from, bytesA.size() - from) == 0;
}

}  // namespace morvi::topology
