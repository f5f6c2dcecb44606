#pragma once
// The identity of imported STEP content: "fnv1a64:" and the 64-bit FNV-1a
// hash of the text's bytes in lower-case hexadecimal without leading zeros.
// Two imports of the same bytes carry the same identity.

#include <cstdint>
#include <string>
#include <string_view>

namespace morvi::application {

[[nodiscard]] std::uint64_t fnv1a64(std::string_view bytes) noexcept;
[[nodiscard]] std::string stepContentIdentity(std::string_view source);

}  // namespace morvi::application
