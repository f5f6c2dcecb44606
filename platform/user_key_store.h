#pragma once
// The user key store: persistent user variables (API keys and the like) that
// outlive the process, kept in one file of mode 0600 in the configuration
// folder. It stands in for the user's persistent environment. Values are never
// logged and never printed.
//
// File format, UTF-8 text: a first line "# MorviCAD user keys", then one entry
// per line, NAME=value, where backslash, line feed and carriage return are
// written as \\, \n and \r in both the name and the value. Lines that cannot
// be read are kept unchanged when the file is rewritten.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/secret_value.h"

namespace morvi::platform {

class UserKeyStore {
public:
    // The store kept in `file`; nothing is read until asked.
    explicit UserKeyStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME/MorviCAD/user-environment when XDG_CONFIG_HOME is an
    // absolute path, otherwise ~/.config/MorviCAD/user-environment (read through
    // the process environment map).
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return file_; }

    // The stored value, or none when the entry (or the file) does not exist.
    // `error` is set when the file exists but cannot be read.
    std::optional<SecretValue> read(std::string_view name, std::error_code& error) const;
    // Every entry, in file order.
    std::vector<std::pair<std::string, SecretValue>> readAll(std::error_code& error) const;

    // Stores or replaces one entry; creates the folder (0700) and the file (0600)
    // when missing. A folder of this user with a looser mode is tightened to
    // 0700; one that belongs to another user is refused (permission_denied). The file is replaced atomically, under a
    // lock that keeps two processes from losing each other's changes. invalid_argument for a name that is not a valid
    // environment name or a value containing NUL.
    std::error_code write(std::string_view name, std::string_view value);
    // Removes one entry; removing an entry that does not exist succeeds.
    std::error_code remove(std::string_view name);

private:
    std::error_code update(std::string_view name, const std::string_view* value);
    std::filesystem::path file_;
};

// Copies every stored entry whose name the process environment map does not
// have into the map, so that variables saved in an earlier run are seen again;
// variables given to the process explicitly win. Called once at start-up; it
// first removes the store's temporaries that killed writers left behind.
std::error_code applyUserKeysToEnvironment(const UserKeyStore& store);

}  // namespace morvi::platform
