#pragma once

// The header every feature record begins with.

#include <cstdint>
#include <string>

#include "document/features/feature_kind.h"
#include "document/features/feature_version.h"
#include "document/records/document_ids.h"

namespace morvi::document {

struct FeatureHeader {
    FeatureId id;
    FeatureKind kind = FeatureKind::origin;
    std::string name;
    bool deletable = true;
    bool suppressible = true;  // the tree offers Suppress only when set
    bool movable = true;       // the tree offers Move earlier only when set
    // The version tuple; for a sketch the parameter schema is its sketch schema.
    std::uint16_t parameterSchema = 0;
    std::uint16_t evaluatorVersion = 0;
    std::uint16_t topologyNamingVersion = 0;
    // 0 and 1 are legacy revisions; from 2 on regeneration passes body
    // results through result finishing and leaves seams unpublished.
    // Meaningless for body-less kinds.
    std::uint8_t identityRevision = 2;

    [[nodiscard]] FeatureVersion version() const noexcept {
        return {parameterSchema, evaluatorVersion, topologyNamingVersion};
    }
    void setVersion(const FeatureVersion& version) noexcept {
        parameterSchema = version.parameterSchema;
        evaluatorVersion = version.evaluator;
        topologyNamingVersion = version.topologyNaming;
    }
};

// Every member in order, except that identityRevision counts only when the kind
// produces bodies.
[[nodiscard]] bool operator==(const FeatureHeader& a, const FeatureHeader& b) noexcept;

}  // namespace morvi::document
