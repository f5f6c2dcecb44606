#pragma once
// The main window: its class, its private messages and timers, and its window
// procedure. Everything the application does after start-up happens in the
// procedure, on the user-interface thread.

#include "platform/win32/window_messages.h"
#include "platform/win32_base/types.h"

namespace morvi::windows {

inline constexpr const char* kMainWindowClassName = "MorviCadWindow";
inline constexpr const char* kMainWindowTitle = "MorviCAD";
inline constexpr int kMainWindowWidth = 1280;
inline constexpr int kMainWindowHeight = 800;

// Private messages other threads and the window itself post to the window.
inline constexpr win32::UINT kFrameReadyMessage = win32::WM_APP + 0x01;
// The renderer's statistics changed: the status line refreshes.
inline constexpr win32::UINT kRendererStatisticsMessage = win32::WM_APP + 0x03;
inline constexpr win32::UINT kOpenPendingModelsMessage = win32::WM_APP + 0x46;

// The panel and preview tick.
inline constexpr win32::UINT_PTR kPanelTimerId = 8;
inline constexpr win32::UINT kPanelTimerMilliseconds = 50;

win32::LRESULT windowProcedure(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);

// Whether the window is of the main window class.
bool isMainWindow(win32::HWND window);

}  // namespace morvi::windows
