#include "platform/folders.h"

#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/environment.h"

namespace morvi::platform {
namespace {

constexpr const char* kProductFolder = "MorviCAD";
// Longer values are treated as unusable, as a fixed 32,768-unit buffer would.
constexpr std::size_t kMaxVariableLength = 32767;

std::optional<std::filesystem::path> usableVariable(const char* name) {
    const auto value = environmentValue(name);
    if (!value || value->empty() || value->size() > kMaxVariableLength) return std::nullopt;
    return std::filesystem::path(*value);
}

// The XDG base-folder rules ignore relative values.
std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    auto value = usableVariable(name);
    if (!value || !value->is_absolute()) return std::nullopt;
    return value;
}

std::filesystem::path passwordDatabaseHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::filesystem::path homeFolder() {
    if (auto home = absoluteVariable("HOME")) return *home;
    return passwordDatabaseHome();
}

std::filesystem::path programFile() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return path;
}

std::filesystem::path programFolder() { return programFile().parent_path(); }

std::filesystem::path dataFolder() {
    if (auto local = usableVariable("LOCALAPPDATA")) return *local / kProductFolder;
    if (auto xdg = absoluteVariable("XDG_DATA_HOME")) return *xdg / kProductFolder;
    if (auto home = homeFolder(); !home.empty()) return home / ".local" / "share" / kProductFolder;
    return programFolder() / kProductFolder;
}

std::filesystem::path documentsFolder() {
    if (auto profile = usableVariable("USERPROFILE")) return *profile / "Documents";
    if (auto home = homeFolder(); !home.empty()) return home / "Documents";
    return dataFolder() / "Documents";
}

std::filesystem::path configFolder() {
    if (auto xdg = absoluteVariable("XDG_CONFIG_HOME")) return *xdg / kProductFolder;
    if (auto home = homeFolder(); !home.empty()) return home / ".config" / kProductFolder;
    return {};
}

}  // namespace morvi::platform
