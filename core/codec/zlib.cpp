#include "core/codec/deflate.h"

namespace morvi::codec {

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
    constexpr std::uint32_t kModulus = 65521;
    // 5552 is the largest run whose sums cannot overflow 32 bits before reduction.
    constexpr std::size_t kRun = 5552;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const std::size_t run = n < kRun ? n : kRun;
        for (std::size_t i = 0; i < run; ++i) {
            a += p[i];
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
        p += run;
        n -= run;
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> zlibCompress(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> raw = deflate(bytes);
    std::vector<std::uint8_t> out;
    out.reserve(raw.size() + 6);
    out.push_back(0x78);
    out.push_back(0x9C);
    out.insert(out.end(), raw.begin(), raw.end());
    const std::uint32_t check = adler32(bytes);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(check >> shift));
    return out;
}

}  // namespace morvi::codec
