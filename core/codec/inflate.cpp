#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "core/codec/deflate.h"
#include "core/codec/deflate_tables.h"

namespace morvi::codec {
namespace {

using namespace deflate_tables;

constexpr unsigned kTableBits = 15;
constexpr std::size_t kTableSize = std::size_t{1} << kTableBits;

// Entry: code length in the low 4 bits, symbol above; 0 = no code starts here.
using DecodeTable = std::array<std::uint16_t, kTableSize>;

// Fills the table for the lengths; false when a length is above 15 or the set
// is over-subscribed. An incomplete set is accepted (its holes stay 0).
bool buildDecodeTable(const std::uint8_t* lengths, std::size_t count, DecodeTable& table) {
    std::array<std::uint32_t, 16> lengthCount{};
    for (std::size_t s = 0; s < count; ++s) {
        if (lengths[s] > 15) return false;
        ++lengthCount[lengths[s]];
    }
    lengthCount[0] = 0;
    std::int64_t space = 1;
    for (unsigned bits = 1; bits <= 15; ++bits) {
        space = space * 2 - lengthCount[bits];
        if (space < 0) return false;
    }
    std::array<std::uint32_t, 16> nextCode{};
    std::uint32_t code = 0;
    for (unsigned bits = 1; bits <= 15; ++bits) {
        code = (code + lengthCount[bits - 1]) << 1;
        nextCode[bits] = code;
    }
    table.fill(0);
    for (std::size_t s = 0; s < count; ++s) {
        const unsigned len = lengths[s];
        if (len == 0) continue;
        std::uint32_t value = nextCode[len]++;
        std::uint32_t reversed = 0;
        for (unsigned i = 0; i < len; ++i) {
            reversed = (reversed << 1) | (value & 1u);
            value >>= 1;
        }
        const auto entry = static_cast<std::uint16_t>((s << 4) | len);
        for (std::size_t index = reversed; index < kTableSize; index += std::size_t{1} << len) {
            table[index] = entry;
        }
    }
    return true;
}

struct FixedTables {
    DecodeTable literal;
    DecodeTable distance;
};

const FixedTables& fixedTables() {
    static const FixedTables* tables = [] {
        auto* t = new FixedTables;
        std::array<std::uint8_t, 288> lit{};
        for (unsigned s = 0; s < 288; ++s) lit[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        std::array<std::uint8_t, 32> dist{};
        dist.fill(5);
        buildDecodeTable(lit.data(), lit.size(), t->literal);
        buildDecodeTable(dist.data(), dist.size(), t->distance);
        return t;
    }();
    return *tables;
}

// Bit reader over the input: a 64-bit buffer and the count of valid bits.
// Bits above the valid ones are either zero or copies of the next input bytes
// in their final places, so a lookup may read them; `available` says how many
// are real, so every read is checked against the true end.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> input) : p_(input.data()), end_(input.data() + input.size()) {}

    void refill() {
        if (end_ - p_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p_, 8);
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
            buffer_ |= word << count_;
            const unsigned taken = (63 - count_) >> 3;
            p_ += taken;
            count_ += taken * 8;
            return;
        }
        while (count_ <= 56 && p_ < end_) {
            buffer_ |= static_cast<std::uint64_t>(*p_++) << count_;
            count_ += 8;
        }
    }

    unsigned available() const { return count_; }
    std::uint64_t peek() const { return buffer_; }

    void drop(unsigned bits) {
        buffer_ >>= bits;
        count_ -= bits;
    }

    // Reads `bits` (at most 32); false when the input has fewer left.
    bool read(unsigned bits, std::uint32_t& value) {
        if (count_ < bits) refill();
        if (count_ < bits) return false;
        value = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << bits) - 1));
        drop(bits);
        return true;
    }

    void alignToByte() { drop(count_ & 7u); }

    // Whole bytes still unread: the ones in the buffer and the ones after it.
    std::size_t bytesLeft() const { return count_ / 8 + static_cast<std::size_t>(end_ - p_); }

    // Takes `n` bytes that start on a byte boundary.
    bool copyBytes(std::size_t n, std::uint8_t* out) {
        while (n > 0 && count_ >= 8) {
            *out++ = static_cast<std::uint8_t>(buffer_);
            drop(8);
            --n;
        }
        if (n == 0) return true;
        // The buffer is empty now, but the word-wise refill may have left
        // copies of the bytes after p_ above its valid bits; they stop being
        // the next bytes once p_ skips ahead, so they must go.
        buffer_ = 0;
        if (static_cast<std::size_t>(end_ - p_) < n) return false;
        std::memcpy(out, p_, n);
        p_ += n;
        return true;
    }

    bool atEnd() const { return count_ < 8 && p_ == end_; }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

// Output with its own fill position so the hot loop never calls push_back;
// the vector is trimmed to the decoded size on every exit. Its allocated
// length runs ahead of the decoded size, by up to kSlack bytes past the limit,
// so that matches may be copied in whole words.
class Output {
public:
    static constexpr std::size_t kSlack = 16;

