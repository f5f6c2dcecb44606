#include "core/persistence/design_log_record.h"

#include <cstring>
#include <stdexcept>

#include "core/codec/crc32c.h"
#include "core/persistence/byte_io.h"

namespace morvi::document::persistence {
namespace {

constexpr std::uint8_t kTag[4] = {'D', 'L', 'O', 'G'};
constexpr std::uint32_t kTagValue = 0x474F4C44u;  // "DLOG" read little-endian

bool fieldsRecognised(std::uint16_t kind, std::uint64_t first, std::uint64_t second, std::uint16_t format) {
    return kind >= 1 && kind <= 4 && first != 0 && second != 0 && format != 0;
}

}  // namespace

std::vector<std::uint8_t> encodeDesignLogRecord(const DesignLogRecord& record) {
    if (!fieldsRecognised(record.kind, record.identityFirst, record.identitySecond, record.contentFormat)) {
        throw std::invalid_argument("Design-log record fields are invalid");
    }
    if (record.payload.size() > kDesignLogRecordMaxLength - kDesignLogRecordOverhead) {
        throw std::invalid_argument("Design-log record payload exceeds limit");
    }
    std::vector<std::uint8_t> out;
    out.reserve(record.payload.size() + kDesignLogRecordOverhead);
    appendLe32(out, kTagValue);
    appendLe16(out, 1);
    appendLe16(out, record.kind);
    appendLe64(out, record.payload.size() + kDesignLogRecordOverhead);
    appendLe64(out, record.identityFirst);
    appendLe64(out, record.identitySecond);
    appendLe64(out, record.value);
    appendLe16(out, record.contentFormat);
    appendLe16(out, 0);
    appendLe32(out, static_cast<std::uint32_t>(record.payload.size()));
    out.insert(out.end(), record.payload.begin(), record.payload.end());
    appendLe32(out, codec::crc32c(out));
    return out;
}

std::optional<DecodedDesignLogRecord> decodeDesignLogRecord(std::span<const std::uint8_t> buffer, std::size_t offset) {
    if (offset > buffer.size()) return std::nullopt;
    const auto rest = buffer.subspan(offset);
    ByteReader in(rest);
    std::uint32_t tag = 0;
    std::uint16_t version = 0;
    DecodedDesignLogRecord decoded;
    DesignLogRecord& r = decoded.record;
    std::uint64_t total = 0;
    std::uint16_t reserved = 1;
    std::uint32_t payloadLength = 0;
    if (!in.le32(tag) || !in.le16(version) || !in.le16(r.kind) || !in.le64(total) || !in.le64(r.identityFirst) ||
        !in.le64(r.identitySecond) || !in.le64(r.value) || !in.le16(r.contentFormat) || !in.le16(reserved) ||
        !in.le32(payloadLength)) {
        return std::nullopt;
    }
    if (tag != kTagValue || version != 1 || reserved != 0) return std::nullopt;
    if (!fieldsRecognised(r.kind, r.identityFirst, r.identitySecond, r.contentFormat)) return std::nullopt;
    if (total > kDesignLogRecordMaxLength || total != std::uint64_t{payloadLength} + kDesignLogRecordOverhead) {
        return std::nullopt;
    }
    if (total > rest.size()) return std::nullopt;
    const auto body = rest.first(static_cast<std::size_t>(total) - 4);
    std::uint32_t stored = 0;
    ByteReader crcReader(rest.subspan(body.size(), 4));
    crcReader.le32(stored);
    if (codec::crc32c(body) != stored) return std::nullopt;
    const auto payload = in.take(payloadLength);
    r.payload.assign(payload.begin(), payload.end());
    decoded.length = static_cast<std::size_t>(total);
    return decoded;
}

bool isDesignLogRecordAt(std::span<const std::uint8_t> buffer, std::size_t offset) {
    return offset <= buffer.size() && buffer.size() - offset >= 4 && std::memcmp(buffer.data() + offset, kTag, 4) == 0;
}

}  // namespace morvi::document::persistence
