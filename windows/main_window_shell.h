#pragma once
// Shell commands of the main window that start-up and the message loop use:
// the window frame, full screen, the models waiting to be opened and the
// key-binding pre-translation.

#include <filesystem>
#include <vector>

#include "platform/win32_base/types.h"

namespace morvi::windows {

// Asks for the dark frame (immersive dark mode, the older attribute when the
// newer is refused) with black border and caption and white caption text.
// Failures are ignored: the frame is a matter of looks.
void applyDarkWindowFrame(win32::HWND window);

// Turns the window into a borderless popup covering its nearest monitor and
// marks its state full screen; with savePlacement, first keeps its placement
// and styles in the state. No effect without a state, when the state is
// already full screen, or when the monitor cannot be queried.
void enterFullScreen(win32::HWND window, bool savePlacement);

// The model paths waiting to be opened, process-wide; used on the
// user-interface thread only.
std::vector<std::filesystem::path>& pendingModelPaths();

// Offers a key pressed in a child of the main window to the key bindings
// before the child sees it; true when it consumed the key. System keys are
// never consumed. The bindings act on the tile context menu, so without that
// menu (not built yet) no key is consumed.
bool preTranslateKeyBinding(win32::HWND mainWindow, win32::UINT virtualKey, bool systemKey);

}  // namespace morvi::windows
