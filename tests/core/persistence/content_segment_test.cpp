#include "core/persistence/content_segment.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/codec/crc32c.h"
#include "core/codec/deflate.h"
#include "core/persistence/content_digest.h"
#include "core/persistence/content_object.h"

namespace morvi::document::persistence {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((i * 31 + 7) & 0xFF);
    return out;
}

Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

StorageSpan spanOf(const Bytes& payload, std::uint64_t offset, std::uint64_t length, bool force = false) {
    const auto region = std::span<const std::uint8_t>(payload).subspan(offset, length);
    return {offset, length, codec::crc32c(region), force};
}

// The table a history writer would build from the new objects of a split.
void addObjects(ContentObjectTable& table, const SegmentedContent& split) {
    for (const auto& object : split.newObjects) {
        table[object.key.digest] = {object.key,
                                    std::make_shared<const Bytes>(object.bytes.begin(), object.bytes.end())};
    }
}

Bytes readBack(const Bytes& segment, const ContentObjectTable& table, std::uint64_t limit = 1 << 24) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(readContentSegment(segment, limit, table, out, error)) << error;
    return out;
}

void expectRefused(const Bytes& segment, const ContentObjectTable& table, std::uint64_t limit, const char* why) {
    SCOPED_TRACE(why);
    EXPECT_FALSE(validateContentSegment(segment, limit, table).has_value());
    Bytes out = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(readContentSegment(segment, limit, table, out, error));
    EXPECT_EQ(error, "Referenced history payload is malformed or cites a missing object");
}

TEST(ContentDigestTest, MatchesPublishedXxh64) {
    struct Case {
        std::size_t length;
        std::uint64_t digest;
    };
    // Lengths around the 32-byte stripes and the 8-, 4- and 1-byte tails.
    const Case cases[] = {{0, 0xEF46DB3751D8E999ull},   {1, 0xA96C7F0CE858BBB7ull},  {4, 0xC60D15B1E3FF8F04ull},
                          {7, 0xAFBEFC3D6C6F9A8Eull},   {8, 0x3DA5C7AA269683E0ull},  {12, 0x8FE8AB1C1FD0666Eull},
                          {31, 0x4A74F3A1A39AD4A1ull},  {32, 0x8D57D6A4671CC43Dull}, {33, 0x62C9FD21ED857664ull},
                          {63, 0x5C320A0D2707057Full},  {64, 0x7BBABBC45729D17Eull}, {100, 0xEFA0AD2D3E70C151ull},
                          {1000, 0x99594F4828043D35ull}};
    for (const Case& c : cases) EXPECT_EQ(contentDigest(pattern(c.length)), c.digest) << c.length;
    const std::string abc = "abc";
    EXPECT_EQ(contentDigest({reinterpret_cast<const std::uint8_t*>(abc.data()), 3}), 0x44BC2CF5AD770999ull);
}

TEST(ContentObjectTest, StoresCompressedOnlyWhenShorter) {
    const Bytes noise = randomBytes(5000, 1);
    const Bytes run(5000, 0x5A);
    const EncodedContentObject raw = encodeContentObject(contentObjectKey(noise), noise);
    EXPECT_FALSE(raw.compressed);
    EXPECT_EQ(*raw.stored, noise);
    const EncodedContentObject packed = encodeContentObject(contentObjectKey(run), run);
    EXPECT_TRUE(packed.compressed);
    EXPECT_LT(packed.stored->size(), run.size());
    Bytes inflated;
    std::string error;
    ASSERT_TRUE(codec::inflate(*packed.stored, run.size(), inflated, error)) << error;
    EXPECT_EQ(inflated, run);
    const ContentObjectKey key = contentObjectKey(run);
    EXPECT_EQ(key.length, run.size());
    EXPECT_EQ(key.checksum, codec::crc32c(run));
    EXPECT_EQ(key.digest, contentDigest(run));
}

TEST(ContentObjectTest, MemoSharesEqualKeysAndReplacesConflictingOnes) {
    ContentObjectMemo memo;
    const Bytes run(4000, 1);
    const ContentObjectKey key = contentObjectKey(run);
    const auto first = encodeContentObject(key, run, &memo);
    const auto second = encodeContentObject(key, run, &memo);
    EXPECT_EQ(first.stored.get(), second.stored.get()) << "the memo hands back the same stored bytes";

    // Same digest, another length: not a hit; the new result replaces the entry.
    const Bytes other(3000, 2);
    ContentObjectKey clash = contentObjectKey(other);
    clash.digest = key.digest;
    const auto third = encodeContentObject(clash, other, &memo);
    EXPECT_NE(third.stored.get(), first.stored.get());
    EXPECT_EQ(memo.at(key.digest).key, clash);
}

