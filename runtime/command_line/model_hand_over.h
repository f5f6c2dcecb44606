#pragma once
// Carries a model path from a second process to the running instance: one
// record on the instance channel, tagged 0x4D564F50, whose payload is the path
// as UTF-16LE followed by one NUL unit. The running instance's main window
// checks each record with acceptHandedOverModelPath and answers 1 or 0.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace morvi::application {

inline constexpr std::uint64_t kModelHandOverTag = 0x4D564F50;
inline constexpr std::size_t kMaxHandOverBytes = 65536;
// The instance channel the running instance listens on.
inline constexpr std::string_view kInstanceChannelName = "Local\\MorviCAD.SingleInstance";
inline constexpr std::chrono::milliseconds kHandOverTimeout{5000};

// The record's payload for a path: UTF-16LE units and a NUL unit; none when the
// path is not well-formed UTF-8 or does not fit a record.
std::optional<std::vector<std::uint8_t>> encodeHandOverPayload(const std::filesystem::path& path);

// The receiver's check of one record (tag, data, byte count): the validated
// model path, or none when the record or the path is refused.
std::optional<std::filesystem::path> acceptHandedOverModelPath(std::uint64_t tag, const void* data,
                                                               std::size_t byteCount);

// Sends the path to the instance listening on the channel; true only when it
// accepted the path. Gives up after the time-out.
bool handOverModelPath(std::string_view channelName, const std::filesystem::path& path,
                       std::chrono::milliseconds timeout = kHandOverTimeout);
// The same with the channel in an explicit folder.
bool handOverModelPathIn(const std::filesystem::path& folder, std::string_view channelName,
                         const std::filesystem::path& path, std::chrono::milliseconds timeout = kHandOverTimeout);

}  // namespace morvi::application
