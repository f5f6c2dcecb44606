#pragma once

// Where a parameter is used: value links of features, equation-driven curves
// of sketches and other parameters. The Parameters panel and the agent list
// them, for instance before a parameter is deleted.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/parameters/value_link.h"
#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;

struct ParameterUse {
    FeatureId feature;   // both words zero for a use by another parameter
    ValueSlot slot = 1;  // 50 for an equation curve; not meaningful for a parameter
    // The link's owner, the value word of an equation curve's entity, or 0.
    std::uint64_t owner = 0;
    std::string text;  // the using parameter's name; empty otherwise
    bool equationCurve = false;

    friend bool operator==(const ParameterUse&, const ParameterUse&) = default;
};

// Value links in feature order, then equation curves of sketches in feature
// order, then parameters in list order; a parameter never uses itself.
[[nodiscard]] std::vector<ParameterUse> findParameterUses(const DocumentState& state, std::string_view name);

// "parameter wall", "Sketch2 equation curve", "Extrude1 depth".
[[nodiscard]] std::string describeValueLink(const DocumentState& state, const ParameterUse& use);

}  // namespace morvi::document
