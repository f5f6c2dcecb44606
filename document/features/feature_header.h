#pragma once

// The header every feature record begins with.

#include <cstdint>
#include <string>

#include "document/features/feature_kind.h"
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
    // 2 or more: regeneration passes body results through result finishing.
    // Meaningless for body-less kinds.
    std::uint8_t resultFinishing = 2;
};

// Every member in order, except that resultFinishing counts only when the kind
// produces bodies.
[[nodiscard]] bool operator==(const FeatureHeader& a, const FeatureHeader& b) noexcept;

}  // namespace morvi::document
