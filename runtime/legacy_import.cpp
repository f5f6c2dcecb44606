#include "runtime/legacy_import.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/unique_fd.h"
#include "runtime/command_line/command_line.h"
#include "runtime/log/application_log.h"
#include "runtime/settings/settings_platform.h"

namespace morvi::application {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 4> kLegacyFileNames = {"settings.xml", "settings.ini", "open-session.ovs",
                                                              "materials.json"};
constexpr std::string_view kTemporarySuffix = ".migration-tmp";
constexpr std::size_t kMaxEnvironmentUnits = 32767;

LegacyImportResult& fail(LegacyImportResult& result, std::string note) {
    result.status = LegacyImportStatus::failed;
    result.notes.push_back(std::move(note));
    return result;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = text.find(from, at);
        if (found == std::string_view::npos) break;
        out.append(text.substr(at, found - at));
        out.append(to);
        at = found + from.size();
    }
    out.append(text.substr(at));
    return out;
}

bool timestampIsUsable(std::string_view timestamp) {
    return !timestamp.empty() && timestamp.find_first_of("/\\:.") == std::string_view::npos;
}

// Creates or truncates the temporary file without following a link planted at
// its name, and flushes it, so that the rename publishes content on disk.
bool writeTemporary(const fs::path& path, std::string_view content) {
    platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid()) return false;
    if (platform::writeAll(fd.get(), content)) return false;
    if (platform::syncFile(fd.get())) return false;
    return ::close(fd.release()) == 0;
}

void installFile(const LegacyImportRequest& request, const LegacyFilePlan& plan, const fs::path& backupFolder,
                 LegacyFileReport& report) {
    const fs::path destination = request.dataFolder / plan.name;
    if (plan.destinationExists && plan.destinationMatches) {
        report = {plan.name, LegacyFileOutcome::alreadyPresent, "the Morvi copy already matches"};
        return;
    }
    if (plan.destinationExists && !request.replaceExisting) {
        report = {plan.name, LegacyFileOutcome::conflictRetained,
                  "a different Morvi copy exists and was kept; the legacy copy is in the backup"};
        return;
    }
    std::string error;
    if (plan.destinationExists) {
        const auto existing = readWholeFile(destination);
        std::error_code folderError;
        const fs::path replacedFolder = backupFolder / "replaced";
        if (existing) fs::create_directories(replacedFolder, folderError);
        if (!existing || folderError || !publishVerified(replacedFolder / plan.name, *existing, error)) {
            report = {plan.name, LegacyFileOutcome::failed,
                      "the existing Morvi copy could not be backed up, so it was kept"};
            return;
        }
        if (publishVerified(destination, plan.convertedContent, error)) {
            report = {plan.name, LegacyFileOutcome::replaced, "the previous Morvi copy is in the backup"};
        } else {
            report = {plan.name, LegacyFileOutcome::failed, error + "; the previous copy is in the backup"};
        }
        return;
    }
    std::error_code folderError;
    fs::create_directories(request.dataFolder, folderError);
    if (folderError) {
        report = {plan.name, LegacyFileOutcome::failed, folderError.message()};
        return;
    }
    if (publishVerified(destination, plan.convertedContent, error)) {
        report = {plan.name, LegacyFileOutcome::copied, "copied and verified"};
    } else {
        report = {plan.name, LegacyFileOutcome::failed, error};
    }
}

void addRepositoryNote(const std::vector<LegacyFilePlan>& plans, LegacyImportResult& result) {
    const LegacyFilePlan* settings = nullptr;
    for (const LegacyFilePlan& plan : plans) {
        if (plan.name == "settings.xml") settings = &plan;
    }
    if (settings == nullptr) return;
    const auto root = legacyRepositoryRoot(settings->convertedContent);
    if (!root || root->empty()) {
        result.notes.push_back(
            "The legacy settings name no repository folder, so the default Morvi repository folder "
            "applies; no models were moved.");
        return;
    }
    result.notes.push_back("Models stay in the repository folder " + *root + "; they were not moved.");
    const fs::path work = fs::path(*root) / ".ostrivane" / "work";
    std::error_code error;
    if (fs::is_directory(work, error)) {
        result.notes.push_back("Uncommitted working files remain in " + work.string() + " and were not moved.");
    }
}

}  // namespace

std::string_view legacyImportStatusWord(LegacyImportStatus status) {
    switch (status) {
        case LegacyImportStatus::nothingToImport:
            return "nothing_to_import";
        case LegacyImportStatus::imported:
            return "imported";
        case LegacyImportStatus::conflictsRetained:
            return "conflicts_retained";
        case LegacyImportStatus::failed:
            return "failed";
    }
    return "failed";
}

