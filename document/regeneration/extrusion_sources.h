#pragma once

// What every extrusion-family evaluator needs first: the feature's source
// sketch, the consumed-target refusal, and the legacy same-profile Combine
// that widens an earlier extrude's interval instead of running a Boolean.

#include <cstddef>
#include <utility>

#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;
class ExtrusionParameters;
class FeatureRecord;

// The record with the identity when it is a sketch; null otherwise.
[[nodiscard]] const FeatureRecord* findSourceSketch(const DocumentState& state, const FeatureId& sketch);
// The same among the first `featureCount` records only.
[[nodiscard]] const FeatureRecord* findSketchBefore(const DocumentState& state, const FeatureId& sketch,
                                                    std::size_t featureCount);

// (start, end) along the profile normal: mid-plane (-d/2, d/2), reversed
// (-d, 0), else (0, d).
[[nodiscard]] std::pair<double, double> depthInterval(const ExtrusionParameters& parameters) noexcept;

// The depth interval together with the earlier extrudes of the same profile
// the extrude combines into. Throws std::invalid_argument "Combine target is
// unavailable or transformed", "Combine requires an untransformed extrusion
// of this same sketch profile" or the consumed-target refusal.
[[nodiscard]] std::pair<double, double> combineInterval(const DocumentState& state,
                                                        const ExtrusionParameters& parameters,
                                                        std::size_t featureIndex);

// Throws std::invalid_argument "Combine target has already been consumed",
// followed by ": " and the replaced-body message when there is one.
[[noreturn]] void throwCombineTargetConsumed(const DocumentState& state, const BodyId& target);

}  // namespace morvi::document
