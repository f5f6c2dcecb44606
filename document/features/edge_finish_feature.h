#pragma once

// Fillets and chamfers. The parameters here are the part the document state
// model reads; the edge-finish evaluation owns their meaning.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/features/body_feature.h"

namespace morvi::document {

struct EdgeFinishParameters {
    BodyId body;  // the one body the feature finishes
    std::vector<EdgeId> edges;
    double distance = 0.0;        // mm: a fillet's radius or a chamfer's first distance
    double secondDistance = 0.0;  // mm
    std::uint8_t form = 0;
    std::optional<double> chamferAngle;  // degrees; a Chamfer given by distance and angle
    std::optional<double> endRadius;     // mm; a Fillet whose radius changes along the edge

    friend bool operator==(const EdgeFinishParameters&, const EdgeFinishParameters&) = default;
};

// Alternative 6: kinds 8 (Chamfer) and 9 (Fillet).
struct EdgeFinishFeature : BodyFeature {
    EdgeFinishParameters parameters;

    friend bool operator==(const EdgeFinishFeature&, const EdgeFinishFeature&);
};

}  // namespace morvi::document
