#pragma once
// Durable file creation and replacement. Every function reports failure by
// error code and never throws.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/unique_fd.h"

namespace morvi::platform {

// Creates a new file for writing; fails with file_exists when the name is taken
// (also by a dangling symbolic link). `mode` is filtered by the umask.
UniqueFd createFileExclusive(const std::filesystem::path& path, std::error_code& error, unsigned mode = 0644);

// Writes every byte (retrying short writes and EINTR).
std::error_code writeAll(int fd, std::string_view bytes);
// Flushes a file's data and metadata to the device.
std::error_code syncFile(int fd);
// Flushes a folder, so that a rename or creation inside it is durable.
std::error_code syncFolder(const std::filesystem::path& folder);

struct AtomicWriteOptions {
    unsigned mode = 0644;         // of the new file (filtered by the umask)
    bool replaceExisting = true;  // false: fail with file_exists when the target exists
};

// Writes `bytes` to a fresh temporary sibling of `target`, flushes it, moves it
// over the target in one step and flushes the folder. Readers see the old
// content or the new one, never a mix. On failure the target is unchanged and
// the temporary file is gone. Temporaries of the same target that killed
// writers left behind are removed first.
std::error_code writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                    const AtomicWriteOptions& options = {});

// Removes the temporary siblings writeFileAtomically made for `target` and a
// killed writer left behind. One that a live writer still holds is kept;
// links, folders and other names are never touched. Errors are ignored.
void removeStaleTemporaries(const std::filesystem::path& target);

// Renames `source` to `target` only when `target` does not exist (file_exists
// otherwise). Uses renameat2(RENAME_NOREPLACE), or link + unlink on file
// systems without it.
std::error_code renameNoReplace(const std::filesystem::path& source, const std::filesystem::path& target);

// Moves `source` over `target` (replacing it) durably: the source is flushed,
// renamed and the folders flushed. A target that another open file description
// holds under a byte-range lock is not replaced (device_or_resource_busy). On
// any failure the source file is deleted and the target keeps its old content.
std::error_code replaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

// The absolute path with every symbolic link, "." and ".." resolved; the file
// must exist. Empty path and the error on failure.
std::filesystem::path finalPath(const std::filesystem::path& path, std::error_code& error);

}  // namespace morvi::platform
