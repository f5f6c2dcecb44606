#pragma once

#include "document/records/document_ids.h"

namespace morvi::geometry {
class AxisPlacement3;
}  // namespace morvi::geometry

namespace morvi::document {

class DocumentState;

// The datum plane through the model services; a plane they cannot resolve is
// refused as std::invalid_argument "<code>: " followed by their text.
[[nodiscard]] geometry::AxisPlacement3 datumPlanePlacement(const DocumentState& state, const EntityId& datum,
                                                           const char* code);

}  // namespace morvi::document
