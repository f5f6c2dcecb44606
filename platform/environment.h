#pragma once
// The process environment as the program sees it: a map guarded by a mutex and
// seeded once from the environment the process started with. Changes stay in
// the map (setenv is never called after start, because it is not thread-safe);
// programs the process starts receive the map's contents.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvi::platform {

// None for an unknown or empty name; an empty string for a variable that exists
// with an empty value.
std::optional<std::string> environmentValue(std::string_view name);

// True when `name` may be stored: not empty, at most 32,766 bytes, and free of
// '=', NUL, line feed and carriage return.
bool isValidEnvironmentName(std::string_view name);

// Sets (a value) or removes (none) a variable in the map. False, with nothing
// changed, for an invalid name or a value containing NUL. Removing a variable
// that does not exist succeeds.
bool setEnvironmentValue(std::string_view name, std::optional<std::string_view> value);

// Every variable as "NAME=value", sorted by name: the environment block for a
// program the process starts.
std::vector<std::string> environmentBlock();

// Sets a variable only when the map has no entry of that name; true when set.
bool setEnvironmentValueIfAbsent(std::string_view name, std::string_view value);

}  // namespace morvi::platform
