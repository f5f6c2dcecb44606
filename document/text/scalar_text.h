#pragma once

// The one rule by which every name and text limit of a document counts: the
// Unicode scalar values of well-formed UTF-8. Ill-formed text (a bad lead or
// continuation byte, a cut-off sequence, an overlong form, a surrogate, a
// value above U+10FFFF) has no length, so it fails every limit.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvi::document {

[[nodiscard]] std::optional<std::u32string> decodeScalarValues(std::string_view text);

[[nodiscard]] std::optional<std::size_t> scalarValueCount(std::string_view text) noexcept;

// Well-formed, and from `least` to `most` scalar values long.
[[nodiscard]] bool scalarLengthWithin(std::string_view text, std::size_t least, std::size_t most) noexcept;

}  // namespace morvi::document
