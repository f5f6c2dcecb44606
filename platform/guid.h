#pragma once
// Random (version 4) globally unique identifiers.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvi::platform {

struct Guid {
    // In text order: bytes[6] carries the version (4) in its high nibble and
    // bytes[8] the variant (binary 10) in its two high bits.
    std::array<std::uint8_t, 16> bytes{};

    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower-case hex of bytes in order.
    std::string toString() const;
    bool operator==(const Guid&) const = default;
};

// 16 bytes from the kernel's random source with the version and variant bits
// set; none when the source fails.
std::optional<Guid> newGuid();

// Reads the canonical text form (either case); none for anything else.
std::optional<Guid> parseGuid(std::string_view text);

}  // namespace morvi::platform
