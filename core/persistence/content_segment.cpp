#include "core/persistence/content_segment.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "core/persistence/byte_io.h"
#include "core/persistence/content_digest.h"

namespace morvi::document::persistence {
namespace {

constexpr std::uint8_t kLiteralEntryKind = 1;
constexpr std::uint8_t kObjectEntryKind = 2;
constexpr std::size_t kObjectEntrySize = 21;

struct SegmentEntry {
    bool literal;
    std::uint64_t offset;  // literal: start in the payload
    std::uint64_t length;
    ContentObjectKey key;  // object entries only
};

void addLiteral(std::vector<SegmentEntry>& entries, std::uint64_t offset, std::uint64_t length) {
    if (length == 0) return;
    if (!entries.empty() && entries.back().literal && entries.back().offset + entries.back().length == offset) {
        entries.back().length += length;
        return;
    }
    entries.push_back({true, offset, length, {}});
}

const ContentObjectEntry* findEntry(const ContentObjectTable& table, const ContentObjectKey& key) {
    const auto it = table.find(key.digest);
    if (it == table.end() || !(it->second.key == key) || !it->second.bytes) return nullptr;
    return &it->second;
}

}  // namespace

SegmentedContent segmentContent(std::span<const std::uint8_t> payload, std::span<const StorageSpan> spans,
                                const ContentObjectTable& table) {
    SegmentedContent result;
    result.spanDigests.reserve(spans.size());
    std::vector<SegmentEntry> entries;
    std::unordered_map<std::uint64_t, ContentObjectKey> made;
    const std::uint64_t size = payload.size();
    std::uint64_t cursor = 0;
    for (const StorageSpan& span : spans) {
        if (span.offset < cursor || span.offset > size || span.length > size - span.offset) {
            throw std::invalid_argument("Content storage span is invalid");
        }
        addLiteral(entries, cursor, span.offset - cursor);
        cursor = span.offset + span.length;
        if (span.length == 0) {
            result.spanDigests.push_back(0);
            continue;
        }
        if (span.length < kMinimumObjectLength && !span.forceObject) {
            addLiteral(entries, span.offset, span.length);
            result.spanDigests.push_back(0);
            continue;
        }
        const auto bytes = payload.subspan(span.offset, span.length);
        const ContentObjectKey key{contentDigest(bytes), span.length, span.checksum};
        const auto known = table.find(key.digest);
        const auto madeHere = made.find(key.digest);
        if (known != table.end() || madeHere != made.end()) {
            const ContentObjectKey& existing = known != table.end() ? known->second.key : madeHere->second;
            if (!(existing == key)) throw std::invalid_argument("Content object digest names different content");
        } else {
            made.emplace(key.digest, key);
            result.newObjects.push_back({key, bytes});
        }
        entries.push_back({false, span.offset, span.length, key});
        result.spanDigests.push_back(key.digest);
    }
    addLiteral(entries, cursor, size - cursor);

    if (entries.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::invalid_argument("Content segment count exceeds limit");
    }
    std::size_t reserve = kContentSegmentHeaderSize;
    for (const SegmentEntry& entry : entries) reserve += entry.literal ? 9 + entry.length : kObjectEntrySize;
    std::vector<std::uint8_t>& out = result.segment;
    out.reserve(reserve);
    appendLe32(out, kContentSegmentTag);
    appendLe16(out, 1);
    appendLe16(out, 0);
    appendLe64(out, size);
    appendLe32(out, static_cast<std::uint32_t>(entries.size()));
    appendLe32(out, 0);
    for (const SegmentEntry& entry : entries) {
        if (entry.literal) {
            out.push_back(kLiteralEntryKind);
            appendLe64(out, entry.length);
            const auto bytes = payload.subspan(entry.offset, entry.length);
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else {
            out.push_back(kObjectEntryKind);
            appendLe64(out, entry.key.digest);
            appendLe64(out, entry.key.length);
            appendLe32(out, entry.key.checksum);
        }
    }
    return result;
}

namespace {

// Walks a segment, checking every field before it is used. `visit` sees each
// entry: (literal bytes) or (object entry).
template <typename LiteralFn, typename ObjectFn>
std::optional<std::uint64_t> walkSegment(std::span<const std::uint8_t> segment, std::uint64_t limit,
                                         const ContentObjectTable& table, LiteralFn onLiteral, ObjectFn onObject) {
    ByteReader in(segment);
    std::uint32_t tag = 0;
    std::uint16_t version = 0;
    std::uint16_t reserved16 = 1;
    std::uint64_t total = 0;
    std::uint32_t count = 0;
    std::uint32_t reserved32 = 1;
    if (!in.le32(tag) || !in.le16(version) || !in.le16(reserved16) || !in.le64(total) || !in.le32(count) ||
        !in.le32(reserved32)) {
        return std::nullopt;
    }
    if (tag != kContentSegmentTag || version != 1 || reserved16 != 0 || reserved32 != 0) return std::nullopt;
    if (total > limit || count > segment.size()) return std::nullopt;
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        std::uint64_t length = 0;
        if (!in.u8(kind)) return std::nullopt;
        if (kind == kLiteralEntryKind) {
            if (!in.le64(length) || length == 0) return std::nullopt;
            if (length > in.remaining() || length > total - sum) return std::nullopt;
            onLiteral(in.take(static_cast<std::size_t>(length)));
        } else if (kind == kObjectEntryKind) {
            ContentObjectKey key;
            if (!in.le64(key.digest) || !in.le64(key.length) || !in.le32(key.checksum)) return std::nullopt;
            if (key.length == 0 || key.length > limit || key.length > total - sum) return std::nullopt;
            const ContentObjectEntry* entry = findEntry(table, key);
            if (!entry || entry->bytes->size() != key.length) return std::nullopt;
            onObject(*entry);
            length = key.length;
        } else {
            return std::nullopt;
        }
        sum += length;
    }
    if (sum != total || in.remaining() != 0) return std::nullopt;
    return total;
}

}  // namespace

std::optional<std::uint64_t> validateContentSegment(std::span<const std::uint8_t> segment, std::uint64_t lengthLimit,
                                                    const ContentObjectTable& table) {
    return walkSegment(
        segment, lengthLimit, table, [](std::span<const std::uint8_t>) {}, [](const ContentObjectEntry&) {});
}

bool readContentSegment(std::span<const std::uint8_t> segment, std::uint64_t lengthLimit,
                        const ContentObjectTable& table, std::vector<std::uint8_t>& output, std::string& error) {
    const auto total = validateContentSegment(segment, lengthLimit, table);
    if (!total) {
        error = "Referenced history payload is malformed or cites a missing object";
        return false;
    }
    output.clear();
    output.reserve(static_cast<std::size_t>(*total));
    walkSegment(
        segment, lengthLimit, table,
        [&](std::span<const std::uint8_t> bytes) { output.insert(output.end(), bytes.begin(), bytes.end()); },
        [&](const ContentObjectEntry& entry) {
            output.insert(output.end(), entry.bytes->begin(), entry.bytes->end());
        });
    return true;
}

}  // namespace morvi::document::persistence
