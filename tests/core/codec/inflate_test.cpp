#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/codec/bit_writer.h"
#include "core/codec/deflate.h"
#include "core/codec/huffman.h"
#include "tests/core/codec/codec_test_util.h"

namespace morvi::codec {
namespace {

// Builds hand-made DEFLATE streams bit by bit.
class StreamBuilder {
public:
    StreamBuilder() : writer_(bytes_) {}

    StreamBuilder& bits(std::uint32_t value, unsigned count) {
        writer_.writeBits(value, count);
        return *this;
    }
    StreamBuilder& header(bool final, unsigned type) { return bits(final ? 1 : 0, 1).bits(type, 2); }

    // Fixed literal/length symbol 0..287 and fixed distance code 0..31.
    StreamBuilder& fixedSymbol(unsigned symbol) {
        static const auto codes = [] {
            std::vector<std::uint8_t> lengths(288);
            for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
            return std::make_pair(lengths, canonicalReversedCodes(lengths));
        }();
        return bits(codes.second[symbol], codes.first[symbol]);
    }
    StreamBuilder& fixedDistance(unsigned code) {
        unsigned reversed = 0;
        for (int i = 0; i < 5; ++i) reversed |= ((code >> i) & 1u) << (4 - i);
        return bits(reversed, 5);
    }

    // A dynamic header whose code-length code covers all 19 symbols, so any
    // sequence of code-length symbols can be written after it.
    StreamBuilder& dynamicStart(bool final, unsigned hlit, unsigned hdist) {
        header(final, 2).bits(hlit, 5).bits(hdist, 5).bits(15, 4);
        static constexpr std::array<unsigned, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
        for (unsigned i = 0; i < 19; ++i) bits(clLengths()[kOrder[i]], 3);
        return *this;
    }
    StreamBuilder& cl(unsigned symbol) { return bits(clCodes()[symbol], clLengths()[symbol]); }

    // Writes the lengths one symbol each (no runs) after dynamicStart.
    StreamBuilder& lengths(const std::vector<std::uint8_t>& all) {
        for (auto l : all) cl(l);
        return *this;
    }

    std::vector<std::uint8_t> finish() {
        writer_.flush();
        return bytes_;
    }

private:
    static const std::vector<std::uint8_t>& clLengths() {
        static const auto lengths = huffmanCodeLengths(std::vector<std::uint32_t>(19, 1), 7);
        return lengths;
    }
    static const std::vector<std::uint16_t>& clCodes() {
        static const auto codes = canonicalReversedCodes(clLengths());
        return codes;
    }

