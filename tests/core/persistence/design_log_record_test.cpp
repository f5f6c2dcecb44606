#include "core/persistence/design_log_record.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/codec/crc32c.h"

namespace morvi::document::persistence {
namespace {

using Bytes = std::vector<std::uint8_t>;

DesignLogRecord sampleRecord(std::size_t payloadLength = 5) {
    DesignLogRecord r;
    r.kind = 1;
    r.identityFirst = 0x1122334455667788ull;
    r.identitySecond = 42;
    r.value = 0xFFFFFFFFFFFFFFFFull;
    r.contentFormat = 4;
    for (std::size_t i = 0; i < payloadLength; ++i) r.payload.push_back(static_cast<std::uint8_t>('a' + i % 26));
    return r;
}

TEST(DesignLogRecordTest, EncodesTheDocumentedLayout) {
    const Bytes bytes = encodeDesignLogRecord(sampleRecord(5));
    ASSERT_EQ(bytes.size(), 57u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{'D', 'L', 'O', 'G'}));
    EXPECT_EQ(bytes[4], 1);   // version
    EXPECT_EQ(bytes[6], 1);   // kind
    EXPECT_EQ(bytes[8], 57);  // total length
    EXPECT_EQ(bytes[16], 0x88);
    EXPECT_EQ(bytes[24], 42);
    EXPECT_EQ(bytes[40], 4);  // content format
    EXPECT_EQ(bytes[44], 5);  // payload length
    EXPECT_EQ(bytes[48], 'a');
    const std::uint32_t crc = codec::crc32c(std::span<const std::uint8_t>(bytes).first(53));
    EXPECT_EQ(bytes[53] | (bytes[54] << 8) | (bytes[55] << 16) | (static_cast<std::uint32_t>(bytes[56]) << 24), crc);
    EXPECT_EQ(encodeDesignLogRecord(sampleRecord(0)).size(), 52u);
}

TEST(DesignLogRecordTest, DecodesAtAnOffsetAndReportsItsLength) {
    for (std::size_t payload : {0u, 1u, 300u}) {
        const DesignLogRecord record = sampleRecord(payload);
        Bytes buffer = {9, 9, 9};
        const Bytes encoded = encodeDesignLogRecord(record);
        buffer.insert(buffer.end(), encoded.begin(), encoded.end());
        buffer.push_back(7);  // whatever follows is not part of it
        EXPECT_TRUE(isDesignLogRecordAt(buffer, 3));
        EXPECT_FALSE(isDesignLogRecordAt(buffer, 0));
        const auto decoded = decodeDesignLogRecord(buffer, 3);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->record, record);
        EXPECT_EQ(decoded->length, encoded.size());
    }
    EXPECT_FALSE(isDesignLogRecordAt(Bytes{'D', 'L', 'O'}, 0));
    EXPECT_FALSE(isDesignLogRecordAt(Bytes{'D', 'L', 'O', 'G'}, 5));
    EXPECT_FALSE(decodeDesignLogRecord(Bytes{'D', 'L', 'O', 'G'}, 9).has_value());
}

TEST(DesignLogRecordTest, AnyDamagedByteIsNotRecognised) {
    const Bytes encoded = encodeDesignLogRecord(sampleRecord(20));
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        for (std::uint8_t flip : {0x01, 0x80}) {
            Bytes damaged = encoded;
            damaged[i] ^= flip;
            EXPECT_FALSE(decodeDesignLogRecord(damaged, 0).has_value()) << "byte " << i;
        }
    }
    for (std::size_t cut = 0; cut < encoded.size(); ++cut) {
        EXPECT_FALSE(
            decodeDesignLogRecord(Bytes(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(cut)), 0))
            << "cut at " << cut;
    }
}

// Records whose fields are wrong but whose checksum is right: each check on
// its own, not just the CRC, must refuse them.
TEST(DesignLogRecordTest, RefusesWrongFieldsEvenWithAValidChecksum) {
    auto resealed = [](Bytes b) {
        const std::uint32_t crc = codec::crc32c(std::span<const std::uint8_t>(b).first(b.size() - 4));
        for (int i = 0; i < 4; ++i)
            b[b.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
        return b;
    };
    const Bytes good = encodeDesignLogRecord(sampleRecord(8));
    ASSERT_TRUE(decodeDesignLogRecord(resealed(good), 0).has_value());
    struct Case {
        const char* why;
        std::size_t at;
        std::uint8_t value;
    };
    const Case cases[] = {{"version 2", 4, 2},
                          {"kind 0", 6, 0},
                          {"kind 5", 6, 5},
                          {"total length off", 8, 61},
                          {"first identity 0", 16, 0},
                          {"second identity 0", 24, 0},
                          {"content format 0", 40, 0},
                          {"reserved set", 42, 1},
                          {"payload length off", 44, 9}};
    for (const Case& c : cases) {
        Bytes b = good;
        if (c.at == 16 || c.at == 24) {
            for (std::size_t i = 0; i < 8; ++i) b[c.at + i] = 0;
        } else {
            b[c.at] = c.value;
        }
        EXPECT_FALSE(decodeDesignLogRecord(resealed(b), 0).has_value()) << c.why;
    }
    // A total above 64 MiB is refused before the buffer is consulted.
    Bytes huge = good;
    huge[8] = 52;
    huge[11] = 0x04;  // 64 MiB + 52
    huge[44] = 0;
    huge[47] = 0x04;
    EXPECT_FALSE(decodeDesignLogRecord(resealed(huge), 0).has_value());
}

TEST(DesignLogRecordTest, EncoderRefusesRecordsTheDecoderWouldDrop) {
    std::vector<DesignLogRecord> bad(5, sampleRecord());
    bad[0].kind = 0;
    bad[1].kind = 5;
    bad[2].identityFirst = 0;
    bad[3].identitySecond = 0;
    bad[4].contentFormat = 0;
    for (const auto& r : bad) EXPECT_THROW(encodeDesignLogRecord(r), std::invalid_argument);
    DesignLogRecord large = sampleRecord();
    large.payload.assign(kDesignLogRecordMaxLength - kDesignLogRecordOverhead + 1, 0);
    EXPECT_THROW(encodeDesignLogRecord(large), std::invalid_argument);
    large.payload.pop_back();
    const Bytes atLimit = encodeDesignLogRecord(large);
    EXPECT_EQ(atLimit.size(), kDesignLogRecordMaxLength);
    EXPECT_TRUE(decodeDesignLogRecord(atLimit, 0).has_value());
}

}  // namespace
}  // namespace morvi::document::persistence
