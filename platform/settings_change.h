#pragma once
// The settings-change broadcast: after a persistent user setting changes (an
// environment variable saved to the user key store, for example) the window
// layer tells its top-level windows. The layer installs the broadcaster at
// start-up; until then broadcasting does nothing.

#include <functional>
#include <string_view>

namespace morvi::platform {

// Receives the area that changed, e.g. "Environment".
using SettingsChangeBroadcaster = std::function<void(std::string_view area)>;

// Installs the broadcaster (an empty function restores the no-op); returns the
// previous one.
SettingsChangeBroadcaster setSettingsChangeBroadcaster(SettingsChangeBroadcaster broadcaster);
void broadcastSettingsChange(std::string_view area);

}  // namespace morvi::platform
