#include "application/exchange/step_content_identity.h"

#include <charconv>

namespace morvi::application {

std::uint64_t fnv1a64(std::string_view bytes) noexcept {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string stepContentIdentity(std::string_view source) {
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, fnv1a64(source), 16);
    return "fnv1a64:" + std::string(digits, written.ptr);
}

}  // namespace morvi::application
