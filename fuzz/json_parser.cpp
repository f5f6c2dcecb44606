// Parses arbitrary bytes; whatever parses must write back to text that
// parses to the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json/parser.h"
#include "core/json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvi::ai::json;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParseResult result = parse(text);
    if (result.value.has_value() != result.error.empty()) __builtin_trap();
    if (!result.value) {
        if (result.error.find(" at byte ") == std::string::npos) __builtin_trap();
        return 0;
    }
    const std::string written = serialize(*result.value, 17);
    const ParseResult again = parse(written);
    if (!again.value || !(*again.value == *result.value)) __builtin_trap();
    if (serialize(*again.value, 17) != written) __builtin_trap();
    return 0;
}
