#include "core/codec/deflate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

#include "core/codec/bit_writer.h"

namespace morvi::codec {
namespace {

constexpr std::size_t kWindow = 32768;
constexpr unsigned kHashBits = 15;
constexpr std::size_t kHashSize = std::size_t{1} << kHashBits;
constexpr unsigned kMaxChain = 32;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kGoodEnough = 128;
constexpr std::size_t kLazyBelow = 32;
constexpr std::size_t kBlockTokens = 32768;

inline std::uint32_t hashAt(const std::uint8_t* p) {
    const std::uint32_t v = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    return (v * 0x9E3779B1u) >> (32 - kHashBits);
}

// Length of the common prefix of a and b, at most `limit`.
inline std::size_t commonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    while (n + 8 <= limit) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        const std::uint64_t diff = x ^ y;
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return n + static_cast<std::size_t>(__builtin_ctzll(diff) >> 3);
            } else {
                return n + static_cast<std::size_t>(__builtin_clzll(diff) >> 3);
            }
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

struct Match {
    std::size_t length = 0;
    std::size_t distance = 0;
};

// Positions are stored plus one so that zero means "none"; Pos is wide enough
// for every position of the input.
template <typename Pos>
class Matcher {
public:
    Matcher(const std::uint8_t* data, std::size_t size)
        : data_(data), size_(size), head_(kHashSize, 0), chain_(new Pos[kWindow]) {}

    void insert(std::size_t p) {
        if (size_ - p < 3) return;
        const std::uint32_t h = hashAt(data_ + p);
        chain_[p % kWindow] = head_[h];
        head_[h] = static_cast<Pos>(p + 1);
    }

    Match longestAt(std::size_t p) const {
        Match best;
        const std::size_t remaining = size_ - p;
        if (remaining < 3) return best;
        const std::size_t maxLength = std::min(kMaxMatch, remaining);
        const std::size_t goodEnough = std::min(kGoodEnough, remaining);
        const std::uint8_t* current = data_ + p;
        std::size_t stored = head_[hashAt(current)];
        for (unsigned tried = 0; stored != 0 && tried < kMaxChain; ++tried) {
            const std::size_t candidate = stored - 1;
            if (candidate >= p || p - candidate > kWindow) break;
            const std::uint8_t* earlier = data_ + candidate;
            if (earlier[best.length] == current[best.length]) {
                const std::size_t length = commonPrefix(earlier, current, maxLength);
                if (length > best.length) {
                    best.length = length;
                    best.distance = p - candidate;
                    if (length >= goodEnough) break;
                }
            }
            const std::size_t next = chain_[candidate % kWindow];
            if (next == 0 || next - 1 >= candidate) break;
            stored = next;
        }
        if (best.length < 3) best = Match{};
        return best;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::vector<Pos> head_;
    // Not cleared: an entry is only read for a position that was inserted,
    // and inserting writes it.
    std::unique_ptr<Pos[]> chain_;
};

template <typename Pos>
void compress(std::span<const std::uint8_t> bytes, BitWriter& writer) {
    const std::uint8_t* data = bytes.data();
    const std::size_t n = bytes.size();
    Matcher<Pos> matcher(data, n);
    std::vector<Token> tokens;
    tokens.reserve(kBlockTokens + 8);
    std::size_t blockStart = 0;
    std::size_t p = 0;
    while (p < n) {
        Match match = matcher.longestAt(p);
        matcher.insert(p);
        if (match.length == 0) {
            tokens.push_back({data[p], 0});
            ++p;
        } else {
            while (match.length < kLazyBelow && n - (p + 1) >= 3) {
                const Match ahead = matcher.longestAt(p + 1);
                if (ahead.length < 3 || ahead.length <= match.length) break;
                tokens.push_back({data[p], 0});
                ++p;
                matcher.insert(p);
                match = ahead;
            }
            tokens.push_back({static_cast<std::uint16_t>(match.length), static_cast<std::uint16_t>(match.distance)});
            for (std::size_t q = p + 1; q < p + match.length; ++q) matcher.insert(q);
            p += match.length;
        }
        if (p < n && tokens.size() >= kBlockTokens) {
            writeDeflateBlock(writer, tokens, bytes.subspan(blockStart, p - blockStart), false);
            tokens.clear();
            blockStart = p;
        }
    }
    writeDeflateBlock(writer, tokens, bytes.subspan(blockStart, n - blockStart), true);
    writer.flush();
}

}  // namespace

std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() / 3 + 64);
    BitWriter writer(out);
    if (bytes.size() < std::numeric_limits<std::uint32_t>::max()) {
        compress<std::uint32_t>(bytes, writer);
    } else {
        compress<std::uint64_t>(bytes, writer);
    }
    return out;
}

}  // namespace morvi::codec
