#include <algorithm>
#include <array>

#include "core/codec/bit_writer.h"
#include "core/codec/deflate.h"
#include "core/codec/deflate_tables.h"
#include "core/codec/huffman.h"

namespace morvi::codec {
namespace {

using namespace deflate_tables;

constexpr std::size_t kStoredPiece = 65535;

struct FixedCodes {
    std::array<std::uint8_t, 288> literalLengths{};
    std::array<std::uint16_t, 288> literalCodes{};
    std::array<std::uint8_t, 32> distanceLengths{};
    std::array<std::uint16_t, 32> distanceCodes{};
};

const FixedCodes& fixedCodes() {
    static const FixedCodes codes = [] {
        FixedCodes c;
        for (unsigned s = 0; s < 288; ++s) {
            c.literalLengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        }
        c.distanceLengths.fill(5);
        const auto lit = canonicalReversedCodes(c.literalLengths);
        const auto dist = canonicalReversedCodes(c.distanceLengths);
        std::copy(lit.begin(), lit.end(), c.literalCodes.begin());
        std::copy(dist.begin(), dist.end(), c.distanceCodes.begin());
        return c;
    }();
    return codes;
}

// Distance code of distances 1..32768 through two small tables (the same
// answer as the search over the bases, without the search).
struct DistanceCodeTable {
    std::array<std::uint8_t, 512> codes{};
    DistanceCodeTable() {
        for (unsigned d = 1; d <= 256; ++d) codes[d - 1] = static_cast<std::uint8_t>(distanceCode(d));
        for (unsigned i = 2; i < 256; ++i) {
            codes[256 + i] = static_cast<std::uint8_t>(distanceCode((i << 7) + 1));
        }
    }
    unsigned operator()(unsigned distance) const {
        const unsigned d = distance - 1;
        return d < 256 ? codes[d] : codes[256 + (d >> 7)];
    }
};

const DistanceCodeTable& distanceCodes() {
    static const DistanceCodeTable table;
    return table;
}

void ensureTwoUsed(std::span<std::uint32_t> counts) {
    auto used = std::count_if(counts.begin(), counts.end(), [](std::uint32_t c) { return c != 0; });
    for (std::size_t s = 0; used < 2 && s < counts.size(); ++s) {
        if (counts[s] == 0) {
            counts[s] = 1;
            ++used;
        }
    }
}

struct CodeLengthSymbol {
    std::uint8_t symbol;
    std::uint8_t extra;
};

// Run-length codes the concatenated code lengths with symbols 16, 17 and 18.
std::vector<CodeLengthSymbol> runLengthCode(const std::vector<std::uint8_t>& lengths) {
    std::vector<CodeLengthSymbol> out;
    std::size_t i = 0;
    while (i < lengths.size()) {
        const std::uint8_t v = lengths[i];
        std::size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == v) ++run;
        i += run;
        if (v != 0) {
            out.push_back({v, 0});
            std::size_t remaining = run - 1;
            while (remaining > 2) {
                const std::size_t copies = std::min<std::size_t>(remaining, 6);
                out.push_back({16, static_cast<std::uint8_t>(copies - 3)});
                remaining -= copies;
            }
            while (remaining-- > 0) out.push_back({v, 0});
        } else {
            std::size_t remaining = run;
            while (remaining > 10) {
                const std::size_t zeros = std::min<std::size_t>(remaining, 138);
                out.push_back({18, static_cast<std::uint8_t>(zeros - 11)});
                remaining -= zeros;
            }
            if (remaining > 2) {
                out.push_back({17, static_cast<std::uint8_t>(remaining - 3)});
                remaining = 0;
            }
            while (remaining-- > 0) out.push_back({0, 0});
        }
    }
    return out;
}

template <typename LitLen, typename Dist>
std::uint64_t dataCost(std::span<const Token> tokens, const LitLen& litLengths, const Dist& distLengths) {
    const auto& dcode = distanceCodes();
    std::uint64_t bits = litLengths[kEndOfBlock];
    for (const Token& t : tokens) {
        if (t.distance == 0) {
            bits += litLengths[t.value];
            continue;
        }
        const unsigned lc = kLengthCodeIndex[t.value];
        const unsigned dc = dcode(t.distance);
        bits += litLengths[257 + lc] + kLengthExtra[lc] + distLengths[dc] + kDistanceExtra[dc];
    }
    return bits;
}

template <typename LitCodes, typename LitLen, typename DistCodes, typename DistLen>
void writeTokens(BitWriter& writer, std::span<const Token> tokens, const LitCodes& litCodes, const LitLen& litLengths,
                 const DistCodes& distCodes, const DistLen& distLengths) {
    const auto& dcode = distanceCodes();
    for (const Token& t : tokens) {
        if (t.distance == 0) {
            writer.writeBits(litCodes[t.value], litLengths[t.value]);
            continue;
        }
        const unsigned lc = kLengthCodeIndex[t.value];
        writer.writeBits(litCodes[257 + lc], litLengths[257 + lc]);
        writer.writeBits(t.value - kLengthBase[lc], kLengthExtra[lc]);
        const unsigned dc = dcode(t.distance);
        writer.writeBits(distCodes[dc], distLengths[dc]);
        writer.writeBits(t.distance - kDistanceBase[dc], kDistanceExtra[dc]);
    }
    writer.writeBits(litCodes[kEndOfBlock], litLengths[kEndOfBlock]);
}

void writeStored(BitWriter& writer, std::span<const std::uint8_t> raw, bool final) {
    std::size_t offset = 0;
    do {
        const std::size_t piece = std::min(kStoredPiece, raw.size() - offset);
        const bool last = offset + piece == raw.size();
        writer.writeBits(final && last ? 1u : 0u, 1);
        writer.writeBits(0, 2);
        writer.alignToByte();
        writer.writeBits(static_cast<std::uint32_t>(piece), 16);
        writer.writeBits(static_cast<std::uint32_t>(piece) ^ 0xFFFFu, 16);
        auto& out = writer.output();
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                   raw.begin() + static_cast<std::ptrdiff_t>(offset + piece));
        offset += piece;
    } while (offset < raw.size());
}

}  // namespace