    Output(std::vector<std::uint8_t>& out, std::size_t limit, std::size_t initial) : out_(out), limit_(limit) {
        out_.clear();
        out_.resize(std::min(initial, limit) + kSlack);
    }
    ~Output() { out_.resize(size); }

    std::size_t room() const { return limit_ - size; }

    // Makes `more` bytes (and the slack) writable after the decoded ones; the
    // caller checked that `more` is within room().
    std::uint8_t* reserve(std::size_t more) {
        if (out_.size() - size < more + kSlack) {
            std::size_t grown = std::max(out_.size() * 2, size + more + kSlack);
            grown = std::min(std::max(grown, std::size_t{4096}), limit_ + kSlack);
            out_.resize(std::max(grown, size + more + kSlack));
        }
        return out_.data() + size;
    }
    // Writable bytes already allocated after the decoded ones, slack excluded.
    std::size_t allocatedAhead() const { return out_.size() - size - kSlack; }
    std::uint8_t* data() { return out_.data(); }

    std::size_t size = 0;

private:
    std::vector<std::uint8_t>& out_;
    std::size_t limit_;
};

class Inflater {
public:
    Inflater(std::span<const std::uint8_t> input, std::size_t limit, std::vector<std::uint8_t>& out)
        : bits_(input), out_(out, limit, input.size() > (limit - 64) / 4 ? limit : 4 * input.size() + 64) {}

    const char* run();

private:
    const char* storedBlock();
    const char* dynamicTables();
    const char* decodeBlock(const DecodeTable& literal, const DecodeTable& distance);

    BitReader bits_;
    Output out_;
    // 192 KiB together: kept off the stack.
    struct DynamicTables {
        DecodeTable literal;
        DecodeTable distance;
        DecodeTable codeLength;
    };
    std::unique_ptr<DynamicTables> tables_;
};

const char* Inflater::run() {
    for (;;) {
        std::uint32_t header = 0;
        if (!bits_.read(3, header)) return "DEFLATE stream is truncated";
        const bool final = header & 1u;
        const unsigned type = header >> 1;
        const char* failure = nullptr;
        if (type == 0) {
            failure = storedBlock();
        } else if (type == 1) {
            const FixedTables& fixed = fixedTables();
            failure = decodeBlock(fixed.literal, fixed.distance);
        } else if (type == 2) {
            // Left uninitialised: every table is filled in full before use.
            if (!tables_) tables_.reset(new DynamicTables);
            failure = dynamicTables();
            if (!failure) failure = decodeBlock(tables_->literal, tables_->distance);
        } else {
            return "DEFLATE block type is invalid";
        }
        if (failure) return failure;
        if (final) break;
    }
    bits_.refill();
    if (!bits_.atEnd()) return "DEFLATE stream has trailing bytes";
    return nullptr;
}

const char* Inflater::storedBlock() {
    bits_.alignToByte();
    std::uint32_t len = 0;
    std::uint32_t nlen = 0;
    if (!bits_.read(16, len) || !bits_.read(16, nlen)) return "DEFLATE stored block is truncated";
    if ((len ^ 0xFFFFu) != nlen) return "DEFLATE stored block length is corrupt";
    if (len > out_.room()) return "DEFLATE output exceeds its limit";
    if (bits_.bytesLeft() < len) return "DEFLATE stored block is truncated";
    std::uint8_t* dst = out_.reserve(len);
    bits_.copyBytes(len, dst);
    out_.size += len;
    return nullptr;
}

