#pragma once
// Input entering the window layer, routed exactly as device input is: hit
// testing (WM_NCHITTEST, HTTRANSPARENT, click-through layered windows),
// capture, leave tracking, double clicks, activation on click and the
// keyboard focus. The headless backend's tests and the SDL presenter both
// feed input through these calls.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_base/types.h"

namespace morvi::win32 {

enum class MouseButton { Left, Right, Middle, X1, X2 };

// Screen coordinates.
void injectMouseMove(int x, int y);
void injectMouseButton(MouseButton button, bool down);
// delta in wheel units (120 per notch); horizontal for WM_MOUSEHWHEEL.
void injectMouseWheel(int delta, bool horizontal = false);
// A key going down or up. With producesCharacters false, TranslateMessage
// makes no WM_CHAR from it because text input brings its own characters
// (injectCharacters).
void injectKey(int virtualKey, bool down, bool producesCharacters = true);
// WM_CHAR messages for the text (UTF-16 code units) to the focus window.
void injectCharacters(std::string_view utf8);

struct PenSample {
    UINT32 pointerId = 2;
    POINT point;  // screen
    bool inContact = false;
    bool inRange = true;
    bool barrelButton = false;
};
void injectPen(const PenSample& sample);

// Files dropped at a screen point: the window there, or its nearest
// ancestor, that accepts files receives WM_DROPFILES. False when none does.
bool injectDroppedFiles(POINT point, const std::vector<std::string>& paths);

}  // namespace morvi::win32
