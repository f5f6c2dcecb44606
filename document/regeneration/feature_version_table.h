#pragma once

// The constant table of every feature version the system can store, read and
// rebuild, one row per (kind, version) with exactly one current row per kind,
// and its lookups. The native file, restore, the upgrade command and every
// evaluator decide by it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "document/features/feature_kind.h"
#include "document/features/feature_version.h"

namespace morvi::document {

enum class FeatureVersionStatus : std::uint32_t {
    supported = 0,  // older, still read and rebuilt unchanged
    migrated = 1,   // older, moved to its successor on restore
    current = 2,    // what new features take
};

struct FeatureVersionRecord {
    FeatureKind kind = FeatureKind::origin;
    // The schema number of the feature's record in the native model file.
    std::uint16_t recordSchema = 0;
    FeatureVersion version;
    FeatureVersionStatus status = FeatureVersionStatus::supported;
    // Present exactly on migrated rows.
    std::optional<FeatureVersion> successor;
    std::string_view description;
    // The version a feature takes instead of the current one while it uses a
    // variant option (taper, twist, guides, ...); it counts as up to date.
    bool variant = false;
};

[[nodiscard]] std::span<const FeatureVersionRecord> featureVersionTable() noexcept;

// Throws std::invalid_argument "Feature kind has no current version record".
[[nodiscard]] const FeatureVersionRecord& currentFeatureVersion(FeatureKind kind);

// The row of the kind and version, or null.
[[nodiscard]] const FeatureVersionRecord* findFeatureVersion(FeatureKind kind, const FeatureVersion& version) noexcept;

// Throws std::invalid_argument "Unsupported feature version combination" when
// the table has no such row.
void requireFeatureVersion(FeatureKind kind, const FeatureVersion& version);

// The version is the current one of its kind or a variant row.
[[nodiscard]] bool isUpToDateFeatureVersion(FeatureKind kind, const FeatureVersion& version) noexcept;

// "3/15/1".
[[nodiscard]] std::string featureVersionText(const FeatureVersion& version);

}  // namespace morvi::document
