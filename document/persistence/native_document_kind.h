#pragma once

// A quick look at the first bytes of a stored model: is it a native model,
// either alone or carried by a history file, and of which document kind.

#include <cstdint>
#include <optional>
#include <span>

namespace morvi::document {

// The kind of a model document.
enum class DocumentKind : std::uint8_t { none = 0, part = 1, assembly = 2, drawing = 3 };

}  // namespace morvi::document

namespace morvi::document::persistence {

// Reads nothing beyond the span, allocates nothing and never throws; empty
// when the bytes are not recognised.
[[nodiscard]] std::optional<DocumentKind> probeNativeDocumentKind(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace morvi::document::persistence
