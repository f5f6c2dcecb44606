#include "runtime/log/log_files.h"

#include <algorithm>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace morvi::application {
namespace fs = std::filesystem;
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isDigit); }

std::optional<std::chrono::system_clock::time_point> lastWriteTime(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    const auto sinceEpoch =
        std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

struct RetainedFile {
    fs::path path;
    std::uintmax_t size = 0;
    std::chrono::system_clock::time_point written;
};

}  // namespace

std::string logFileName(std::string_view dayStamp) {
    std::string name = "MorviCAD-";
    name += dayStamp;
    name += ".log";
    return name;
}

fs::path logFilePath(const fs::path& folder, std::string_view dayStamp, int suffix) {
    std::string name = logFileName(dayStamp);
    if (suffix > 0) name += "." + std::to_string(suffix);
    return folder / name;
}

bool isLogFileName(std::string_view name) {
    constexpr std::string_view prefix = "MorviCAD-";
    if (name.size() != 23 && (name.size() < 25 || name.size() > 27)) return false;
    if (name.substr(0, prefix.size()) != prefix) return false;
    const std::string_view date = name.substr(9, 10);
    if (!allDigits(date.substr(0, 4)) || date[4] != '-' || !allDigits(date.substr(5, 2)) || date[7] != '-' ||
        !allDigits(date.substr(8, 2))) {
        return false;
    }
    if (name.substr(19, 4) != ".log") return false;
    if (name.size() == 23) return true;
    return name[23] == '.' && allDigits(name.substr(24));
}

int normaliseRetentionDays(int days) {
    switch (days) {
        case 1:
        case 7:
        case 14:
        case 30:
        case 90:
            return days;
        default:
            return 14;
    }
}

std::optional<fs::path> chooseLogFile(const fs::path& folder, std::string_view dayStamp, std::uintmax_t lineLength) {
    const std::optional<int> suffix = chooseLogSuffix(folder, dayStamp, lineLength, 0);
    if (!suffix) return std::nullopt;
    return logFilePath(folder, dayStamp, *suffix);
}

std::optional<int> chooseLogSuffix(const fs::path& folder, std::string_view dayStamp, std::uintmax_t lineLength,
                                   int firstSuffix) {
    for (int suffix = std::max(firstSuffix, 0); suffix <= kLogMaxSuffix; ++suffix) {
        const fs::path path = logFilePath(folder, dayStamp, suffix);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (status.type() == fs::file_type::not_found) return suffix;
        if (error) continue;
        const std::uintmax_t size = fs::file_size(path, error);
        if (error) continue;
        if (size <= kLogFileCapBytes && lineLength <= kLogFileCapBytes - size) return suffix;
    }
    return std::nullopt;
}

void pruneLogFolder(const fs::path& folder, const fs::path& currentFile, int retentionDays,
                    std::chrono::system_clock::time_point now) {
    std::error_code error;
    if (!fs::is_directory(folder, error) || error) return;

    const int days = retentionDays <= 0 ? 1 : retentionDays;
    const auto retentionHours = std::chrono::hours(24LL * days);
    std::vector<RetainedFile> retained;

    std::error_code walkError;
    fs::directory_iterator entries(folder, walkError);
    for (; !walkError && entries != fs::directory_iterator(); entries.increment(walkError)) {
        const fs::directory_entry& entry = *entries;
        std::error_code entryError;
        if (entry.is_symlink(entryError)) continue;
        if (entryError) break;
        const bool regular = entry.is_regular_file(entryError);
        if (entryError) break;
        if (!regular || !isLogFileName(entry.path().filename().native())) continue;
        const std::uintmax_t size = entry.file_size(entryError);
        if (entryError) break;
        const auto written = lastWriteTime(entry.path());
        if (!written) break;
        const auto ageHours = std::chrono::duration_cast<std::chrono::hours>(now - *written);
        if (entry.path() == currentFile || ageHours < retentionHours) {
            retained.push_back({entry.path(), size, *written});
            continue;
        }
        fs::remove(entry.path(), entryError);
    }
    if (walkError) return;

    std::uintmax_t total = 0;
    for (const RetainedFile& file : retained) total += file.size;
    std::stable_sort(retained.begin(), retained.end(),
                     [](const RetainedFile& a, const RetainedFile& b) { return a.written < b.written; });
    for (const RetainedFile& file : retained) {
        if (total <= kLogTotalCapBytes) break;
        if (file.path == currentFile) continue;
        std::error_code sizeError;
        std::uintmax_t size = fs::file_size(file.path, sizeError);
        if (sizeError) size = file.size;
        std::error_code removeError;
        if (fs::remove(file.path, removeError) && !removeError) total -= std::min(total, size);
    }
}

}  // namespace morvi::application
