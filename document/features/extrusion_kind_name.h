#pragma once

// The display name of an extrusion-family kind, as panels and regeneration
// messages write it.

#include <string_view>

#include "document/features/feature_kind.h"

namespace morvi::document {

// "Revolve", "Sweep", ... "Sheet Metal Base"; "Extrude" for Extrude and for
// every kind outside the family.
[[nodiscard]] std::string_view extrusionFeatureKindName(FeatureKind kind) noexcept;

}  // namespace morvi::document
