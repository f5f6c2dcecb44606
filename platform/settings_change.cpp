#include "platform/settings_change.h"

#include <mutex>
#include <utility>

namespace morvi::platform {
namespace {

std::mutex& broadcasterMutex() {
    static std::mutex mutex;
    return mutex;
}

SettingsChangeBroadcaster& installedBroadcaster() {
    static SettingsChangeBroadcaster broadcaster;
    return broadcaster;
}

}  // namespace

SettingsChangeBroadcaster setSettingsChangeBroadcaster(SettingsChangeBroadcaster broadcaster) {
    std::lock_guard lock(broadcasterMutex());
    return std::exchange(installedBroadcaster(), std::move(broadcaster));
}

void broadcastSettingsChange(std::string_view area) {
    SettingsChangeBroadcaster broadcaster;
    {
        // Called outside the lock, so that a broadcaster may replace itself.
        std::lock_guard lock(broadcasterMutex());
        broadcaster = installedBroadcaster();
    }
    if (broadcaster) broadcaster(area);
}

}  // namespace morvi::platform
