#include "document/materials/custom_materials_file.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

#include "document/materials/material_library.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "runtime/log/application_log.h"

namespace morvi::document {

namespace {

std::string unreadableFileStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return stamp;
}

// Renames the file to a free "materials.unreadable-<stamp>[-n].json" beside
// it; an empty path when no name could be taken.
std::filesystem::path setUnreadableFileAside(const std::filesystem::path& file) {
    const std::string stem = "materials.unreadable-" + unreadableFileStamp();
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string suffix = attempt == 1 ? "" : "-" + std::to_string(attempt);
        const std::filesystem::path aside = file.parent_path() / (stem + suffix + ".json");
        const std::error_code error = platform::renameNoReplace(file, aside);
        if (!error) return aside;
        if (error != std::errc::file_exists) return {};
    }
    return {};
}

}  // namespace

std::filesystem::path customMaterialsFilePath() { return platform::dataFolder() / "materials.json"; }

CustomMaterialsLoad loadCustomMaterials(MaterialLibrary& library, const std::filesystem::path& file) {
    CustomMaterialsLoad result;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return result;
    if (std::ifstream(file, std::ios::binary)) {
        result.message = library.load(file);
    } else {
        result.message = "The custom material file cannot be read.";
    }
    if (result.message.empty()) return result;

    result.keptAs = setUnreadableFileAside(file);
    result.saveAllowed = !result.keptAs.empty();
    const std::string where = result.saveAllowed
                                  ? "it was kept as " + result.keptAs.filename().string()
                                  : "it could not be set aside, so custom materials are not saved this session";
    application::writeLog(application::LogLevel::warning, "materials",
                          "Custom materials were not loaded (" + result.message + "); " + where, true);
    return result;
}

}  // namespace morvi::document
