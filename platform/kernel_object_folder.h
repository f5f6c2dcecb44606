#pragma once
// Where the stand-ins for session-wide kernel objects live: the lock files of
// named mutexes and the sockets of the instance channel. The folder is private
// to the user, because anything placed there can be opened by name.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace morvi::platform {

// $XDG_RUNTIME_DIR/MorviCAD when XDG_RUNTIME_DIR is an absolute path, otherwise
// /tmp/MorviCAD-<uid>. Read through the process environment map. The folder is
// created (0700) when missing and checked with ensurePrivateFolder; an empty
// path and the error are returned when it cannot be made safe.
std::filesystem::path kernelObjectFolder(std::error_code& error);

// Creates `folder` with mode 0700 when it does not exist (its parent must
// exist), then checks that it is a real folder (not a symbolic link), owned by
// this user and neither group- nor world-writable. Errors: not_a_directory,
// permission_denied (wrong owner or loose mode), or the system call's error.
std::error_code ensurePrivateFolder(const std::filesystem::path& folder);

// Maps an object name such as "Local\MorviCAD.SingleInstance" to a file name:
// prefix + the name with every byte outside [A-Za-z0-9._-] written as %XX
// (upper-case hex) + suffix. Empty when the name is empty or the result would
// exceed the file-name limit of 255 bytes.
std::string kernelObjectFileName(std::string_view name, std::string_view prefix, std::string_view suffix);

}  // namespace morvi::platform
