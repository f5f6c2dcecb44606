#pragma once
// One-time import of the former product's settings, open-session record and
// custom materials into the program's data folder. Every legacy file is first
// saved to a time-stamped backup folder; nothing in the data folder is
// overwritten without a verified copy in that backup.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvi::application {

enum class LegacyImportStatus { nothingToImport = 0, imported = 1, conflictsRetained = 2, failed = 3 };
enum class LegacyFileOutcome { copied = 0, alreadyPresent = 1, conflictRetained = 2, replaced = 3, failed = 4 };

struct LegacyImportRequest {
    std::filesystem::path legacyFolder;
    std::filesystem::path dataFolder;
    std::string timestamp;
    bool replaceExisting = false;
};

struct LegacyFilePlan {
    std::string name;
    std::string legacyContent;
    std::string convertedContent;
    bool destinationExists = false;
    bool destinationMatches = false;
};

struct LegacyFileReport {
    std::string name;
    LegacyFileOutcome outcome = LegacyFileOutcome::failed;
    std::string detail;
};

struct LegacyImportResult {
    LegacyImportStatus status = LegacyImportStatus::nothingToImport;
    std::filesystem::path backupFolder;
    std::vector<LegacyFileReport> files;
    std::vector<std::string> notes;
};

inline constexpr std::string_view kLegacyProductFolder = "OstrivaneCAD";

std::string_view legacyImportStatusWord(LegacyImportStatus status);
std::string_view legacyFileOutcomeWord(LegacyFileOutcome outcome);

// The whole import mode of the process; returns its exit code (0 imported,
// 3 conflicts kept, 4 failed, 5 nothing to import).
int runLegacyDataImport(bool replaceExisting);

LegacyImportResult importLegacyData(const LegacyImportRequest& request);
std::string legacyImportReport(const LegacyImportResult& result);

// "%04u%02u%02uT%02u%02u%02uZ" of the given UTC date and time.
std::string legacyImportTimestamp(int year, int month, int day, int hour, int minute, int second);

// Writes the content to a temporary sibling, verifies it, flushes it, moves it
// over the target and verifies the target; on false `error` says why.
bool publishVerified(const std::filesystem::path& target, std::string_view content, std::string& error);

std::optional<std::string> readWholeFile(const std::filesystem::path& path);
bool fileHasContent(const std::filesystem::path& path, std::string_view bytes);

// Renames the former product's settings root element in "settings.xml";
// other files are returned unchanged.
std::string renameLegacySettingsRoot(std::string_view name, std::string_view content);
// The repositoryRoot attribute of the first <documents> element, verbatim.
std::optional<std::string> legacyRepositoryRoot(std::string_view settings);
// Whether one folder is the other or lies inside it, after resolving links;
// folders that cannot be resolved count as overlapping.
bool foldersOverlap(const std::filesystem::path& first, const std::filesystem::path& second);

}  // namespace morvi::application