void writeDeflateBlock(BitWriter& writer, std::span<const Token> tokens, std::span<const std::uint8_t> covered,
                       bool final) {
    std::array<std::uint32_t, kLiteralLengthSymbols> litCounts{};
    std::array<std::uint32_t, kDistanceSymbols> distCounts{};
    const auto& dcode = distanceCodes();
    for (const Token& t : tokens) {
        if (t.distance == 0) {
            ++litCounts[t.value];
        } else {
            ++litCounts[257 + kLengthCodeIndex[t.value]];
            ++distCounts[dcode(t.distance)];
        }
    }
    litCounts[kEndOfBlock] = 1;
    ensureTwoUsed(litCounts);
    ensureTwoUsed(distCounts);

    const auto litLengths = huffmanCodeLengths(litCounts, 15);
    const auto distLengths = huffmanCodeLengths(distCounts, 15);

    std::size_t hlit = kLiteralLengthSymbols;
    while (hlit > 257 && litLengths[hlit - 1] == 0) --hlit;
    std::size_t hdist = kDistanceSymbols;
    while (hdist > 1 && distLengths[hdist - 1] == 0) --hdist;

    std::vector<std::uint8_t> sequence(litLengths.begin(), litLengths.begin() + static_cast<std::ptrdiff_t>(hlit));
    sequence.insert(sequence.end(), distLengths.begin(), distLengths.begin() + static_cast<std::ptrdiff_t>(hdist));
    const auto clSymbols = runLengthCode(sequence);

    std::array<std::uint32_t, 19> clCounts{};
    for (const auto& s : clSymbols) ++clCounts[s.symbol];
    ensureTwoUsed(clCounts);
    const auto clLengths = huffmanCodeLengths(clCounts, 7);
    std::size_t hclen = 19;
    while (hclen > 4 && clLengths[kCodeLengthOrder[hclen - 1]] == 0) --hclen;

    static constexpr std::array<unsigned, 19> kClExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    std::uint64_t dynamicCost = 17 + 3 * static_cast<std::uint64_t>(hclen);
    for (const auto& s : clSymbols) dynamicCost += clLengths[s.symbol] + kClExtraBits[s.symbol];
    dynamicCost += dataCost(tokens, litLengths, distLengths);

    const FixedCodes& fixed = fixedCodes();
    const std::uint64_t fixedCost = 3 + dataCost(tokens, fixed.literalLengths, fixed.distanceLengths);
    const std::uint64_t pieces = std::max<std::uint64_t>(1, (covered.size() + kStoredPiece - 1) / kStoredPiece);
    const std::uint64_t storedCost = 42 * pieces + 8 * static_cast<std::uint64_t>(covered.size());

    if (storedCost < fixedCost && storedCost < dynamicCost) {
        writeStored(writer, covered, final);
        return;
    }
    if (dynamicCost < fixedCost) {
        writer.writeBits(final ? 1u : 0u, 1);
        writer.writeBits(2, 2);
        writer.writeBits(static_cast<std::uint32_t>(hlit - 257), 5);
        writer.writeBits(static_cast<std::uint32_t>(hdist - 1), 5);
        writer.writeBits(static_cast<std::uint32_t>(hclen - 4), 4);
        for (std::size_t i = 0; i < hclen; ++i) writer.writeBits(clLengths[kCodeLengthOrder[i]], 3);
        const auto clCodes = canonicalReversedCodes(clLengths);
        for (const auto& s : clSymbols) {
            writer.writeBits(clCodes[s.symbol], clLengths[s.symbol]);
            writer.writeBits(s.extra, kClExtraBits[s.symbol]);
        }
        const auto litCodes = canonicalReversedCodes(litLengths);
        const auto distCodes = canonicalReversedCodes(distLengths);
        writeTokens(writer, tokens, litCodes, litLengths, distCodes, distLengths);
        return;
    }
    writer.writeBits(final ? 1u : 0u, 1);
    writer.writeBits(1, 2);
    writeTokens(writer, tokens, fixed.literalCodes, fixed.literalLengths, fixed.distanceCodes, fixed.distanceLengths);
}

}  // namespace morvi::codec
