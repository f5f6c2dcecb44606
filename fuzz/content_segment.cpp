// Reads arbitrary bytes as a content segment and as a design-log record, and
// splits them as a payload with spans taken from the first bytes.
#include "core/persistence/content_segment.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/codec/crc32c.h"
#include "core/persistence/design_log_record.h"

namespace {

using namespace morvi::document::persistence;

const ContentObjectTable& knownObjects() {
    static const ContentObjectTable table = [] {
        ContentObjectTable t;
        for (std::size_t length : {1u, 64u, 200u}) {
            auto bytes = std::make_shared<const std::vector<std::uint8_t>>(length, static_cast<std::uint8_t>(length));
            const ContentObjectKey key = contentObjectKey(*bytes);
            t[key.digest] = {key, bytes};
        }
        return t;
    }();
    return table;
}

void readAsSegment(std::span<const std::uint8_t> bytes) {
    constexpr std::uint64_t kLimit = 1 << 20;
    const auto total = validateContentSegment(bytes, kLimit, knownObjects());
    std::vector<std::uint8_t> payload;
    std::string error;
    const bool ok = readContentSegment(bytes, kLimit, knownObjects(), payload, error);
    if (ok != total.has_value()) __builtin_trap();
    if (ok && payload.size() != *total) __builtin_trap();
}

void readAsRecord(std::span<const std::uint8_t> bytes) {
    for (std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
        const auto decoded = decodeDesignLogRecord(bytes, offset);
        if (!decoded) continue;
        const std::vector<std::uint8_t> again = encodeDesignLogRecord(decoded->record);
        if (again.size() != decoded->length ||
            !std::equal(again.begin(), again.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset))) {
            __builtin_trap();
        }
    }
}

void splitAsPayload(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return;
    // Four spans described by the first eight bytes, over the rest.
    const auto payload = bytes.subspan(8);
    std::vector<StorageSpan> spans;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        offset += bytes[2 * i] % 64;
        const std::uint64_t length = bytes[2 * i + 1] & 0x7F;
        StorageSpan span{offset, length, 0, (bytes[2 * i + 1] & 0x80) != 0};
        if (offset <= payload.size() && length <= payload.size() - offset) {
            span.checksum = morvi::codec::crc32c(payload.subspan(offset, length));
        }
        spans.push_back(span);
        offset += length;
    }
    SegmentedContent split;
    try {
        split = segmentContent(payload, spans, knownObjects());
    } catch (const std::invalid_argument&) {
        return;
    }
    ContentObjectTable table = knownObjects();
    for (const auto& object : split.newObjects) {
        table[object.key.digest] = {
            object.key, std::make_shared<const std::vector<std::uint8_t>>(object.bytes.begin(), object.bytes.end())};
    }
    std::vector<std::uint8_t> back;
    std::string error;
    if (!readContentSegment(split.segment, payload.size(), table, back, error)) __builtin_trap();
    if (back.size() != payload.size() || !std::equal(back.begin(), back.end(), payload.begin())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    readAsSegment(bytes);
    readAsRecord(bytes);
    splitAsPayload(bytes);
    return 0;
}
