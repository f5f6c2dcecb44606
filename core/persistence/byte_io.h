#pragma once

// Little-endian appenders and a bounds-checked reader for every binary
// format of the program (the persistence records and the B-rep encoding).
// Every read of the reader checks the bytes left before touching them; each
// codec turns a failed read into its own error.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morvi::document::persistence {

// The little-endian value of the `size` bytes (at most 8) at `at`; the caller
// checked that they lie inside `bytes`.
inline std::uint64_t loadLe(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) noexcept {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

inline std::uint32_t loadLe32(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
    return static_cast<std::uint32_t>(loadLe(bytes, at, 4));
}

inline std::uint64_t loadLe64(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
    return loadLe(bytes, at, 8);
}

inline void appendLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void appendLe64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - position_; }
    std::size_t position() const { return position_; }

    bool u8(std::uint8_t& v) { return readLe(v, 1); }
    bool le16(std::uint16_t& v) { return readLe(v, 2); }
    bool le32(std::uint32_t& v) { return readLe(v, 4); }
    bool le64(std::uint64_t& v) { return readLe(v, 8); }

    // The caller checked remaining().
    std::span<const std::uint8_t> take(std::size_t n) {
        const auto out = bytes_.subspan(position_, n);
        position_ += n;
        return out;
    }

private:
    template <typename T>
    bool readLe(T& v, std::size_t size) {
        if (remaining() < size) return false;
        v = static_cast<T>(loadLe(bytes_, position_, size));
        position_ += size;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace morvi::document::persistence
