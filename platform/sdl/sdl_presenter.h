#pragma once
// The SDL presenter: each unowned top-level window of the layer becomes an
// SDL window showing its composed pixels (owned layered pop-ups included),
// and SDL's events become the layer's input. It runs on the thread that
// starts it, which must be the thread that runs the message loop.

#include <cstdint>
#include <optional>

#include "platform/win32_base/types.h"

namespace morvi::win32 {

// Starts SDL video and installs the presenter; false (and nothing changed)
// when SDL cannot open a display.
bool startSdlPresenter();

// Chooses the backend at start-up: headless when MORVI_HEADLESS is "1", when
// neither DISPLAY nor WAYLAND_DISPLAY is set, or when SDL cannot start;
// otherwise the SDL presenter. Returns the installed backend's name.
const char* startWindowSystem();

// The pixel last presented at a client point of an unowned top-level
// window's SDL window (0xAARRGGBB); none when the window has no SDL window
// or the point is outside it. For smoke tests and diagnostics.
std::optional<std::uint32_t> presentedPixel(HWND window, int x, int y);
// The SDL window id of an unowned top-level window; 0 when it has none.
std::uint32_t sdlWindowIdOf(HWND window);

}  // namespace morvi::win32