std::string_view legacyFileOutcomeWord(LegacyFileOutcome outcome) {
    switch (outcome) {
        case LegacyFileOutcome::copied:
            return "copied";
        case LegacyFileOutcome::alreadyPresent:
            return "already_present";
        case LegacyFileOutcome::conflictRetained:
            return "conflict_retained";
        case LegacyFileOutcome::replaced:
            return "replaced";
        case LegacyFileOutcome::failed:
            return "failed";
    }
    return "failed";
}

std::string legacyImportTimestamp(int year, int month, int day, int hour, int minute, int second) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u%02u%02uT%02u%02u%02uZ", static_cast<unsigned>(year),
                  static_cast<unsigned>(month), static_cast<unsigned>(day), static_cast<unsigned>(hour),
                  static_cast<unsigned>(minute), static_cast<unsigned>(second));
    return text;
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return content;
}

bool fileHasContent(const fs::path& path, std::string_view bytes) {
    const auto content = readWholeFile(path);
    return content && *content == bytes;
}

bool publishVerified(const fs::path& target, std::string_view content, std::string& error) {
    fs::path temporary = target;
    temporary += kTemporarySuffix;
    std::error_code ignored;
    if (!writeTemporary(temporary, content)) {
        error = "could not write " + temporary.filename().string();
        fs::remove(temporary, ignored);
        return false;
    }
    if (!fileHasContent(temporary, content)) {
        error = "the temporary copy did not verify";
        fs::remove(temporary, ignored);
        return false;
    }
    if (const std::error_code moveError = platform::replaceFile(temporary, target)) {
        error = "could not publish the file: " + moveError.message();
        fs::remove(temporary, ignored);
        return false;
    }
    if (!fileHasContent(target, content)) {
        error = "the published file did not verify";
        return false;
    }
    return true;
}

std::string renameLegacySettingsRoot(std::string_view name, std::string_view content) {
    if (name != "settings.xml") return std::string(content);
    const std::string opened = replaceAll(content, "<ostrivaneCadSettings", "<morviCadSettings");
    return replaceAll(opened, "</ostrivaneCadSettings>", "</morviCadSettings>");
}

std::optional<std::string> legacyRepositoryRoot(std::string_view settings) {
    const std::size_t documents = settings.find("<documents");
    if (documents == std::string_view::npos) return std::nullopt;
    const std::size_t tagEnd = settings.find('>', documents);
    constexpr std::string_view attribute = "repositoryRoot=\"";
    const std::size_t found = settings.find(attribute, documents);
    if (found == std::string_view::npos) return std::nullopt;
    if (tagEnd != std::string_view::npos && found >= tagEnd) return std::nullopt;
    const std::size_t valueStart = found + attribute.size();
    const std::size_t valueEnd = settings.find('"', valueStart);
    if (valueEnd == std::string_view::npos) return std::nullopt;
    return std::string(settings.substr(valueStart, valueEnd - valueStart));
}

bool foldersOverlap(const fs::path& first, const fs::path& second) {
    std::error_code error;
    const fs::path a = fs::weakly_canonical(fs::absolute(first, error), error);
    if (error) return true;
    const fs::path b = fs::weakly_canonical(fs::absolute(second, error), error);
    if (error) return true;
    auto ai = a.begin();
    auto bi = b.begin();
    for (; ai != a.end() && bi != b.end(); ++ai, ++bi) {
        // A trailing separator shows up as an empty last element; it names the
        // same folder.
        if (ai->empty() || bi->empty()) return true;
        if (*ai != *bi) return false;
    }
    return true;
}

