#include "application/settings_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "application/settings_markup.h"
#include "core/persistence/model_document_limits.h"
#include "platform/folders.h"
#include "runtime/log/application_log.h"

namespace morvi::settings {
namespace {

template <std::size_t N>
void readChoice(std::string_view tag, std::string_view name, const std::array<std::string_view, N>& choices,
                std::string& field) {
    const auto value = attributeValue(tag, name);
    if (!value) return;
    if (std::find(choices.begin(), choices.end(), *value) != choices.end()) field = *value;
}

// Clamped to 1..90 (a negative number gives 1), then kept only when it is one
// of the offered retentions.
void readRetentionDays(std::string_view tag, unsigned& field) {
    const auto value = attributeValue(tag, "logRetentionDays");
    if (!value) return;
    const auto number = readInteger(*value);
    if (!number) return;
    const long long clamped = std::clamp<long long>(*number, 1, 90);
    static constexpr std::array<long long, 5> kOffered{1, 7, 14, 30, 90};
    if (std::find(kOffered.begin(), kOffered.end(), clamped) != kOffered.end()) {
        field = static_cast<unsigned>(clamped);
    }
}

std::string errnoText(int number) { return std::error_code(number, std::generic_category()).message(); }

// The whole file, or none with the reason when it cannot be read as a
// settings file (the reason is empty when there is simply no file). Opened
// without waiting and checked on the open descriptor, so that a FIFO or a
// device in its place is never read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string& problem) {
    problem.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) problem = "it cannot be opened (" + errnoText(errno) + ")";
        return std::nullopt;
    }
    std::optional<std::string> text;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        problem = "its status cannot be read (" + errnoText(errno) + ")";
    } else if (S_ISDIR(status.st_mode)) {
        problem = "it is a folder";
    } else if (!S_ISREG(status.st_mode)) {
        problem = "it is not a regular file";
    } else if (static_cast<std::uintmax_t>(status.st_size) > kMaxSettingsFileBytes) {
        problem = "it is larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
    } else {
        text.emplace(static_cast<std::size_t>(status.st_size), '\0');
        std::size_t filled = 0;
        while (filled < text->size()) {
            const ssize_t got = ::read(fd, text->data() + filled, text->size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                problem = "it cannot be read (" + errnoText(errno) + ")";
                text.reset();
                break;
            }
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
        }
        if (text) text->resize(filled);
    }
    ::close(fd);
    return text;
}

// What makes the text something other than a settings file as the program
// writes one; empty when nothing does. The reader takes what it can either way.
std::string markupProblem(std::string_view text) {
    if (!document::persistence::isValidUtf8(text)) return "it is not UTF-8 text";
    constexpr std::string_view root = "<morviCadSettings";
    const std::size_t rootAt = text.find(root);
    if (rootAt == std::string_view::npos) return "it has no morviCadSettings element";
    // Values are written escaped, so every "<" is closed by a ">" before the
    // next one.
    std::size_t open = std::string_view::npos;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '<') {
            if (open != std::string_view::npos) return "its markup is broken at byte " + std::to_string(at);
            open = at;
        } else if (text[at] == '>') {
            if (open == std::string_view::npos) return "its markup is broken at byte " + std::to_string(at);
            open = std::string_view::npos;
        }
    }
    if (open != std::string_view::npos) return "it ends inside a tag";
    const std::size_t rootEnd = text.find('>', rootAt);
    const bool rootIsEmpty = rootEnd > 0 && text[rootEnd - 1] == '/';
    if (!rootIsEmpty && text.find("</morviCadSettings>", rootEnd) == std::string_view::npos) {
        return "it ends before its morviCadSettings element is closed";
    }
    return {};
}

// Reading the settings several times in one start-up reports one problem
// once; a clean reading in between (an empty message) lets it be reported again.
void reportSettingsProblem(const std::string& message) {
    static std::mutex mutex;
    static std::string lastReported;
    {
        std::lock_guard lock(mutex);
        if (message == lastReported) return;
        lastReported = message;
    }
    if (!message.empty()) application::writeLog(application::LogLevel::warning, "settings", message, true);
}

}  // namespace

std::filesystem::path settingsFilePath() { return platform::dataFolder() / kSettingsFileName; }

ApplicationSettings readSettingsText(std::string_view text) {
    ApplicationSettings settings;
    const std::string_view display = findStartTag(text, "display");
    static constexpr std::array<std::string_view, 3> kDisplayModes{"fullscreen", "maximized", "windowed"};
    readChoice(display, "startupDisplayMode", kDisplayModes, settings.display.startupDisplayMode);

    const std::string_view diagnostics = findStartTag(text, "diagnostics");
    static constexpr std::array<std::string_view, 4> kLevels{"error", "warning", "information", "verbose"};
    readChoice(diagnostics, "fileLoggingLevel", kLevels, settings.fileLoggingLevel);
    readRetentionDays(diagnostics, settings.logRetentionDays);
    return settings;
}

ApplicationSettings readSettingsFile() {
    const std::filesystem::path path = settingsFilePath();
    std::string problem;
    const auto text = readWholeFile(path, problem);
    const std::string where = "Settings file \"" + path.string() + "\" ";
    if (!text) {
        reportSettingsProblem(problem.empty() ? std::string()
                                              : where + "is not read: " + problem + "; the defaults are used");
        return ApplicationSettings{};
    }
    problem = markupProblem(*text);
    reportSettingsProblem(problem.empty() ? std::string()
                                          : where + "is damaged: " + problem +
                                                "; the values that can be read are used and the file is left as it is");
    return readSettingsText(*text);
}

}  // namespace morvi::settings
