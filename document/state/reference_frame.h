#pragma once

// Where an axis reference lies: one of the origin's axis datums, or a
// coordinate-system feature (its Z axis).

#include <optional>

#include "document/records/document_ids.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class DocumentState;

struct ReferenceFrame {
    geometry::Point3 origin;
    geometry::Direction3 direction;
};

// None when the identity names neither an axis datum (types 1 to 3: +X, +Y,
// +Z of the origin frame) nor a coordinate-system feature whose frame can be
// made.
[[nodiscard]] std::optional<ReferenceFrame> referenceFrame(const DocumentState& state, const EntityId& reference);

}  // namespace morvi::document