LegacyImportResult importLegacyData(const LegacyImportRequest& request) {
    LegacyImportResult result;
    std::error_code error;
    if (!fs::is_directory(request.legacyFolder, error)) {
        result.status = LegacyImportStatus::nothingToImport;
        result.notes.push_back("No legacy settings folder exists.");
        return result;
    }
    if (request.dataFolder.empty() || !timestampIsUsable(request.timestamp)) {
        return fail(result, "The migration request is incomplete.");
    }
    if (foldersOverlap(request.legacyFolder, request.dataFolder)) {
        return fail(result, "The legacy and Morvi settings folders overlap; nothing was changed.");
    }

    std::vector<LegacyFilePlan> plans;
    for (const std::string_view nameView : kLegacyFileNames) {
        const std::string name(nameView);
        std::error_code statusError;
        if (!isRegularFile(request.legacyFolder / name, statusError)) continue;
        LegacyFilePlan plan;
        plan.name = name;
        auto content = readWholeFile(request.legacyFolder / name);
        if (!content) return fail(result, "Could not read legacy " + name + "; nothing was changed.");
        plan.legacyContent = std::move(*content);
        plan.convertedContent = renameLegacySettingsRoot(name, plan.legacyContent);
        const fs::path destination = request.dataFolder / name;
        std::error_code existsError;
        const fs::file_status destinationStatus = fs::status(destination, existsError);
        plan.destinationExists = fs::exists(destinationStatus);
        if (plan.destinationExists) {
            if (!fs::is_regular_file(destinationStatus)) {
                return fail(result, "The destination " + name + " is not a file; nothing was changed.");
            }
            plan.destinationMatches = fileHasContent(destination, plan.convertedContent);
        }
        plans.push_back(std::move(plan));
    }
    if (plans.empty()) {
        result.status = LegacyImportStatus::nothingToImport;
        result.notes.push_back("The legacy folder holds no settings or session files.");
        return result;
    }

    const fs::path backupFolder = request.dataFolder / "legacy-migration" / request.timestamp;
    result.backupFolder = backupFolder;
    std::error_code backupError;
    if (fs::exists(fs::symlink_status(backupFolder, backupError))) {
        return fail(result, "The backup folder already exists; nothing was changed.");
    }
    fs::create_directories(backupFolder / "legacy", backupError);
    if (backupError) return fail(result, "Could not create the backup folder: " + backupError.message());

    for (const LegacyFilePlan& plan : plans) {
        std::string writeError;
        if (!publishVerified(backupFolder / "legacy" / plan.name, plan.legacyContent, writeError)) {
            return fail(result,
                        "Could not back up legacy " + plan.name + ": " + writeError + "; nothing was imported.");
        }
    }

    bool anyFailed = false;
    bool anyConflict = false;
    for (const LegacyFilePlan& plan : plans) {
        LegacyFileReport report;
        installFile(request, plan, backupFolder, report);
        anyFailed = anyFailed || report.outcome == LegacyFileOutcome::failed;
        anyConflict = anyConflict || report.outcome == LegacyFileOutcome::conflictRetained;
        result.files.push_back(std::move(report));
    }
    addRepositoryNote(plans, result);
    result.status = anyFailed     ? LegacyImportStatus::failed
                    : anyConflict ? LegacyImportStatus::conflictsRetained
                                  : LegacyImportStatus::imported;

    // The report is logged as well; a report file that cannot be written loses
    // nothing the log does not hold, but it must not be left half-written.
    if (const std::error_code error =
            platform::writeFileAtomically(backupFolder / "report.txt", legacyImportReport(result))) {
        writeLog(LogLevel::warning, "migration", "Legacy import report could not be written: " + error.message(), true);
    }
    return result;
}

std::string legacyImportReport(const LegacyImportResult& result) {
    std::string text = "Legacy OstrivaneCAD data import: ";
    text += legacyImportStatusWord(result.status);
    text += '\n';
    if (!result.backupFolder.empty()) text += "Backup: " + result.backupFolder.string() + "\n";
    for (const LegacyFileReport& file : result.files) {
        text += file.name;
        text += ": ";
        text += legacyFileOutcomeWord(file.outcome);
        text += " - ";
        text += file.detail;
        text += '\n';
    }
    for (const std::string& note : result.notes) text += "Note: " + note + "\n";
    return text;
}

int runLegacyDataImport(bool replaceExisting) {
    const auto localAppData = platform::environmentValue("LOCALAPPDATA");
    if (!localAppData || localAppData->empty() || localAppData->size() > kMaxEnvironmentUnits) {
        writeLog(LogLevel::error, "migration", "Legacy data import failed: LOCALAPPDATA is not set");
        return 4;
    }
    const platform::BrokenDownTime now = platform::utcTimeNow();
    LegacyImportRequest request;
    request.legacyFolder = fs::path(*localAppData) / kLegacyProductFolder;
    request.dataFolder = platform::settingsPlatform().dataFolder();
    request.timestamp = legacyImportTimestamp(now.year, now.month, now.day, now.hour, now.minute, now.second);
    request.replaceExisting = replaceExisting;

    const LegacyImportResult result = importLegacyData(request);
    const LogLevel level = result.status == LegacyImportStatus::failed              ? LogLevel::error
                           : result.status == LegacyImportStatus::conflictsRetained ? LogLevel::warning
                                                                                    : LogLevel::information;
    const std::string report = legacyImportReport(result);
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        writeLog(level, "migration", std::string_view(report).substr(start, end - start), true);
        start = end + 1;
    }
    switch (result.status) {
        case LegacyImportStatus::nothingToImport:
            return 5;
        case LegacyImportStatus::imported:
            return 0;
        case LegacyImportStatus::conflictsRetained:
            return 3;
        case LegacyImportStatus::failed:
            return 4;
    }
    return 4;
}

}  // namespace morvi::application
