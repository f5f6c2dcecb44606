#pragma once
// The operating system's notions the settings layer needs: where the user's
// data and documents live, replacing a file in one step, and the user's
// persistent environment variables (API keys among them).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvi::platform {

class ISettingsPlatform {
public:
    virtual ~ISettingsPlatform() = default;
    // The program's data folder (not created).
    virtual std::filesystem::path dataFolder() const = 0;
    // The program's folder among the user's documents (not created).
    virtual std::filesystem::path documentsFolder() const = 0;
    // Moves source over target durably; on failure deletes the source and leaves
    // the target as it was.
    virtual bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target) const = 0;
    // The variable in the process environment: none when unknown (or the name is
    // empty), an empty text when it is set to nothing.
    virtual std::optional<std::string> environmentVariable(std::string_view name) const = 0;
    // Stores a persistent user variable and sets it in the process environment;
    // none or an empty value removes it. On false nothing has changed.
    virtual bool setUserEnvironmentVariable(std::string_view name, std::optional<std::string_view> value) const = 0;
    virtual bool isSupported() const = 0;
    virtual std::string platformName() const = 0;
};

// The process-wide platform object, made on first use.
ISettingsPlatform& settingsPlatform();

// A non-zero 64-bit identifier that does not repeat across processes.
std::uint64_t newUniqueId64();

// 64-bit FNV-1a over the bytes, continuing from `hash`.
std::uint64_t fnv1a64(const void* bytes, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325ULL);

}  // namespace morvi::platform
