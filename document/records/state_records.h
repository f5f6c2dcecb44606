#pragma once

// The small records of a document state: datums, feature-tree folders,
// selections, candidate reports, display numbers and retained suppressions.

#include <cstdint>
#include <string>
#include <vector>

#include "document/features/feature_kind.h"
#include "document/records/document_ids.h"

namespace morvi::document {

// A canonical datum; types 1, 2 and 3 carry the +X, +Y and +Z directions of
// the origin frame.
struct DatumRecord {
    EntityId id;
    std::int32_t type = 0;

    friend bool operator==(const DatumRecord&, const DatumRecord&) = default;
};

// A folder of consecutive features in the tree.
struct FeatureFolder {
    FeatureFolderId id;
    std::string name;  // 1 to 120 characters
    std::vector<FeatureId> members;
    std::string description;  // at most 1000 characters

    friend bool operator==(const FeatureFolder&, const FeatureFolder&) = default;
};

struct EntityReference {
    EntityId entity;
    std::int32_t kind = 0;

    friend bool operator==(const EntityReference&, const EntityReference&) = default;
};

struct CandidateItem {
    std::uint32_t code = 0;
    std::string first;
    std::string second;

    friend bool operator==(const CandidateItem&, const CandidateItem&) = default;
};

struct CandidateReport {
    bool success = true;
    std::vector<FeatureId> changedFeatures;
    std::vector<CandidateItem> items;

    friend bool operator==(const CandidateReport&, const CandidateReport&) = default;
};

struct CandidateCountReport {
    bool success = true;
    std::uint64_t count = 0;
    std::vector<CandidateItem> items;

    friend bool operator==(const CandidateCountReport&, const CandidateCountReport&) = default;
};

struct BodyDisplayRecord {
    std::uint32_t number = 0;     // 1 or more
    std::uint8_t visibility = 0;  // 0, 1 or 2

    friend bool operator==(const BodyDisplayRecord&, const BodyDisplayRecord&) = default;
};

struct FeatureDisplayRecord {
    FeatureKind kind = FeatureKind::origin;
    std::uint64_t number = 0;  // 1 or more, unique within the kind

    friend bool operator==(const FeatureDisplayRecord&, const FeatureDisplayRecord&) = default;
};

enum class SuppressionKind : std::uint8_t { user = 1, rebuild = 2 };

struct FeatureSuppressionRecord {
    SuppressionKind kind = SuppressionKind::rebuild;
    std::string reason;  // at most 512 characters

    friend bool operator==(const FeatureSuppressionRecord&, const FeatureSuppressionRecord&) = default;
};

}  // namespace morvi::document
