#include "platform/environment.h"

#include <map>
#include <mutex>

extern char** environ;

namespace morvi::platform {
namespace {

constexpr std::size_t kMaxNameBytes = 32766;

struct EnvironmentMap {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> values;
};

EnvironmentMap& environmentMap() {
    static EnvironmentMap* map = [] {
        auto* seeded = new EnvironmentMap;  // lives until exit; other statics may read it late
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            const auto equals = text.find('=', text.empty() ? 0 : 1);
            if (equals == std::string_view::npos || equals == 0) continue;
            seeded->values.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
        }
        return seeded;
    }();
    return *map;
}

}  // namespace

bool isValidEnvironmentName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    return name.find_first_of(std::string_view("=\0\n\r", 4)) == std::string_view::npos;
}

std::optional<std::string> environmentValue(std::string_view name) {
    if (name.empty()) return std::nullopt;
    auto& map = environmentMap();
    std::lock_guard lock(map.mutex);
    const auto found = map.values.find(name);
    if (found == map.values.end()) return std::nullopt;
    return found->second;
}

bool setEnvironmentValue(std::string_view name, std::optional<std::string_view> value) {
    if (!isValidEnvironmentName(name)) return false;
    if (value && value->find('\0') != std::string_view::npos) return false;
    auto& map = environmentMap();
    std::lock_guard lock(map.mutex);
    if (!value) {
        const auto found = map.values.find(name);
        if (found != map.values.end()) map.values.erase(found);
        return true;
    }
    map.values.insert_or_assign(std::string(name), std::string(*value));
    return true;
}

bool setEnvironmentValueIfAbsent(std::string_view name, std::string_view value) {
    if (!isValidEnvironmentName(name) || value.find('\0') != std::string_view::npos) return false;
    auto& map = environmentMap();
    std::lock_guard lock(map.mutex);
    return map.values.try_emplace(std::string(name), std::string(value)).second;
}

std::vector<std::string> environmentBlock() {
    auto& map = environmentMap();
    std::lock_guard lock(map.mutex);
    std::vector<std::string> block;
    block.reserve(map.values.size());
    for (const auto& [name, value] : map.values) block.push_back(name + "=" + value);
    return block;
}

}  // namespace morvi::platform