    std::vector<std::uint8_t> bytes_;
    BitWriter writer_;
};

struct Outcome {
    bool ok;
    std::string error;
    std::vector<std::uint8_t> output;
};

Outcome run(const std::vector<std::uint8_t>& stream, std::size_t limit = 1 << 20) {
    Outcome o;
    o.ok = inflate(stream, limit, o.output, o.error);
    return o;
}

// 257 literal/length lengths giving 'A' (65) and end-of-block one bit each.
std::vector<std::uint8_t> twoSymbolLengths() {
    std::vector<std::uint8_t> l(257, 0);
    l[65] = 1;
    l[256] = 1;
    return l;
}

TEST(InflateTest, RefusesEveryMalformedStreamWithItsMessage) {
    std::vector<std::uint8_t> lengthsWithoutEnd(257, 0);
    lengthsWithoutEnd[65] = 1;
    lengthsWithoutEnd[66] = 1;
    std::vector<std::uint8_t> overSubscribed(257, 1);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
        const char* error;
        std::size_t limit = 1 << 20;
    };
    const Case cases[] = {
        {"empty input", {}, "DEFLATE stream is truncated"},
        {"non-final block then nothing",
         // 46 bits: the two bits of padding cannot hold another block header.
         StreamBuilder()
             .header(false, 1)
             .fixedSymbol(200)
             .fixedSymbol(200)
             .fixedSymbol(200)
             .fixedSymbol(200)
             .fixedSymbol(256)
             .finish(),
         "DEFLATE stream is truncated"},
        {"block type 3", {0x07}, "DEFLATE block type is invalid"},
        {"stored, no LEN", {0x01}, "DEFLATE stored block is truncated"},
        {"stored, no NLEN", {0x01, 0x05, 0x00}, "DEFLATE stored block is truncated"},
        {"stored, NLEN not complement",
         {0x01, 0x05, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e'},
         "DEFLATE stored block length is corrupt"},
        {"stored, bytes missing", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b'}, "DEFLATE stored block is truncated"},
        {"stored, past the limit",
         {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b', 'c', 'd', 'e'},
         "DEFLATE output exceeds its limit",
         4},
        {"dynamic, no HLIT", {0x05}, "DEFLATE block header is truncated"},
        {"dynamic, code lengths cut",
         StreamBuilder().header(true, 2).bits(0, 5).bits(0, 5).bits(15, 4).bits(3, 3).finish(),
         "DEFLATE block header is truncated"},
        {"HLIT 30", StreamBuilder().header(true, 2).bits(30, 5).bits(0, 5).bits(0, 4).bits(0, 12).finish(),
         "DEFLATE block declares too many codes"},
        {"HDIST 31", StreamBuilder().header(true, 2).bits(0, 5).bits(31, 5).bits(0, 4).bits(0, 12).finish(),
         "DEFLATE block declares too many codes"},
        {"code-length code over-subscribed",
         StreamBuilder()
             .header(true, 2)
             .bits(0, 5)
             .bits(0, 5)
             .bits(15, 4)
             .bits(0x7FFFFFF & 0x49249249, 27)
             .bits(0x49249249 & 0x7FFFFFF, 27)
             .bits(0, 8)
             .finish(),
         "DEFLATE code-length code is invalid"},
        // Only symbols 16 and 17 have codes (one bit each); a lone 16 comes first.
        {"repeat with no previous length",
         StreamBuilder()
             .header(true, 2)
             .bits(0, 5)
             .bits(0, 5)
             .bits(0, 4)
             .bits(1, 3)
             .bits(1, 3)
             .bits(0, 3)
             .bits(0, 3)
             .bits(0, 1)
             .bits(0, 2)
             .finish(),
         "DEFLATE code lengths are invalid"},
        {"code-length symbol that does not decode",
         // A code-length code of one symbol (0, one bit) leaves the pattern 1 unused.
         StreamBuilder()
             .header(true, 2)
             .bits(0, 5)
             .bits(0, 5)
             .bits(0, 4)
             .bits(0, 3)
             .bits(0, 3)
             .bits(0, 3)
             .bits(1, 3)
             .bits(1, 1)
             .bits(0, 16)
             .finish(),
         "DEFLATE code lengths are invalid"},
        {"extra bits of 18 missing", StreamBuilder().dynamicStart(true, 0, 0).cl(18).finish(),
         "DEFLATE code lengths are truncated"},
        {"repeat overruns the codes",
         StreamBuilder().dynamicStart(true, 0, 0).cl(18).bits(127, 7).cl(18).bits(127, 7).finish(),
         "DEFLATE code lengths overrun the codes"},
        {"no end-of-block code", StreamBuilder().dynamicStart(true, 0, 0).lengths(lengthsWithoutEnd).cl(1).finish(),
         "DEFLATE block has no end code"},
        {"literal lengths over-subscribed",
         StreamBuilder().dynamicStart(true, 0, 0).lengths(overSubscribed).cl(1).finish(),
         "DEFLATE block codes are invalid"},
        {"distance lengths over-subscribed",
         StreamBuilder().dynamicStart(true, 0, 2).lengths(twoSymbolLengths()).lengths({1, 1, 1}).finish(),
         "DEFLATE block codes are invalid"},
        {"literal code missing at the end", StreamBuilder().header(true, 1).fixedSymbol('A').finish(),
         "DEFLATE data is corrupt or truncated"},
        {"literal code not in an incomplete code",
         // Only 'A' (0) and end (10) have codes; the pattern 11 is a hole.
         [] {
             std::vector<std::uint8_t> l(257, 0);
             l[65] = 1;
             l[256] = 2;
             return StreamBuilder().dynamicStart(true, 0, 0).lengths(l).cl(0).bits(3, 2).bits(0, 16).finish();
         }(),
         "DEFLATE data is corrupt or truncated"},
        {"length symbol 286", StreamBuilder().header(true, 1).fixedSymbol('A').fixedSymbol(286).bits(0, 16).finish(),
         "DEFLATE length code is invalid"},
        {"length symbol 287", StreamBuilder().header(true, 1).fixedSymbol('A').fixedSymbol(287).bits(0, 16).finish(),
         "DEFLATE length code is invalid"},
        {"distance code 30",
         StreamBuilder().header(true, 1).fixedSymbol('A').fixedSymbol(257).fixedDistance(30).fixedSymbol(256).finish(),
         "DEFLATE distance code is invalid"},
        {"distance code absent from the block",
         StreamBuilder()
             .dynamicStart(true, 1, 0)
             .lengths([] {
                 std::vector<std::uint8_t> l(258, 0);
                 l[65] = 2;
                 l[256] = 2;
                 l[257] = 1;
                 return l;
             }())
             .cl(0)
             .bits(0, 2)
             .bits(1, 1)
             .bits(0, 16)
             .finish(),
         "DEFLATE distance code is invalid"},
        {"distance before the output",
         StreamBuilder().header(true, 1).fixedSymbol('A').fixedSymbol(257).fixedDistance(1).fixedSymbol(256).finish(),
         "DEFLATE distance precedes the output"},
        {"match past the limit",
         StreamBuilder().header(true, 1).fixedSymbol('A').fixedSymbol(258).fixedDistance(0).fixedSymbol(256).finish(),
         "DEFLATE output exceeds its limit", 4},
        {"literal past the limit",
         StreamBuilder().header(true, 1).fixedSymbol('A').fixedSymbol('B').fixedSymbol(256).finish(),
         "DEFLATE output exceeds its limit", 1},
        {"length extra bits missing", StreamBuilder().header(true, 1).fixedSymbol(200).fixedSymbol(284).finish(),
         "DEFLATE data is truncated"},
        {"distance extra bits missing",
         StreamBuilder().header(true, 1).fixedSymbol('A').fixedSymbol(257).fixedDistance(29).finish(),
         "DEFLATE data is truncated"},
        {"trailing byte", StreamBuilder().header(true, 1).fixedSymbol(256).bits(0, 8).finish(),
         "DEFLATE stream has trailing bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run(c.stream, c.limit);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, c.error);
        EXPECT_LE(o.output.size(), c.limit);
    }
}

TEST(InflateTest, AcceptsValidHandMadeBlocks) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
        std::string expected;
    };
    const Case cases[] = {
        {"fixed literal and overlapping match",
         StreamBuilder()
             .header(true, 1)
             .fixedSymbol('a')
             .fixedSymbol('b')
             .fixedSymbol(261)
             .fixedDistance(0)
             .fixedSymbol(256)
             .finish(),
         "abbbbbbbb"},
        {"match at distance two",
         StreamBuilder()
             .header(true, 1)
             .fixedSymbol('a')
             .fixedSymbol('b')
             .fixedSymbol(261)
             .fixedDistance(1)
             .fixedSymbol(256)
             .finish(),
         "ababababa"},
        {"stored block of zero length", {0x01, 0x00, 0x00, 0xFF, 0xFF}, ""},
        {"dynamic block without distance codes",
         StreamBuilder()
             .dynamicStart(true, 0, 0)
             .lengths(twoSymbolLengths())
             .cl(0)
             .bits(0, 1)
             .bits(0, 1)
             .bits(0, 1)
             .bits(1, 1)
             .finish(),
         "AAA"},
        {"stored block after buffered bits",
         // The stored bytes run past what the bit reader had buffered, so its
         // buffer must not keep stale copies of them after the copy.
         [] {
             StreamBuilder b;
             b.header(false, 1).fixedSymbol('A').fixedSymbol(256);
             b.header(false, 0).bits(0, 3).bits(20, 16).bits(20 ^ 0xFFFF, 16);
             for (char c : std::string("01\xFF"
                                       "3456789abcdefghij"))
                 b.bits(static_cast<std::uint8_t>(c), 8);
             return b.header(true, 1).fixedSymbol('B').fixedSymbol('C').fixedSymbol(256).finish();
         }(),
         "A01\xFF"
         "3456789abcdefghijBC"},
        {"stored then fixed",
         [] {
             StreamBuilder b;
             b.header(false, 0).bits(0, 5).bits(2, 16).bits(0xFFFD, 16).bits('h', 8).bits('i', 8);
             return b.header(true, 1).fixedSymbol('!').fixedSymbol(256).finish();
         }(),
         "hi!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run(c.stream);
        EXPECT_TRUE(o.ok) << o.error;
        EXPECT_EQ(std::string(o.output.begin(), o.output.end()), c.expected);
    }
}

TEST(InflateTest, EveryProperPrefixAndEveryExtraByteFails) {
    const auto text = test::readFixture("codec/sample.txt");
    const std::vector<std::uint8_t> small(text.begin(), text.begin() + 3000);
    for (const auto& stream :
         {deflate(small), deflate(test::randomBytes(3000, 4)), test::readFixture("codec/sample_fixed.deflate")}) {
        for (std::size_t cut = 0; cut < stream.size(); ++cut) {
            const Outcome o =
                run(std::vector<std::uint8_t>(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)));
            ASSERT_FALSE(o.ok) << "prefix of " << cut << " bytes was accepted";
            // Missing bits of a code-length or distance code are reported as
            // an invalid code; everything else as a truncation.
            const bool expected = o.error.find("truncated") != std::string::npos ||
                                  o.error == "DEFLATE code lengths are invalid" ||
                                  o.error == "DEFLATE distance code is invalid";
            EXPECT_TRUE(expected) << cut << ": " << o.error;
        }
        auto longer = stream;
        longer.push_back(0);
        EXPECT_EQ(run(longer).error, "DEFLATE stream has trailing bytes");
    }
}

TEST(InflateTest, CorruptedStreamsNeverOverrunTheLimit) {
    // Flipped bits must give a clean failure or some output within the limit.
    const auto text = test::readFixture("codec/sample.txt");
    const auto stream = deflate(text);
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        auto damaged = stream;
        damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        const std::size_t limit = text.size() + 16;
        const Outcome o = run(damaged, limit);
        EXPECT_LE(o.output.size(), limit);
        if (!o.ok) {
            EXPECT_EQ(o.error.rfind("DEFLATE ", 0), 0u) << o.error;
        }
    }
}

}  // namespace
}  // namespace morvi::codec
