#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/persistence/content_object.h"

namespace morvi::document::persistence {

// A region of a payload that may be stored once as a content object.
struct StorageSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint32_t checksum = 0;  // CRC-32C of the region, from the producer
    bool forceObject = false;    // object even below the 64-byte threshold
};

struct NewContentObject {
    ContentObjectKey key;
    std::span<const std::uint8_t> bytes;  // a view into the payload
};

struct SegmentedContent {
    std::vector<std::uint8_t> segment;
    std::vector<NewContentObject> newObjects;
    std::vector<std::uint64_t> spanDigests;  // per input span; 0 = stayed literal
};

inline constexpr std::uint32_t kContentSegmentTag = 0x4745534Fu;  // "OSEG"
inline constexpr std::size_t kContentSegmentHeaderSize = 24;
inline constexpr std::uint64_t kMinimumObjectLength = 64;

// Splits a payload into literal runs and object references. The table is only
// read; adding the new objects to it is the caller's step. Throws
// std::invalid_argument for spans out of order or outside the payload, and for
// a digest that already names different content.
SegmentedContent segmentContent(std::span<const std::uint8_t> payload, std::span<const StorageSpan> spans,
                                const ContentObjectTable& table);

// The payload length a well-formed segment stands for, or nothing.
std::optional<std::uint64_t> validateContentSegment(std::span<const std::uint8_t> segment, std::uint64_t lengthLimit,
                                                    const ContentObjectTable& table);

// Rebuilds the payload of a segment; false with `error` set when the segment
// is malformed or cites an object the table lacks.
bool readContentSegment(std::span<const std::uint8_t> segment, std::uint64_t lengthLimit,
                        const ContentObjectTable& table, std::vector<std::uint8_t>& output, std::string& error);

}  // namespace morvi::document::persistence
