#pragma once

// Verification of the stored topology of features against what their
// parameters give, for the agent's model check and the navigation actions.

#include <cstdint>
#include <string>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;

struct FeatureTopologyFailure {
    FeatureId feature;
    std::string name;
    std::string message;

    friend bool operator==(const FeatureTopologyFailure&, const FeatureTopologyFailure&) = default;
};

struct FeatureTopologyReport {
    std::uint64_t verified = 0;                    // features re-evaluated
    std::vector<FeatureTopologyFailure> failures;  // in feature order
};

// Every extrusion-family, body Boolean and edge finish feature that holds a
// result B-rep and is not suppressed is evaluated again (on a working copy;
// the state is not changed) and compared with its stored topology. A failure
// of the standard exception family becomes a report entry; nothing else is
// caught.
[[nodiscard]] FeatureTopologyReport verifyFeatureTopology(const DocumentState& state);

}  // namespace morvi::document
