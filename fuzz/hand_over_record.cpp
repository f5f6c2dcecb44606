// Hand-over records arrive from another process: whatever bytes it sends, the
// receiver must answer with a checked path or nothing, never crash.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/command_line/model_hand_over.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t tag = 0x4D564F50;
    if (size >= 1 && (data[0] & 1) != 0 && size >= 9) {
        std::memcpy(&tag, data + 1, sizeof tag);
        data += 9;
        size -= 9;
    }
    const auto path = morvi::application::acceptHandedOverModelPath(tag, size == 0 ? nullptr : data, size);
    if (path && path->empty()) __builtin_trap();
    return 0;
}
