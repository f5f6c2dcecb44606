#include "document/persistence/native_document_kind.h"

#include <array>
#include <cstddef>

#include "core/persistence/byte_io.h"

namespace morvi::document::persistence {

namespace {

constexpr std::array<std::uint8_t, 8> modelMagic = {'O', 'S', 'V', 'A', 'D', 0x0D, 0x0A, 0x1A};
constexpr std::array<std::uint8_t, 8> historyMagic = {'O', 'S', 'V', 'H', 'I', 'S', 'T', '1'};
constexpr std::uint32_t segmentTag = 0x4745534FU;  // "OSEG"
// The kind byte sits this far after the start of the model magic.
constexpr std::size_t kindOffset = 12;

// The caller has checked that `at` + 8 bytes lie inside the span.
bool magicAt(std::span<const std::uint8_t> bytes, std::size_t at, const std::array<std::uint8_t, 8>& magic) noexcept {
    for (std::size_t i = 0; i < magic.size(); ++i) {
        if (bytes[at + i] != magic[i]) return false;
    }
    return true;
}

std::optional<DocumentKind> kindFromByte(std::uint8_t byte) noexcept {
    if (byte > 3) return std::nullopt;
    return static_cast<DocumentKind>(byte);
}

// A model whose magic starts at `at`; sizes are compared as 64-bit values so
// that an offset near the 32-bit limit cannot wrap.
std::optional<DocumentKind> modelKindAt(std::span<const std::uint8_t> bytes, std::uint64_t at) noexcept {
    if (bytes.size() < at + kindOffset + 1) return std::nullopt;
    if (!magicAt(bytes, static_cast<std::size_t>(at), modelMagic)) return std::nullopt;
    return kindFromByte(bytes[static_cast<std::size_t>(at + kindOffset)]);
}

std::optional<DocumentKind> historyModelKind(std::span<const std::uint8_t> bytes) noexcept {
    const std::uint64_t n = bytes.size();
    if (n < 16) return std::nullopt;
    const std::uint64_t start = loadLe32(bytes, 12);
    const auto form = static_cast<std::uint32_t>(loadLe(bytes, 10, 2));
    if (start >= n) return std::nullopt;
    if (form < 2) return modelKindAt(bytes, start);
    if (n < start + 33) return std::nullopt;
    const auto segment = static_cast<std::size_t>(start);
    if (loadLe32(bytes, segment) != segmentTag || bytes[segment + 24] != 1) return std::nullopt;
    return modelKindAt(bytes, start + 33);
}

}  // namespace

std::optional<DocumentKind> probeNativeDocumentKind(std::span<const std::uint8_t> bytes) noexcept {
    if (bytes.size() < 8) return std::nullopt;
    if (magicAt(bytes, 0, historyMagic)) return historyModelKind(bytes);
    return modelKindAt(bytes, 0);
}

}  // namespace morvi::document::persistence
