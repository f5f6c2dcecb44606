#pragma once

// The cut of a Hole feature at its resolved placement, with stable lineage:
// each position's tool is seeded from the feature and the point identities,
// so a point keeps its hole's identities when others are added or removed,
// and the tools appear in the lineage under the one tool identity the caller
// gives.

#include <cstdint>
#include <functional>
#include <vector>

#include "document/records/document_ids.h"
#include "topology/boolean/solid_union_result.h"

namespace morvi::geometry {
struct GeometryTolerance;
}

namespace morvi::document {

struct HoleCallout;
struct HolePlacement;

// One seed per placement point: mix(mix(mix(feature value) ^ n) ^ v) for the
// point's words (n, v), with mix SplitMix64's output; 0 becomes 1.
[[nodiscard]] std::vector<std::uint64_t> holePositionSeeds(const FeatureId& feature,
                                                           const std::vector<SketchEntityId>& points);

// Throws the hole cut's code and sentence as a coded failure (a cancel
// surfaces as the cut's own code).
[[nodiscard]] topology::SolidUnionResult cutHoles(const HolePlacement& placement, const HoleCallout& callout,
                                                  const geometry::GeometryTolerance& tolerance,
                                                  const FeatureId& feature, const BodyId& tool,
                                                  const std::function<bool()>& cancel);

// Gives the tool identity to every lineage record naming one of the first
// `positions` provisional tool identities {feature value, i + 1}, then sorts
// the grouped and loose source lists; face origins keep their order.
void renameHoleToolLineage(topology::SolidUnionResult& result, std::uint64_t featureValue, std::size_t positions,
                           const BodyId& tool);

}  // namespace morvi::document
