#include "platform/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errno_error.h"
#include "platform/file_lock.h"

namespace morvi::platform {
namespace {

constexpr int kTemporaryNameAttempts = 16;

std::filesystem::path folderOf(const std::filesystem::path& path) {
    auto folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

std::string randomSuffix() {
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Uniqueness only needs to hold among this folder's current files, and
        // O_EXCL catches collisions; the clock and the pid are enough here.
        const auto fallback =
            static_cast<unsigned long long>(::getpid()) * 1000003ULL ^ static_cast<unsigned long long>(::time(nullptr));
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(fallback >> (8 * i));
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const auto b : bytes) {
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 0x0F]);
    }
    return text;
}

// A target that some open file description holds under a byte-range lock is
// in use; replacing it underneath the holder would pull the file away from it.
bool targetIsLocked(const std::filesystem::path& target) {
    UniqueFd fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) return false;
    std::error_code error;
    return rangeHasConflictingLock(fd.get(), RangeLockKind::exclusive, {}, error) && !error;
}

constexpr std::string_view kTemporaryMarker = ".tmp-";
constexpr std::size_t kTemporarySuffixLength = 12;

std::string temporaryPrefix(const std::string& targetName) { return "." + targetName + std::string(kTemporaryMarker); }

bool isLowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A writer holds its temporary under this lock from creation to rename, so
// that one left by a killed writer (whose lock went with it) can be told from
// one still being written.
bool holdTemporary(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

void removeStaleTemporaries(const std::filesystem::path& target) {
    const auto name = target.filename().string();
    if (name.empty() || name == "." || name == "..") return;
    const std::string prefix = temporaryPrefix(name);
    std::error_code error;
    std::filesystem::directory_iterator entries(folderOf(target), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string entryName = entries->path().filename().string();
        if (entryName.size() != prefix.size() + kTemporarySuffixLength ||
            entryName.compare(0, prefix.size(), prefix) != 0 ||
            !isLowerHex(std::string_view(entryName).substr(prefix.size()))) {
            continue;
        }
        const auto path = entries->path();
        // Never through a link, never a FIFO's open waiting for a writer.
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!fd) continue;
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a writer still has it
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
            continue;
        ::unlink(path.c_str());
    }
}

UniqueFd createFileExclusive(const std::filesystem::path& path, std::error_code& error, unsigned mode) {
    error.clear();
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd) error = errnoError();
    return fd;
}

std::error_code writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errnoError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code syncFile(int fd) {
    if (::fsync(fd) != 0) return errnoError();
    return {};
}

std::error_code syncFolder(const std::filesystem::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return errnoError();
    // Some file systems cannot flush a folder and say so with EINVAL; their
    // renames are as durable as they get.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return errnoError();
    return {};
}

std::error_code renameNoReplace(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) return errnoError();
    // link() also refuses an existing name, so the pair never replaces.
    if (::link(source.c_str(), target.c_str()) != 0) return errnoError();
    if (::unlink(source.c_str()) != 0) {
        const auto error = errnoError();
        ::unlink(target.c_str());
        return error;
    }
    return {};
}

std::error_code writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    const AtomicWriteOptions& options) {
    const auto folder = folderOf(target);
    const auto name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // Temporaries of this target that a killed writer left behind would stay
    // forever (each a full copy of some earlier content); this write clears them.
    removeStaleTemporaries(target);
    std::error_code error;
    std::filesystem::path temporary;
    UniqueFd fd;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && !fd; ++attempt) {
        temporary = folder / (temporaryPrefix(name) + randomSuffix());
        fd = createFileExclusive(temporary, error, options.mode);
        if (error && error != std::errc::file_exists) return error;
        if (!fd) continue;
        // Another writer's clean-up may have taken the file before it was held.
        struct stat status {};
        if (!holdTemporary(fd.get()) || ::fstat(fd.get(), &status) != 0 || status.st_nlink == 0) {
            fd.reset();
            error = std::make_error_code(std::errc::file_exists);
        }
    }
    if (!fd) return error;

    error = writeAll(fd.get(), bytes);
    if (!error) error = syncFile(fd.get());
    // The descriptor (and with it the hold) stays open until the rename, so no
    // clean-up takes the temporary in between.
    if (!error) {
        if (options.replaceExisting) {
            if (::rename(temporary.c_str(), target.c_str()) != 0) error = errnoError();
        } else {
            error = renameNoReplace(temporary, target);
        }
    }
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    fd.reset();
    return syncFolder(folder);
}

std::error_code replaceFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    const auto fail = [&](std::error_code error) {
        ::unlink(source.c_str());
        return error;
    };
    {
        UniqueFd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd) return fail(errnoError());
        struct stat status {};
        if (::fstat(fd.get(), &status) != 0) return fail(errnoError());
        if (!S_ISREG(status.st_mode)) return fail(std::make_error_code(std::errc::invalid_argument));
        if (auto error = syncFile(fd.get())) return fail(error);
    }
    if (targetIsLocked(target)) return fail(std::make_error_code(std::errc::device_or_resource_busy));
    if (::rename(source.c_str(), target.c_str()) != 0) return fail(errnoError());
    // The move has happened; flushing the folders only makes it durable sooner,
    // so a failure there does not turn the replacement into a failure.
    const auto targetFolder = folderOf(target);
    const auto sourceFolder = folderOf(source);
    syncFolder(targetFolder);
    if (sourceFolder != targetFolder) syncFolder(sourceFolder);
    return {};
}

std::filesystem::path finalPath(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    if (path.empty()) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return {};
    }
    auto resolved = std::filesystem::canonical(path, error);
    if (error) return {};
    return resolved;
}

}  // namespace morvi::platform
