#pragma once
// Naming, choice and pruning of the daily log files.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvi::application {

inline constexpr std::uintmax_t kLogFileCapBytes = 5242880;
inline constexpr std::uintmax_t kLogTotalCapBytes = 104857600;
inline constexpr int kLogMaxSuffix = 999;

// "MorviCAD-" + day stamp + ".log"
std::string logFileName(std::string_view dayStamp);
// The day file with suffix 0, or with "." and the suffix appended (1..999).
std::filesystem::path logFilePath(const std::filesystem::path& folder, std::string_view dayStamp, int suffix);
// Whether a file name belongs to the log series (the only files pruning touches).
bool isLogFileName(std::string_view name);
// A retention of 1, 7, 14, 30 or 90 days stays; anything else becomes 14.
int normaliseRetentionDays(int days);

// The first file of the day's series that is missing or still has room for a
// line of the given length; none when all of them are full or unreadable.
std::optional<std::filesystem::path> chooseLogFile(const std::filesystem::path& folder, std::string_view dayStamp,
                                                   std::uintmax_t lineLength);
// The same choice as a suffix, looking only at suffixes from `firstSuffix` on.
std::optional<int> chooseLogSuffix(const std::filesystem::path& folder, std::string_view dayStamp,
                                   std::uintmax_t lineLength, int firstSuffix);

// Deletes log files older than the retention and then, oldest first, those
// beyond the total cap. The current file is never deleted. Errors are ignored.
void pruneLogFolder(const std::filesystem::path& folder, const std::filesystem::path& currentFile, int retentionDays,
                    std::chrono::system_clock::time_point now);

}  // namespace morvi::application
