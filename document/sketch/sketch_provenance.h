#pragma once

// Where generated sketch geometry came from: operations (offsets, trims,
// conversions...) and pattern relations.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

struct SketchOperation {
    EntityId id;  // shares the namespace word of the sketch's own identity
    std::string kind;
    std::vector<EntityId> inputs;
    std::vector<SketchEntityId> outputs;
    std::vector<double> arguments;
    std::vector<EntityId> further;
    std::optional<EntityId> anchor;

    friend bool operator==(const SketchOperation&, const SketchOperation&) = default;
};

struct SketchPattern {
    EntityId id;
    bool circular = false;
    std::vector<SketchEntityId> sources;
    std::vector<SketchEntityId> instances;
    // The step (u, v) of a linear pattern, then the centre (u, v) of a circular one.
    std::array<double, 4> placement{};
    double angle = 0.0;  // radians: the total angle of a circular pattern

    friend bool operator==(const SketchPattern&, const SketchPattern&) = default;
};

}  // namespace morvi::document
