#pragma once

// A coordinate system derived from model geometry (kind 5). The record is
// what the document state model keeps and compares; evaluating its placement
// belongs to the coordinate-system frames.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "document/features/feature_header.h"
#include "document/records/document_ids.h"
#include "document/records/world_frame.h"
#include "geometry/primitives/axis_placement3.h"

namespace morvi::document {

// The straight source of a secondary coordinate system: a sketch line of the
// source feature or a model edge of its bodies. A variant left empty (index
// 255 in files) means no choice was made.
struct StraightReference {
    FeatureId feature;
    std::variant<SketchEntityId, EdgeId> straight;

    // Same feature, same alternative, same identity; two variants left empty
    // by an interrupted assignment compare equal, an empty one never equals a
    // filled one.
    friend bool operator==(const StraightReference&, const StraightReference&) = default;
};

// Alternative 4.
struct SecondaryCoordinateFeature {
    FeatureHeader header;
    StraightReference firstAxis;
    StraightReference secondAxis;
    // A planar face: its presence selects face mode (the first line lying in
    // the face, lifted by the offset along its normal).
    std::optional<FaceId> faceSupport;
    double offset = 0.0;  // mm
    std::array<EntityId, 6> datums{};
    // Face mode: the end of the line that is the origin (0 start, 1 end).
    // Two-line mode: the shared end of the first line.
    std::uint8_t firstEnd = 0;
    std::uint8_t secondEnd = 0;  // the shared end of the second line
    geometry::AxisPlacement3 placement = worldFrame();
    std::string error;  // why the last evaluation gave no placement
    bool visible = true;
    bool fixed = false;

    friend bool operator==(const SecondaryCoordinateFeature&, const SecondaryCoordinateFeature&) = default;
};

}  // namespace morvi::document
