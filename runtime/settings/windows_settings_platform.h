#pragma once
// The settings platform on this system's kernel services: persistent user
// variables live in the user key store (a 0600 file), the process environment
// is the platform's environment map.

#include <filesystem>
#include <optional>
#include <string_view>

#include "runtime/settings/settings_platform.h"

namespace morvi::platform {

class WindowsSettingsPlatform final : public ISettingsPlatform {
public:
    // Sets or removes a variable of the process environment; true on success.
    using EnvironmentSetter = bool (*)(std::string_view name, std::optional<std::string_view> value);

    // The default store file is looked up at each call, so it follows the
    // environment; tests may give their own file and environment setter.
    WindowsSettingsPlatform() = default;
    WindowsSettingsPlatform(std::filesystem::path keyStoreFile, EnvironmentSetter setter)
        : keyStoreFile_(std::move(keyStoreFile)), setter_(setter) {}

    std::filesystem::path dataFolder() const override;
    std::filesystem::path documentsFolder() const override;
    bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target) const override;
    std::optional<std::string> environmentVariable(std::string_view name) const override;
    bool setUserEnvironmentVariable(std::string_view name, std::optional<std::string_view> value) const override;
    bool isSupported() const override { return true; }
    std::string platformName() const override { return "linux"; }

private:
    std::filesystem::path keyStoreFile() const;
    bool setProcessVariable(std::string_view name, std::optional<std::string_view> value) const;

    std::filesystem::path keyStoreFile_;
    EnvironmentSetter setter_ = nullptr;
};

}  // namespace morvi::platform
