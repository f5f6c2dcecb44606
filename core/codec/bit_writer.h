#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvi::codec {

// Packs bit fields least significant bit first, as DEFLATE stores them.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& output) : output_(output) {}

    // Appends the low `count` bits of `value` (count at most 32).
    void writeBits(std::uint32_t value, unsigned count) {
        buffer_ |= static_cast<std::uint64_t>(value) << pending_;
        pending_ += count;
        if (pending_ >= 32) drainWords();
    }

    // Pads the partial byte with zero bits and appends everything pending.
    void flush();

    // Drops to the next byte boundary (zero padding), as stored blocks need.
    void alignToByte();

    std::vector<std::uint8_t>& output() { return output_; }

private:
    void drainWords() {
        while (pending_ >= 8) {
            output_.push_back(static_cast<std::uint8_t>(buffer_));
            buffer_ >>= 8;
            pending_ -= 8;
        }
    }

    std::vector<std::uint8_t>& output_;
    std::uint64_t buffer_ = 0;
    unsigned pending_ = 0;
};

}  // namespace morvi::codec
