#pragma once
// The settings file "settings.xml" in the data folder, root element
// `morviCadSettings`. Only the values read at start-up are known here yet:
// the start-up display mode and the diagnostics group. Everything else in the
// file is skipped.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/settings/display_settings.h"

namespace morvi::settings {

struct ApplicationSettings {
    DisplaySettings display;
    // "error", "warning", "information" or "verbose".
    std::string fileLoggingLevel = "information";
    // 1, 7, 14, 30 or 90.
    unsigned logRetentionDays = 14;
};

inline constexpr std::string_view kSettingsFileName = "settings.xml";
// Larger files are not read; the defaults stand.
inline constexpr std::uintmax_t kMaxSettingsFileBytes = 16u * 1024 * 1024;

std::filesystem::path settingsFilePath();

// The values of the file text over the defaults. Never throws for any text.
ApplicationSettings readSettingsText(std::string_view text);
// The settings file read over the defaults; the defaults when it is missing,
// unreadable or too large. A file that is there but cannot be read, or whose
// text is damaged, is reported as a warning naming it and the reason; the
// file itself is never changed.
ApplicationSettings readSettingsFile();

}  // namespace morvi::settings
