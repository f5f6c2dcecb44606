#include "runtime/settings/windows_settings_platform.h"

#include <atomic>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/guid.h"
#include "platform/settings_change.h"
#include "platform/user_key_store.h"

namespace morvi::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kProductFolder = "MorviCAD";

bool hasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

void appendLittleEndian(std::uint8_t (&out)[8], std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

fs::path WindowsSettingsPlatform::dataFolder() const { return platform::dataFolder(); }

fs::path WindowsSettingsPlatform::documentsFolder() const {
    const auto profile = environmentValue("USERPROFILE");
    if (profile && !profile->empty()) return fs::path(*profile) / "Documents" / kProductFolder;
    const fs::path home = homeFolder();
    if (!home.empty()) return home / "Documents" / kProductFolder;
    return dataFolder() / "Documents";
}

bool WindowsSettingsPlatform::replaceFile(const fs::path& source, const fs::path& target) const {
    return !platform::replaceFile(source, target);
}

std::optional<std::string> WindowsSettingsPlatform::environmentVariable(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    return environmentValue(name);
}

fs::path WindowsSettingsPlatform::keyStoreFile() const {
    return keyStoreFile_.empty() ? UserKeyStore::defaultFile() : keyStoreFile_;
}

bool WindowsSettingsPlatform::setProcessVariable(std::string_view name, std::optional<std::string_view> value) const {
    return setter_ != nullptr ? setter_(name, value) : setEnvironmentValue(name, value);
}

bool WindowsSettingsPlatform::setUserEnvironmentVariable(std::string_view name,
                                                         std::optional<std::string_view> value) const {
    if (!isValidEnvironmentName(name)) return false;
    if (value && value->empty()) value.reset();
    if (value && hasNul(*value)) return false;

    UserKeyStore store(keyStoreFile());
    std::error_code readError;
    const std::optional<SecretValue> previousStored = store.read(name, readError);
    // Without the previous value a failure could not be undone.
    if (readError) return false;
    const std::optional<std::string> previousProcess = environmentValue(name);

    const std::error_code writeError = value ? store.write(name, *value) : store.remove(name);
    if (writeError) return false;

    if (setProcessVariable(name, value)) {
        broadcastSettingsChange("Environment");
        return true;
    }

    if (previousStored) {
        store.write(name, previousStored->reveal());
    } else {
        store.remove(name);
    }
    if (previousProcess) {
        setEnvironmentValue(name, std::string_view(*previousProcess));
    } else {
        setEnvironmentValue(name, std::nullopt);
    }
    return false;
}

ISettingsPlatform& settingsPlatform() {
    static WindowsSettingsPlatform platform;
    return platform;
}

std::uint64_t fnv1a64(const void* bytes, std::size_t size, std::uint64_t hash) {
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::uint64_t newUniqueId64() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t hash = 0;
    if (const auto guid = newGuid()) {
        hash = fnv1a64(guid->bytes.data(), guid->bytes.size());
    } else {
        std::uint8_t word[8];
        hash = 0xcbf29ce484222325ULL;
        appendLittleEndian(word, fileTimeNow());
        hash = fnv1a64(word, sizeof word, hash);
        appendLittleEndian(word, static_cast<std::uint64_t>(static_cast<std::uint32_t>(::getpid())));
        hash = fnv1a64(word, sizeof word, hash);
        appendLittleEndian(word, counter.fetch_add(1, std::memory_order_relaxed));
        hash = fnv1a64(word, sizeof word, hash);
    }
    return hash == 0 ? 1 : hash;
}

}  // namespace morvi::platform
