#include "windows/main_window_shell.h"

#include "platform/win32/dwm.h"
#include "platform/win32/monitor.h"
#include "platform/win32/window.h"
#include "windows/application_state.h"

namespace morvi::windows {

using namespace win32;

void applyDarkWindowFrame(HWND window) {
    const BOOL dark = 1;
    if (DwmSetWindowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark)) != S_OK) {
        DwmSetWindowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE_BEFORE_20H1, &dark, sizeof(dark));
    }
    const COLORREF black = 0x00000000;
    const COLORREF white = 0x00FFFFFF;
    DwmSetWindowAttribute(window, DWMWA_BORDER_COLOR, &black, sizeof(black));
    DwmSetWindowAttribute(window, DWMWA_CAPTION_COLOR, &black, sizeof(black));
    DwmSetWindowAttribute(window, DWMWA_TEXT_COLOR, &white, sizeof(white));
}

void enterFullScreen(HWND window, bool savePlacement) {
    ApplicationState* state = applicationStateOf(window);
    if (state == nullptr || state->displayMode == DisplayMode::fullScreen) return;
    MONITORINFO monitorInfo;
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &monitorInfo)) return;

    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (savePlacement) {
        GetWindowPlacement(window, &state->savedPlacement.placement);
        state->savedPlacement.style = style;
        state->savedPlacement.exStyle = exStyle;
    }
    state->displayMode = DisplayMode::fullScreen;
    SetWindowLongPtrW(
        window, GWL_STYLE,
        static_cast<LONG_PTR>((static_cast<DWORD>(style) & ~WS_OVERLAPPEDWINDOW) | WS_POPUP | WS_CLIPCHILDREN));
    SetWindowLongPtrW(window, GWL_EXSTYLE, static_cast<LONG_PTR>(static_cast<DWORD>(exStyle) & ~WS_EX_WINDOWEDGE));
    const RECT& area = monitorInfo.rcMonitor;
    SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

std::vector<std::filesystem::path>& pendingModelPaths() {
    static std::vector<std::filesystem::path> paths;
    return paths;
}

bool preTranslateKeyBinding(HWND /*mainWindow*/, UINT /*virtualKey*/, bool /*systemKey*/) {
    // System keys are never consumed, and every binding checked here acts on the
    // tile context menu, which the main window does not have yet: no key is
    // consumed, and the child receives it as usual.
    return false;
}

}  // namespace morvi::windows
