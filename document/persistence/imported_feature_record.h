#pragma once

// The binary record of a body-carrying feature: where its bodies came from,
// their B-rep tables, and how the document's bodies map onto the B-rep. A
// reference form names an evaluated B-rep by content key instead of carrying
// its tables.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/persistence/content_object.h"
#include "document/bodies/brep_body_record.h"
#include "document/features/body_feature.h"
#include "topology/encoding/brep_byte_io.h"

namespace morvi::geometry {
struct GeometryTolerance;
}

namespace morvi::topology {

class Brep;

struct DecodedImportedFeature {
    document::ImportedBrepFeature feature;
    std::vector<document::BrepBodyRecord> bodyRecords;
    // Set only when a reference-form record named a B-rep the caller's table
    // did not hold.
    std::optional<document::persistence::ContentObjectKey> evaluatedWitness;
};

struct EvaluatedBrepEntry {
    document::persistence::ContentObjectKey key;
    std::shared_ptr<const Brep> brep;
};
// Keyed by the key's hash; an entry counts only when its whole key matches.
using EvaluatedBrepTable = std::unordered_map<std::uint64_t, EvaluatedBrepEntry>;

using BrepByteRange = std::pair<std::uint64_t, std::uint64_t>;
using ImportedFeatureShareTest = std::function<bool(const document::persistence::ContentObjectKey&)>;

[[nodiscard]] std::vector<std::uint8_t> writeImportedFeature(const document::BodyFeature& feature,
                                                             std::span<const document::BrepBodyRecord> bodyRecords,
                                                             const ModelDocumentLimits& limits,
                                                             std::vector<std::uint64_t>* doubleOffsets = nullptr,
                                                             BrepByteRange* brepRange = nullptr);

[[nodiscard]] std::vector<std::uint8_t> encodeImportedFeature(const document::BodyFeature& feature,
                                                              std::span<const document::BrepBodyRecord> bodyRecords,
                                                              const ModelDocumentLimits& limits);

// The normal form, or (when the share test accepts the normal form's key)
// the reference form without the B-rep tables.
[[nodiscard]] std::vector<std::uint8_t> encodeImportedFeatureShared(
    const document::BodyFeature& feature, std::span<const document::BrepBodyRecord> bodyRecords,
    const ModelDocumentLimits& limits, const ImportedFeatureShareTest& shareTest, bool& shared);

[[nodiscard]] DecodedImportedFeature decodeImportedFeature(std::span<const std::uint8_t> bytes,
                                                           const document::FeatureHeader& header,
                                                           const geometry::GeometryTolerance& tolerance,
                                                           const ModelDocumentLimits& limits,
                                                           const EvaluatedBrepTable* evaluated);
[[nodiscard]] DecodedImportedFeature decodeImportedFeature(std::span<const std::uint8_t> bytes,
                                                           const document::FeatureHeader& header,
                                                           const geometry::GeometryTolerance& tolerance,
                                                           const ModelDocumentLimits& limits);

// Reads from a cursor placed after the source format byte.
[[nodiscard]] DecodedImportedFeature readImportedFeature(BrepByteReader& in, std::uint8_t sourceFormat,
                                                         const document::FeatureHeader& header,
                                                         const geometry::GeometryTolerance& tolerance,
                                                         const ModelDocumentLimits& limits, bool brepTablesFollow,
                                                         std::shared_ptr<const Brep> knownBrep);

// Same structure, identities, counts, flags and strings; every double equal
// within a relative 2^-45 (absolute near zero).
[[nodiscard]] bool sameImportedFeature(const document::BodyFeature& a, const document::BodyFeature& b,
                                       std::span<const document::BrepBodyRecord> bodyRecords,
                                       const ModelDocumentLimits& limits);

}  // namespace morvi::topology
