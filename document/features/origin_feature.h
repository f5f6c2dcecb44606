#pragma once

#include <array>

#include "document/features/feature_header.h"

namespace morvi::document {

// Alternative 0, kind 1: publishes the seven canonical datums, one reference
// per datum record of the state and in the same order.
struct OriginFeature {
    FeatureHeader header;
    std::array<EntityId, 7> datums{};

    friend bool operator==(const OriginFeature&, const OriginFeature&) = default;
};

}  // namespace morvi::document
