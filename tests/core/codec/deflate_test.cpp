#include "core/codec/deflate.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "core/codec/huffman.h"
#include "tests/core/codec/codec_test_util.h"

namespace morvi::codec {
namespace {

using test::bytesOf;
using test::randomBytes;
using test::readFixture;

std::vector<std::uint8_t> inflateOk(const std::vector<std::uint8_t>& stream, std::size_t limit) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(inflate(stream, limit, out, error)) << error;
    return out;
}

TEST(DeflateTest, EmptyInputIsOneFixedEndBlock) {
    EXPECT_EQ(deflate({}), (std::vector<std::uint8_t>{0x03, 0x00}));
    EXPECT_EQ(zlibCompress({}), (std::vector<std::uint8_t>{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

std::vector<std::uint8_t> repeated(std::size_t n, std::uint8_t b) { return std::vector<std::uint8_t>(n, b); }

std::vector<std::uint8_t> periodic(std::size_t n, std::size_t period) {
    // A random block repeated at exactly `period` bytes: matches at the window's edge.
    const auto block = randomBytes(period, 11);
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = block[i % period];
    return out;
}

std::vector<std::uint8_t> mixed(std::size_t n) {
    // Text runs between random runs: blocks of every kind in one stream.
    auto text = readFixture("codec/sample.txt");
    std::vector<std::uint8_t> out;
    unsigned seed = 3;
    while (out.size() < n) {
        out.insert(out.end(), text.begin(), text.begin() + 20000);
        const auto noise = randomBytes(70000, seed++);
        out.insert(out.end(), noise.begin(), noise.end());
    }
    out.resize(n);
    return out;
}

TEST(DeflateTest, RoundTripsAndHonoursTheOutputLimit) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {"one byte", bytesOf("x")},
        {"short text", bytesOf("abcabcabcabd")},
        {"text fixture", readFixture("codec/sample.txt")},
        {"one repeated byte", repeated(300000, 0x41)},
        {"random (stored)", randomBytes(200000, 5)},
        {"solid-like binary", test::brepLikeBytes(300000, 6)},
        {"period 32768", periodic(150000, 32768)},
        {"period 32769", periodic(150000, 32769)},
        {"mixed, many blocks", mixed(1500000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stream = deflate(c.data);
        EXPECT_EQ(inflateOk(stream, c.data.size()), c.data);
        EXPECT_EQ(inflateOk(stream, c.data.size() + 1000), c.data);
        std::vector<std::uint8_t> out;
        std::string error;
        EXPECT_FALSE(inflate(stream, c.data.size() - 1, out, error));
        EXPECT_EQ(error, "DEFLATE output exceeds its limit");
        EXPECT_LE(out.size(), c.data.size() - 1);
    }
}

TEST(DeflateTest, CompressesRedundantDataAndStoresRandomData) {
    const auto text = readFixture("codec/sample.txt");
    EXPECT_LT(deflate(text).size(), text.size() / 3);
    // A run of one byte: one literal, then 258-byte matches of distance 1.
    EXPECT_LT(deflate(repeated(1000000, 7)).size(), 1000000u / 258);
    const auto noise = randomBytes(200000, 9);
    // Stored pieces cost five bytes each over the raw bytes.
    EXPECT_LE(deflate(noise).size(), noise.size() + 5 * 8);
}

// Random bytes come out as stored blocks of at most 65,535 bytes; only the
// last piece of the final block carries BFINAL.
TEST(DeflateTest, IncompressibleInputBecomesStoredPieces) {
    const auto noise = randomBytes(300000, 21);
    const auto stream = deflate(noise);
    std::size_t pos = 0;
    std::size_t total = 0;
    bool sawFinal = false;
    while (pos < stream.size()) {
        ASSERT_FALSE(sawFinal) << "data after the final block";
        const std::uint8_t header = stream[pos];
        ASSERT_EQ((header >> 1) & 3u, 0u) << "block at " << pos << " is not stored";
        sawFinal = header & 1u;
        ASSERT_LE(pos + 5, stream.size());
        const unsigned len = stream[pos + 1] | (stream[pos + 2] << 8);
        const unsigned nlen = stream[pos + 3] | (stream[pos + 4] << 8);
        EXPECT_EQ(len ^ 0xFFFFu, nlen);
        EXPECT_GT(len, 0u);
        EXPECT_LE(len, 65535u);
        EXPECT_TRUE(std::equal(stream.begin() + static_cast<std::ptrdiff_t>(pos + 5),
                               stream.begin() + static_cast<std::ptrdiff_t>(pos + 5 + len),
                               noise.begin() + static_cast<std::ptrdiff_t>(total)));
        total += len;
        pos += 5 + len;
    }
    EXPECT_TRUE(sawFinal);
    EXPECT_EQ(total, noise.size());
}

TEST(DeflateTest, ZlibStreamHasHeaderDeflateAndBigEndianAdler) {
    const auto text = bytesOf("Wikipedia");
    EXPECT_EQ(adler32(text), 0x11E60398u);
    EXPECT_EQ(adler32({}), 1u);
    const auto stream = zlibCompress(text);
    ASSERT_GE(stream.size(), 6u);
    EXPECT_EQ(stream[0], 0x78);
    EXPECT_EQ(stream[1], 0x9C);
    EXPECT_EQ((stream[0] * 256 + stream[1]) % 31, 0);  // the header check bits
    EXPECT_EQ(std::vector<std::uint8_t>(stream.end() - 4, stream.end()),
              (std::vector<std::uint8_t>{0x11, 0xE6, 0x03, 0x98}));
    const std::vector<std::uint8_t> raw(stream.begin() + 2, stream.end() - 4);
    EXPECT_EQ(inflateOk(raw, 100), text);
}

TEST(DeflateTest, AdlerReducesOverLongRunsOfHighBytes) {
    // 0xFF bytes push both sums to their largest; the reduction every 5,552
    // bytes must keep them exact.
    const auto data = repeated(100000, 0xFF);
    std::uint64_t a = 1;
    std::uint64_t b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(adler32(data), static_cast<std::uint32_t>((b << 16) | a));
}

TEST(DeflateTest, InflatesStreamsOfAnotherEncoder) {
    const auto text = readFixture("codec/sample.txt");
    ASSERT_FALSE(text.empty());
    for (const char* name :
         {"codec/sample_stored.deflate", "codec/sample_fixed.deflate", "codec/sample_dynamic.deflate"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(inflateOk(readFixture(name), text.size()), text);
    }
}

unsigned kraftNumerator(const std::vector<std::uint8_t>& lengths, unsigned limit) {
    unsigned sum = 0;
    for (auto l : lengths) {
        if (l) sum += 1u << (limit - l);
    }
    return sum;
}

TEST(HuffmanTest, LengthsAreCompleteAndRespectTheLimit) {
    EXPECT_EQ(huffmanCodeLengths(std::vector<std::uint32_t>{0, 0, 0}, 15), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(huffmanCodeLengths(std::vector<std::uint32_t>{0, 9, 0}, 15), (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(huffmanCodeLengths(std::vector<std::uint32_t>{5, 5}, 15), (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(huffmanCodeLengths(std::vector<std::uint32_t>{1, 1, 2, 4}, 15), (std::vector<std::uint8_t>{3, 3, 2, 1}));

    // Fibonacci counts make the unlimited tree as deep as there are symbols.
    std::vector<std::uint32_t> fibonacci(30);
    fibonacci[0] = fibonacci[1] = 1;
    for (std::size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    for (unsigned limit : {7u, 15u}) {
        const auto lengths = huffmanCodeLengths(fibonacci, limit);
        EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), limit);
        EXPECT_EQ(kraftNumerator(lengths, limit), 1u << limit) << "code must be complete";
        // A more frequent symbol never gets a longer code.
        for (std::size_t i = 1; i < lengths.size(); ++i) EXPECT_LE(lengths[i], lengths[i - 1]);
    }
}

TEST(HuffmanTest, CanonicalCodesFollowTheRfcExample) {
    // RFC 1951 3.2.2: lengths (3, 3, 3, 3, 3, 2, 4, 4) give F=00, A=010 ... H=1111.
    const std::vector<std::uint8_t> lengths = {3, 3, 3, 3, 3, 2, 4, 4};
    const std::vector<std::uint16_t> expected = {0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111};
    const auto codes = canonicalReversedCodes(lengths);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        unsigned reversed = 0;
        for (unsigned i = 0; i < lengths[s]; ++i) reversed |= ((expected[s] >> i) & 1u) << (lengths[s] - 1 - i);
        EXPECT_EQ(codes[s], reversed) << s;
    }
}

}  // namespace
}  // namespace morvi::codec
