#include "platform/kernel_object_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/errno_error.h"

namespace morvi::platform {
namespace {

constexpr std::size_t kMaxFileNameBytes = 255;
constexpr char kUpperHex[] = "0123456789ABCDEF";

bool isPlainNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

std::error_code ensurePrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errnoError();
    struct stat status {};
    // lstat: a symbolic link planted in place of the folder is refused, not followed.
    if (::lstat(folder.c_str(), &status) != 0) return errnoError();
    if (!S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    if (status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return std::make_error_code(std::errc::permission_denied);
    }
    return {};
}

std::filesystem::path kernelObjectFolder(std::error_code& error) {
    std::filesystem::path folder;
    const auto runtime = environmentValue("XDG_RUNTIME_DIR");
    if (runtime && !runtime->empty() && (*runtime)[0] == '/') {
        folder = std::filesystem::path(*runtime) / "MorviCAD";
    } else {
        folder = std::filesystem::path("/tmp") / ("MorviCAD-" + std::to_string(::geteuid()));
    }
    error = ensurePrivateFolder(folder);
    if (error) return {};
    return folder;
}

std::string kernelObjectFileName(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (name.empty()) return {};
    std::string result(prefix);
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (isPlainNameByte(byte)) {
            result.push_back(c);
            continue;
        }
        result.push_back('%');
        result.push_back(kUpperHex[byte >> 4]);
        result.push_back(kUpperHex[byte & 0x0F]);
    }
    result.append(suffix);
    if (result.size() > kMaxFileNameBytes) return {};
    return result;
}

}  // namespace morvi::platform
