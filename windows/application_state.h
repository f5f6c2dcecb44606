#pragma once
// The per-window state of the main window, kept in its GWLP_USERDATA from
// WM_CREATE to WM_DESTROY. It grows with the subsystems that live in the
// main window; today it holds what start-up and the window shell use.

#include <memory>
#include <vector>

#include "application/settings_file.h"
#include "platform/win32/window.h"
#include "platform/win32_base/types.h"

namespace morvi::viewport {
class RenderScene;
}

namespace morvi::windows {

class StartupWindow;

enum class DisplayMode { normal, fullScreen };

// The window's placement and styles from before it went full screen.
struct SavedPlacement {
    win32::WINDOWPLACEMENT placement;
    win32::LONG_PTR style = 0;
    win32::LONG_PTR exStyle = 0;
};

struct ApplicationState {
    win32::HWND window = nullptr;
    std::shared_ptr<const viewport::RenderScene> shownScene;
    settings::ApplicationSettings settings;
    // Borrowed from the application run until the first frame is presented.
    StartupWindow* startupWindow = nullptr;
    bool mainWindowCloaked = false;
    // Owned windows cloaked and hidden for start-up, revealed with the first frame.
    std::vector<win32::HWND> startupHiddenWindows;
    DisplayMode displayMode = DisplayMode::normal;
    SavedPlacement savedPlacement;
    // A frame-ready request is queued and not yet handled.
    bool framePending = false;
};

// The creation record the application run hands to CreateWindowExW.
struct MainWindowCreateParams {
    std::shared_ptr<const viewport::RenderScene> scene;  // required
    StartupWindow* startupWindow = nullptr;              // may be null
};

// The state of a main window; null before WM_CREATE, after WM_DESTROY and for
// any other window.
ApplicationState* applicationStateOf(win32::HWND window);

// What cloakOwnedWindow works on: the main window and its state's list.
struct CloakOwnedContext {
    win32::HWND mainWindow = nullptr;
    std::vector<win32::HWND>* cloaked = nullptr;
};

// Enumeration callback over the top-level windows of the user-interface
// thread (context: a CloakOwnedContext*): a visible window owned by the main
// window, directly or through a chain of owners, is cloaked, hidden and
// recorded. Always continues the enumeration.
win32::BOOL cloakOwnedWindow(win32::HWND window, win32::LPARAM context);

}  // namespace morvi::windows
