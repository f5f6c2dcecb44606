#include "runtime/command_line/model_hand_over.h"

#include <string>

#include "platform/instance_channel.h"
#include "runtime/command_line/command_line.h"
#include "runtime/command_line/utf16_text.h"

namespace morvi::application {
namespace fs = std::filesystem;
namespace {

std::optional<platform::InstanceRecord> handOverRecord(const fs::path& path) {
    auto payload = encodeHandOverPayload(path);
    if (!payload) return std::nullopt;
    return platform::InstanceRecord{kModelHandOverTag, std::move(*payload)};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeHandOverPayload(const fs::path& path) {
    const auto units = utf8ToUtf16(path.native());
    if (!units || units->size() > kMaxHandOverBytes / 2 - 1) return std::nullopt;
    std::vector<std::uint8_t> payload;
    payload.reserve(2 * units->size() + 2);
    for (const char16_t unit : *units) {
        payload.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        payload.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    payload.push_back(0);
    payload.push_back(0);
    return payload;
}

std::optional<fs::path> acceptHandedOverModelPath(std::uint64_t tag, const void* data, std::size_t byteCount) {
    if (tag != kModelHandOverTag || data == nullptr) return std::nullopt;
    if (byteCount < 4 || byteCount % 2 != 0 || byteCount > kMaxHandOverBytes) return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t unitCount = byteCount / 2;
    if (bytes[byteCount - 2] != 0 || bytes[byteCount - 1] != 0) return std::nullopt;
    std::u16string units;
    units.reserve(unitCount - 1);
    for (std::size_t i = 0; i + 1 < unitCount; ++i) {
        units.push_back(static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
    const auto text = utf16ToUtf8(units);
    if (!text) return std::nullopt;
    return validateModelPath(*text);
}

bool handOverModelPath(std::string_view channelName, const fs::path& path, std::chrono::milliseconds timeout) {
    const auto record = handOverRecord(path);
    return record &&
           platform::sendInstanceRecord(channelName, *record, timeout) == platform::InstanceSendStatus::accepted;
}

bool handOverModelPathIn(const fs::path& folder, std::string_view channelName, const fs::path& path,
                         std::chrono::milliseconds timeout) {
    const auto record = handOverRecord(path);
    return record && platform::sendInstanceRecordIn(folder, channelName, *record, timeout) ==
                         platform::InstanceSendStatus::accepted;
}

}  // namespace morvi::application
