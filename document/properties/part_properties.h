#pragma once

// The texts and type with which a part or assembly is listed in a bill of
// materials and a parts list, and whether section views leave it uncut.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvi::document {

enum class PartType : std::uint8_t { made = 1, boughtIn = 2 };

// "bought_in" for Bought-in, "made" for any other value.
[[nodiscard]] const char* partTypeKey(PartType type) noexcept;
// "Bought-in" for Bought-in, "Made" for any other value.
[[nodiscard]] const char* partTypeName(PartType type) noexcept;
// After lowering A to Z only: "made"; "bought_in", "bought-in", "boughtin",
// "bought in", "bought" or "standard".
[[nodiscard]] std::optional<PartType> parsePartType(std::string_view text);

struct DocumentPartProperties {
    std::string partNumber;   // at most 64 characters
    std::string description;  // at most 200
    PartType type = PartType::made;
    std::string reference;  // at most 120
    std::string material;   // at most 120
    bool notCutInSection = false;

    // The first problem as a sentence, or empty. Characters are Unicode
    // scalar values of well-formed UTF-8; control characters (U+0000 to
    // U+001F, U+007F to U+009F) and ill-formed text are refused.
    [[nodiscard]] std::string problem() const;
    // Throws std::invalid_argument "part_properties_invalid: " and the problem.
    void validate() const;
    // The four texts without leading and trailing spaces (0x20 only).
    [[nodiscard]] DocumentPartProperties trimmed() const;

    friend bool operator==(const DocumentPartProperties&, const DocumentPartProperties&) = default;
};

}  // namespace morvi::document