TEST(ContentSegmentTest, PayloadWithoutSpansIsOneLiteralPart) {
    const Bytes payload = pattern(500);
    const auto split = segmentContent(payload, {}, {});
    EXPECT_TRUE(split.newObjects.empty());
    EXPECT_EQ(split.segment.size(), 24u + 9 + 500);
    EXPECT_EQ(split.segment[24], 1);  // literal
    EXPECT_EQ(readBack(split.segment, {}), payload);

    const auto empty = segmentContent({}, {}, {});
    EXPECT_EQ(empty.segment.size(), 24u);
    EXPECT_EQ(Bytes(empty.segment.begin(), empty.segment.begin() + 4), (Bytes{'O', 'S', 'E', 'G'}));
    EXPECT_EQ(validateContentSegment(empty.segment, 0, {}), 0u);
}

TEST(ContentSegmentTest, RepeatedRegionsBecomeOneObject) {
    Bytes payload = pattern(50);
    const Bytes block = randomBytes(100, 3);
    payload.insert(payload.end(), block.begin(), block.end());
    payload.insert(payload.end(), 10, 0xEE);
    payload.insert(payload.end(), block.begin(), block.end());
    const StorageSpan spans[] = {spanOf(payload, 50, 100), spanOf(payload, 160, 100)};
    const auto split = segmentContent(payload, spans, {});
    ASSERT_EQ(split.newObjects.size(), 1u);
    EXPECT_EQ(split.spanDigests, (std::vector<std::uint64_t>{contentDigest(block), contentDigest(block)}));
    // literal 50, object, literal 10, object
    EXPECT_EQ(split.segment.size(), 24u + (9 + 50) + 21 + (9 + 10) + 21);

    ContentObjectTable table;
    addObjects(table, split);
    EXPECT_EQ(readBack(split.segment, table), payload);

    // A second payload citing a known object makes no new one.
    const auto again = segmentContent(payload, spans, table);
    EXPECT_TRUE(again.newObjects.empty());
    EXPECT_EQ(again.segment, split.segment);
}

