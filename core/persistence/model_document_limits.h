#pragma once

// The limits record of the native model file and its strict UTF-8 test, as
// the B-rep encoding applies them to every count and string it reads or
// writes.

#include <cstdint>
#include <string_view>

namespace morvi::document::persistence {

// Thirteen bounds in the model file's field order. The B-rep encoding reads
// the section, string, table-row, table-element and geometry-element bounds;
// the meaning of the others belongs to the model file.
struct ModelDocumentLimits {
    std::uint64_t maxFileBytes = 268435456;
    std::uint64_t maxSections = 32;
    std::uint64_t maxSectionBytes = 251658240;
    std::uint64_t maxStringBytes = 65536;
    std::uint64_t limit5 = 1024;
    std::uint64_t limit6 = 1024;
    std::uint64_t limit7 = 32;
    std::uint64_t limit8 = 536870912;
    std::uint64_t maxTableRows = 4000000;
    std::uint64_t maxTableElements = 16000000;
    std::uint64_t maxGeometryElements = 16000000;
    std::uint64_t limit12 = 1000000;
    std::uint64_t limit13 = 1000000;
};

// Strict UTF-8: no zero byte, no overlong form, no surrogate, nothing above
// U+10FFFF and no truncated sequence.
[[nodiscard]] bool isValidUtf8(std::string_view bytes) noexcept;

}  // namespace morvi::document::persistence
