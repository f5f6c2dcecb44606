#include "core/codec/crc32c.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "tests/core/codec/codec_test_util.h"

namespace morvi::codec {
namespace {

using test::bytesOf;
using test::randomBytes;

// The plain bit-at-a-time definition, written independently of the tables.
std::uint32_t referenceCrc(std::span<const std::uint8_t> bytes) {
    std::uint32_t reg = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        reg ^= b;
        for (int i = 0; i < 8; ++i) reg = (reg & 1u) ? (reg >> 1) ^ 0x82F63B78u : reg >> 1;
    }
    return ~reg;
}

// GF(2) 32x32 matrices (column i is the image of bit i) give a zero-extension
// operator that shares nothing with the combine code: the register after one
// zero byte, raised to any power by repeated squaring.
using Matrix = std::array<std::uint32_t, 32>;

std::uint32_t applyMatrix(const Matrix& m, std::uint32_t v) {
    std::uint32_t out = 0;
    for (int i = 0; v != 0; ++i, v >>= 1) {
        if (v & 1u) out ^= m[static_cast<std::size_t>(i)];
    }
    return out;
}

Matrix compose(const Matrix& a, const Matrix& b) {  // a after b
    Matrix out{};
    for (std::size_t i = 0; i < 32; ++i) out[i] = applyMatrix(a, b[i]);
    return out;
}

Matrix zeroByteOperator() {
    Matrix m{};
    for (std::size_t i = 0; i < 32; ++i) {
        std::uint32_t reg = 1u << i;
        for (int bit = 0; bit < 8; ++bit) reg = (reg & 1u) ? (reg >> 1) ^ 0x82F63B78u : reg >> 1;
        m[i] = reg;
    }
    return m;
}

// Raw register advanced over `zeros` zero bytes.
std::uint32_t advanceOverZeros(std::uint32_t reg, std::uint64_t zeros) {
    Matrix power = zeroByteOperator();
    while (zeros != 0) {
        if (zeros & 1u) reg = applyMatrix(power, reg);
        power = compose(power, power);
        zeros >>= 1;
    }
    return reg;
}

std::uint32_t crcOfZeros(std::uint64_t length) { return ~advanceOverZeros(0xFFFFFFFFu, length); }

TEST(Crc32cTest, CheckValueAndEmptyInput) {
    EXPECT_EQ(crc32c(bytesOf("123456789")), 0xE3069283u);
    EXPECT_EQ(crc32c({}), 0u);
    EXPECT_EQ(crc32cUpdate(0xDEADBEEFu, {}), 0xDEADBEEFu);
    EXPECT_EQ(crc32cUpdatePortable(0, bytesOf("123456789")), 0xE3069283u);
}

TEST(Crc32cTest, MatchesBitwiseDefinitionForEveryLengthAndAlignment) {
    const auto data = randomBytes(40000, 1);
    for (std::size_t offset = 0; offset < 9; ++offset) {
        // Around the hardware path's three-stripe rounds (1,536 bytes) too.
        for (std::size_t length :
             {0, 1, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65, 255, 1535, 1536, 1537, 3072 + 13, 4095, 12288, 39000}) {
            const auto span = std::span<const std::uint8_t>(data).subspan(offset, length);
            const std::uint32_t expected = referenceCrc(span);
            EXPECT_EQ(crc32c(span), expected) << "offset " << offset << " length " << length;
            EXPECT_EQ(crc32cUpdatePortable(0, span), expected) << "offset " << offset << " length " << length;
        }
    }
}

TEST(Crc32cTest, UpdateAndCombineJoinPieces) {
    const auto checkBytes = bytesOf("123456789");
    const std::span<const std::uint8_t> check(checkBytes);
    for (std::size_t cut = 0; cut <= check.size(); ++cut) {
        const auto a = check.first(cut);
        const auto b = check.subspan(cut);
        EXPECT_EQ(crc32cUpdate(crc32c(a), b), 0xE3069283u) << cut;
        EXPECT_EQ(crc32cCombine(crc32c(a), crc32c(b), b.size()), 0xE3069283u) << cut;
    }
    const auto data = randomBytes(100000, 2);
    for (std::size_t cut : {1, 1000, 4096, 50000, 99999}) {
        const auto a = std::span<const std::uint8_t>(data).first(cut);
        const auto b = std::span<const std::uint8_t>(data).subspan(cut);
        EXPECT_EQ(crc32cCombine(crc32c(a), crc32c(b), b.size()), crc32c(data)) << cut;
    }
    EXPECT_EQ(crc32cCombine(0x12345678u, 0x9ABCDEF0u, 0), 0x12345678u ^ 0x9ABCDEF0u);
    EXPECT_EQ(crc32cCombine(0x12345678u, 0, 0), 0x12345678u);
}

TEST(Crc32cTest, ZeroExtensionOracleAgreesWithRealBuffers) {
    // Validates the matrix oracle itself before it is trusted for huge lengths.
    for (std::size_t length : {1, 2, 31, 1000, 65536, 1 << 20}) {
        const std::vector<std::uint8_t> zeros(length, 0);
        EXPECT_EQ(crcOfZeros(length), crc32c(zeros)) << length;
    }
}

TEST(Crc32cTest, CombineIsExactForLengthsFarBeyondMemory) {
    const std::uint32_t crcA = crc32c(bytesOf("history record"));
    // 2^29 bytes is where the factor index first passes 31; lengths above 2^32
    // exercise the upper half of a 64-bit length.
    const std::uint64_t lengths[] = {(1ull << 29) - 1,     1ull << 29,       (1ull << 29) + 1, 600ull << 20,
                                     (1ull << 31) + 12345, (1ull << 32) + 7, 0x123456789ABull, 0xFFFFFFFFFFFFFFFFull};
    for (std::uint64_t length : lengths) {
        const std::uint32_t expected = ~advanceOverZeros(~crcA, length);
        EXPECT_EQ(crc32cCombine(crcA, crcOfZeros(length), length), expected) << length;
    }
}

}  // namespace
}  // namespace morvi::codec
