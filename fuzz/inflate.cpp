// Inflates arbitrary bytes as a raw DEFLATE stream under a limit; whatever
// decodes must survive a deflate/inflate round trip. The input is taken as
// compressed data only: compressing every input as plain data cost more than
// all the rest (the compressor clears its tables on each call), and the
// decoded outputs, stored blocks above all, feed the compressor arbitrary
// bytes anyway. The round trip takes a bounded prefix, so that a large output
// does not slow the run down either.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/codec/deflate.h"

namespace {

constexpr std::size_t kRoundTripBytes = 16384;

void roundTrip(std::span<const std::uint8_t> bytes) {
    bytes = bytes.first(std::min(bytes.size(), kRoundTripBytes));
    const std::vector<std::uint8_t> stream = morvi::codec::deflate(bytes);
    std::vector<std::uint8_t> back;
    std::string error;
    if (!morvi::codec::inflate(stream, bytes.size(), back, error)) __builtin_trap();
    if (back.size() != bytes.size() || !std::equal(back.begin(), back.end(), bytes.begin())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLimit = 1 << 20;
    const std::span<const std::uint8_t> input(data, size);
    std::vector<std::uint8_t> output;
    std::string error;
    const bool ok = morvi::codec::inflate(input, kLimit, output, error);
    if (output.size() > kLimit) __builtin_trap();
    if (ok != error.empty()) __builtin_trap();
    if (ok) roundTrip(output);
    return 0;
}