const char* Inflater::dynamicTables() {
    std::uint32_t hlit = 0;
    std::uint32_t hdist = 0;
    std::uint32_t hclen = 0;
    if (!bits_.read(5, hlit) || !bits_.read(5, hdist) || !bits_.read(4, hclen)) {
        return "DEFLATE block header is truncated";
    }
    if (hlit > 29 || hdist > 29) return "DEFLATE block declares too many codes";
    std::array<std::uint8_t, 19> clLengths{};
    for (std::uint32_t i = 0; i < hclen + 4; ++i) {
        std::uint32_t len = 0;
        if (!bits_.read(3, len)) return "DEFLATE block header is truncated";
        clLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(len);
    }
    if (!buildDecodeTable(clLengths.data(), clLengths.size(), tables_->codeLength)) {
        return "DEFLATE code-length code is invalid";
    }
    const std::size_t total = hlit + 257 + hdist + 1;
    std::array<std::uint8_t, 286 + 30> lengths{};
    std::size_t filled = 0;
    while (filled < total) {
        bits_.refill();
        const std::uint16_t entry = tables_->codeLength[bits_.peek() & (kTableSize - 1)];
        const unsigned len = entry & 15u;
        if (len == 0 || len > bits_.available()) return "DEFLATE code lengths are invalid";
        bits_.drop(len);
        const unsigned symbol = entry >> 4;
        if (symbol < 16) {
            lengths[filled++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint32_t extra = 0;
        std::size_t repeat = 0;
        std::uint8_t value = 0;
        if (symbol == 16) {
            if (filled == 0 || !bits_.read(2, extra)) return "DEFLATE code lengths are invalid";
            value = lengths[filled - 1];
            repeat = 3 + extra;
        } else if (symbol == 17) {
            if (!bits_.read(3, extra)) return "DEFLATE code lengths are truncated";
            repeat = 3 + extra;
        } else {
            if (!bits_.read(7, extra)) return "DEFLATE code lengths are truncated";
            repeat = 11 + extra;
        }
        if (repeat > total - filled) return "DEFLATE code lengths overrun the codes";
        std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(filled), repeat, value);
        filled += repeat;
    }
    if (lengths[kEndOfBlock] == 0) return "DEFLATE block has no end code";
    if (!buildDecodeTable(lengths.data(), hlit + 257, tables_->literal) ||
        !buildDecodeTable(lengths.data() + hlit + 257, hdist + 1, tables_->distance)) {
        return "DEFLATE block codes are invalid";
    }
    return nullptr;
}

// Copies a match of `length` bytes from `distance` back; the source may
// overlap the bytes being produced. Writes up to Output::kSlack bytes past the
// end, which the caller has allocated.
inline void copyMatch(std::uint8_t* dst, std::size_t distance, std::size_t length) {
    const std::uint8_t* src = dst - distance;
    if (distance >= 8) {
        // Each eight-byte step reads only bytes written before it.
        for (std::size_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
        return;
    }
    if (distance == 1) {
        std::memset(dst, *src, length);
        return;
    }
    for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
}

const char* Inflater::decodeBlock(const DecodeTable& literal, const DecodeTable& distance) {
    // The loop works on local copies of the bit reader and the output
    // position: stores through the output's byte pointer could alias the
    // members, which would keep the compiler from holding them in registers.
    BitReader bits = bits_;
    std::size_t size = out_.size;
    std::uint8_t* base = out_.data();
    std::size_t allocated = out_.allocatedAhead() + size;  // writable, slack excluded
    const std::size_t limit = out_.room() + size;
    const auto finish = [&](const char* failure) {
        bits_ = bits;
        out_.size = size;
        return failure;
    };
    const auto makeRoom = [&](std::size_t more) {
        out_.size = size;
        base = out_.reserve(more) - size;
        allocated = out_.allocatedAhead() + size;
    };
    for (;;) {
        // One refill covers a whole symbol: at most 15 + 5 + 15 + 13 = 48 bits,
        // and a refill leaves at least 56 unless the input is about to end.
        if (bits.available() < 48) bits.refill();
        const std::uint16_t entry = literal[bits.peek() & (kTableSize - 1)];
        const unsigned len = entry & 15u;
        if (len == 0 || len > bits.available()) return finish("DEFLATE data is corrupt or truncated");
        bits.drop(len);
        const unsigned symbol = entry >> 4;
        if (symbol < 256) {
            if (size == limit) return finish("DEFLATE output exceeds its limit");
            if (size == allocated) makeRoom(1);
            base[size++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        if (symbol == kEndOfBlock) return finish(nullptr);
        if (symbol > 285) return finish("DEFLATE length code is invalid");
        const unsigned lc = symbol - 257;
        const unsigned lengthExtra = kLengthExtra[lc];
        if (bits.available() < lengthExtra) return finish("DEFLATE data is truncated");
        const std::size_t length = kLengthBase[lc] + static_cast<std::size_t>(bits.peek() & ((1u << lengthExtra) - 1));
        bits.drop(lengthExtra);

        const std::uint16_t dEntry = distance[bits.peek() & (kTableSize - 1)];
        const unsigned dLen = dEntry & 15u;
        if (dLen == 0 || dLen > bits.available()) return finish("DEFLATE distance code is invalid");
        const unsigned dc = dEntry >> 4;
        if (dc > 29) return finish("DEFLATE distance code is invalid");
        bits.drop(dLen);
        const unsigned distanceExtra = kDistanceExtra[dc];
        if (bits.available() < distanceExtra) return finish("DEFLATE data is truncated");
        const std::size_t dist =
            kDistanceBase[dc] + static_cast<std::size_t>(bits.peek() & ((1u << distanceExtra) - 1));
        bits.drop(distanceExtra);

        if (dist > size) return finish("DEFLATE distance precedes the output");
        if (length > limit - size) return finish("DEFLATE output exceeds its limit");
        if (length > allocated - size) makeRoom(length);
        copyMatch(base + size, dist, length);
        size += length;
    }
}

}  // namespace

bool inflate(std::span<const std::uint8_t> input, std::size_t outputLimit, std::vector<std::uint8_t>& output,
             std::string& error) {
    const char* failure = nullptr;
    {
        Inflater inflater(input, outputLimit, output);
        failure = inflater.run();
    }
    if (failure) {
        error = failure;
        return false;
    }
    return true;
}

}  // namespace morvi::codec
