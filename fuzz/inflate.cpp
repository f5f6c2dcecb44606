// Inflates arbitrary bytes under a limit, and compresses them too: every
// decoded output and every input must survive a deflate/inflate round trip.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/codec/deflate.h"

namespace {

void roundTrip(std::span<const std::uint8_t> bytes) {
    const std::vector<std::uint8_t> stream = morvi::codec::deflate(bytes);
    std::vector<std::uint8_t> back;
    std::string error;
    if (!morvi::codec::inflate(stream, bytes.size(), back, error)) __builtin_trap();
    if (back.size() != bytes.size() || !std::equal(back.begin(), back.end(), bytes.begin())) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLimit = 1 << 20;
    const std::span<const std::uint8_t> input(data, size);
    std::vector<std::uint8_t> output;
    std::string error;
    const bool ok = morvi::codec::inflate(input, kLimit, output, error);
    if (output.size() > kLimit) __builtin_trap();
    if (ok != error.empty()) __builtin_trap();
    if (ok) roundTrip(output);
    roundTrip(input);
    return 0;
}
