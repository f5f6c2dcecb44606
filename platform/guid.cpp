#include "platform/guid.h"

#include <cerrno>
#include <sys/random.h>

namespace morvi::platform {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// Text positions of the hyphens in the canonical form.
constexpr std::size_t kHyphens[] = {8, 13, 18, 23};
constexpr std::size_t kGuidTextLength = 36;

bool isHyphenPosition(std::size_t index) {
    for (const auto hyphen : kHyphens) {
        if (hyphen == index) return true;
    }
    return false;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool fillRandom(std::uint8_t* out, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::getrandom(out + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::string Guid::toString() const {
    std::string text;
    text.reserve(kGuidTextLength);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHexDigits[bytes[i] >> 4]);
        text.push_back(kHexDigits[bytes[i] & 0x0F]);
    }
    return text;
}

std::optional<Guid> newGuid() {
    Guid guid;
    if (!fillRandom(guid.bytes.data(), guid.bytes.size())) return std::nullopt;
    guid.bytes[6] = static_cast<std::uint8_t>((guid.bytes[6] & 0x0F) | 0x40);
    guid.bytes[8] = static_cast<std::uint8_t>((guid.bytes[8] & 0x3F) | 0x80);
    return guid;
}

std::optional<Guid> parseGuid(std::string_view text) {
    if (text.size() != kGuidTextLength) return std::nullopt;
    Guid guid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        guid.bytes[byte++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    return guid;
}

}  // namespace morvi::platform
