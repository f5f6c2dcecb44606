#pragma once

// The one validation of body operation parameters that every path runs before
// a body operation is previewed, evaluated, stored or checked, and the display
// names of the operations.

#include <string_view>

#include "document/features/feature_kind.h"

namespace morvi::document {

struct BodyOperationParameters;

// Throws std::invalid_argument with the first failing rule's text
// ("body_pattern_count_invalid: use 2 to 256 instances", ...). Pure.
void checkBodyOperationParameters(FeatureKind kind, const BodyOperationParameters& parameters);

// "Copy Body", "Body Pattern", ...; "Body Operation" for any other kind.
[[nodiscard]] std::string_view bodyOperationName(FeatureKind kind) noexcept;

}  // namespace morvi::document