TEST(ContentSegmentTest, ShortSpansStayLiteralUnlessForced) {
    const Bytes payload = pattern(200);
    const StorageSpan shortSpan[] = {spanOf(payload, 20, 63)};
    const auto literal = segmentContent(payload, shortSpan, {});
    EXPECT_TRUE(literal.newObjects.empty());
    EXPECT_EQ(literal.spanDigests, (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(literal.segment.size(), 24u + 9 + 200) << "merged with the literal bytes around it";

    const StorageSpan forced[] = {spanOf(payload, 20, 63, true)};
    const auto object = segmentContent(payload, forced, {});
    ASSERT_EQ(object.newObjects.size(), 1u);
    EXPECT_EQ(object.newObjects[0].key.length, 63u);
    ContentObjectTable table;
    addObjects(table, object);
    EXPECT_EQ(readBack(object.segment, table), payload);

    const StorageSpan empty[] = {spanOf(payload, 30, 0, true), spanOf(payload, 200, 0)};
    const auto none = segmentContent(payload, empty, {});
    EXPECT_EQ(none.spanDigests, (std::vector<std::uint64_t>{0, 0}));
    EXPECT_EQ(none.segment.size(), 24u + 9 + 200);
}

TEST(ContentSegmentTest, RefusesInvalidSpansAndDigestConflicts) {
    const Bytes payload = pattern(300);
    const std::vector<std::vector<StorageSpan>> invalid = {
        {spanOf(payload, 100, 64), spanOf(payload, 50, 64)},  // out of order
        {spanOf(payload, 0, 100), spanOf(payload, 99, 64)},   // overlapping
        {{250, 64, 0, false}},                                // ends past the payload
        {{301, 0, 0, false}},                                 // starts past the payload
        {{10, ~std::uint64_t{0} - 5, 0, false}},              // length that wraps
    };
    for (const auto& spans : invalid) {
        try {
            segmentContent(payload, spans, {});
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Content storage span is invalid");
        }
    }

    ContentObjectTable table;
    const auto region = std::span<const std::uint8_t>(payload).subspan(0, 100);
    ContentObjectKey known{contentDigest(region), 100, codec::crc32c(region) ^ 1u};
    table[known.digest] = {known, std::make_shared<const Bytes>(region.begin(), region.end())};
    const StorageSpan spans[] = {spanOf(payload, 0, 100)};
    EXPECT_THROW(segmentContent(payload, spans, table), std::invalid_argument);

    // The same digest twice in one call with different checksums.
    StorageSpan twice[] = {spanOf(payload, 0, 100), spanOf(payload, 0, 0)};
    Bytes doubled(payload.begin(), payload.begin() + 100);
    doubled.insert(doubled.end(), payload.begin(), payload.begin() + 100);
    twice[1] = {100, 100, codec::crc32c(region) + 1, false};
    try {
        segmentContent(doubled, twice, {});
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Content object digest names different content");
    }
}

// A valid segment with one literal and one object part, and its table.
struct Sample {
    Bytes payload;
    Bytes segment;
    ContentObjectTable table;
};

Sample sample() {
    Sample s;
    s.payload = pattern(40);
    const Bytes block = randomBytes(80, 9);
    s.payload.insert(s.payload.end(), block.begin(), block.end());
    const StorageSpan spans[] = {spanOf(s.payload, 40, 80)};
    const auto split = segmentContent(s.payload, spans, {});
    s.segment = split.segment;
    addObjects(s.table, split);
    return s;
}

void putLe64(Bytes& b, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(ContentSegmentTest, ReaderRefusesMalformedSegments) {
    const Sample s = sample();
    ASSERT_EQ(readBack(s.segment, s.table), s.payload);
    EXPECT_EQ(validateContentSegment(s.segment, 120, s.table), 120u);
    // Layout: header 24, literal part at 24 (kind, length 40, bytes), object part at 73.
    const std::size_t objectPart = 24 + 9 + 40;

    struct Case {
        const char* why;
        Bytes segment;
        std::uint64_t limit = 1 << 20;
    };
    std::vector<Case> cases;
    auto mutated = [&](const char* why, auto change, std::uint64_t limit = 1 << 20) {
        Bytes b = s.segment;
        change(b);
        cases.push_back({why, b, limit});
    };
    mutated(
        "total above the limit", [](Bytes&) {}, 119);
    mutated(
        "object above the limit", [](Bytes&) {}, 79);
    mutated("bad tag", [](Bytes& b) { b[0] = 'X'; });
    mutated("bad version", [](Bytes& b) { b[4] = 2; });
    mutated("reserved field set", [](Bytes& b) { b[6] = 1; });
    mutated("second reserved field set", [](Bytes& b) { b[20] = 1; });
    mutated("parts do not add up", [](Bytes& b) { putLe64(b, 8, 121); });
    mutated("total smaller than the parts", [](Bytes& b) { putLe64(b, 8, 100); });
    mutated("part count too high", [](Bytes& b) { b[16] = 3; });
    mutated("part count above the size", [](Bytes& b) { b[19] = 0xFF; });
    mutated("part count too low", [](Bytes& b) { b[16] = 1; });
    mutated("unknown part kind", [&](Bytes& b) { b[objectPart] = 3; });
    mutated("empty literal", [](Bytes& b) { putLe64(b, 25, 0); });
    mutated("literal longer than the segment", [](Bytes& b) { putLe64(b, 25, 1ull << 40); });
    mutated("literal length that wraps", [](Bytes& b) { putLe64(b, 25, ~std::uint64_t{0}); });
    mutated("missing object", [&](Bytes& b) { b[objectPart + 1] ^= 1; });
    mutated("object with another length", [&](Bytes& b) { b[objectPart + 9] = 79; });
    mutated("object with another checksum", [&](Bytes& b) { b[objectPart + 17] ^= 1; });
    mutated("object of length zero", [&](Bytes& b) { putLe64(b, objectPart + 9, 0); });
    mutated("bytes after the last part", [](Bytes& b) { b.push_back(0); });
    mutated("cut inside the last part", [](Bytes& b) { b.pop_back(); });
    mutated("header only", [](Bytes& b) { b.resize(24); });
    mutated("shorter than a header", [](Bytes& b) { b.resize(23); });
    mutated("nothing", [](Bytes& b) { b.clear(); });
    for (const Case& c : cases) expectRefused(c.segment, s.table, c.limit, c.why);

    expectRefused(s.segment, {}, 1 << 20, "object absent from the table");
    ContentObjectTable wrongBytes = s.table;
    for (auto& [digest, entry] : wrongBytes) entry.bytes = std::make_shared<const Bytes>(10, 0);
    expectRefused(s.segment, wrongBytes, 1 << 20, "table bytes disagree with the key's length");
}

TEST(ContentSegmentTest, EveryTruncationIsRefused) {
    const Sample s = sample();
    for (std::size_t cut = 0; cut < s.segment.size(); ++cut) {
        const Bytes prefix(s.segment.begin(), s.segment.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(validateContentSegment(prefix, 1 << 20, s.table).has_value()) << cut;
    }
}

}  // namespace
}  // namespace morvi::document::persistence
