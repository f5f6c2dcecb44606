#pragma once

// The version every feature record carries: the schema of its stored
// parameters, the evaluator generation that rebuilds it and the naming rules
// of the topology it publishes. Versions have no order, only equality.

#include <cstdint>

namespace morvi::document {

struct FeatureVersion {
    std::uint16_t parameterSchema = 0;
    std::uint16_t evaluator = 0;
    std::uint16_t topologyNaming = 0;

    friend bool operator==(const FeatureVersion&, const FeatureVersion&) = default;
};

}  // namespace morvi::document
