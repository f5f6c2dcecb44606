#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace morvi::document::persistence {

// The container of one design-log entry or companion record in a history file.
struct DesignLogRecord {
    std::uint16_t kind = 1;
    std::uint64_t identityFirst = 0;
    std::uint64_t identitySecond = 0;
    std::uint64_t value = 0;
    std::uint16_t contentFormat = 0;
    std::vector<std::uint8_t> payload;

    friend bool operator==(const DesignLogRecord&, const DesignLogRecord&) = default;
};

struct DecodedDesignLogRecord {
    DesignLogRecord record;
    std::size_t length = 0;  // bytes the record takes in the buffer
};

inline constexpr std::size_t kDesignLogRecordOverhead = 52;
inline constexpr std::uint64_t kDesignLogRecordMaxLength = 64ull * 1024 * 1024;

// Throws std::invalid_argument for a record the decoder would not recognise
// (kind outside 1..4, a zero identity word or content format, a payload past
// the size limit), so nothing is written that reads back as missing.
std::vector<std::uint8_t> encodeDesignLogRecord(const DesignLogRecord& record);

// The record at `offset`, or nothing when any check fails.
std::optional<DecodedDesignLogRecord> decodeDesignLogRecord(std::span<const std::uint8_t> buffer, std::size_t offset);

// Whether at least four bytes at `offset` are the DLOG tag.
bool isDesignLogRecordAt(std::span<const std::uint8_t> buffer, std::size_t offset);

}  // namespace morvi::document::persistence
