#pragma once
// The software renderer as the main window uses it: frames and statistics
// become the window's private messages, and workers run below normal
// priority.

#include <memory>

#include "platform/win32_base/types.h"

namespace morvi::settings {
struct DisplaySettings;
}

namespace morvi::viewport {
class IRenderer;
}

namespace morvi::windows {

// WM_APP + 1 after each published frame, WM_APP + 3 after each frame-time
// update, both posted to `window`.
[[nodiscard]] std::unique_ptr<viewport::IRenderer> makeWindowsCpuRenderer(win32::HWND window,
                                                                          const settings::DisplaySettings& settings);

}  // namespace morvi::windows
