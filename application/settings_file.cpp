#include "application/settings_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "application/settings_markup.h"
#include "platform/folders.h"

namespace morvi::settings {
namespace {

template <std::size_t N>
void readChoice(std::string_view tag, std::string_view name,
                const std::array<std::string_view, N>& choices, std::string& field) {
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

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > kMaxSettingsFileBytes) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text;
  text.resize(static_cast<std::size_t>(size));
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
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
  const auto text = readWholeFile(settingsFilePath());
  if (!text) return ApplicationSettings{};
  return readSettingsText(*text);
}

}  // namespace morvi::settings
