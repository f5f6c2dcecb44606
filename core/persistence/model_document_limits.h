#pragma once

// The limits record of the native model file and its strict UTF-8 test, as
// the B-rep encoding applies them to every count and string it reads or
// writes.

#include <cstdint>
#include <string_view>

namespace morvi::document::persistence {

// Thirteen bounds in the model file's field order. The B-rep encoding reads
// the section, string, table-row, table-element and geometry-element bounds;
// the others bound the model file's own sections and records.
struct ModelDocumentLimits {
    std::uint64_t maxTotalBytes = 268435456;       // length of the whole file (256 MiB)
    std::uint64_t maxSections = 32;                // section count
    std::uint64_t maxSectionBytes = 251658240;     // length of one section (240 MiB)
    std::uint64_t maxStringBytes = 65536;          // byte length of one string
    std::uint64_t maxFeatures = 1024;              // feature records and the feature-sized tables
    std::uint64_t maxFeatureFolders = 1024;        // feature folders and closed folders
    std::uint64_t maxDatums = 32;                  // datums; must be at least 7, the canonical count
    std::uint64_t maxDecodedBytes = 536870912;     // sum of all section lengths and of decoded allocations (512 MiB)
    std::uint64_t maxTableRows = 4000000;          // rows of row-counted tables and most counts of B-rep payloads
    std::uint64_t maxTableElements = 16000000;     // element-counted tables and the longer lists of B-rep payloads
    std::uint64_t maxGeometryElements = 16000000;  // geometric value arrays (points and the like) in B-rep payloads
    std::uint64_t maxSketchItems = 1000000;        // sketch items
    std::uint64_t maxSketchConstraints = 1000000;  // sketch constraints
};

// Strict UTF-8: no zero byte, no overlong form, no surrogate, nothing above
// U+10FFFF and no truncated sequence.
[[nodiscard]] bool isValidUtf8(std::string_view bytes) noexcept;

}  // namespace morvi::document::persistence
