#include "windows/application_state.h"

#include "platform/win32/dwm.h"
#include "windows/main_window.h"

namespace morvi::windows {

using namespace win32;

ApplicationState* applicationStateOf(HWND window) {
    if (!isMainWindow(window)) return nullptr;
    return reinterpret_cast<ApplicationState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

BOOL cloakOwnedWindow(HWND window, LPARAM context) {
    const auto* cloak = reinterpret_cast<const CloakOwnedContext*>(context);
    if (cloak == nullptr || cloak->cloaked == nullptr || window == cloak->mainWindow) return 1;
    bool owned = false;
    // A chain of owners cannot loop, but a bound keeps a damaged tree from
    // holding the enumeration.
    HWND owner = GetWindow(window, GW_OWNER);
    for (int depth = 0; owner != nullptr && depth < 64; ++depth) {
        if (owner == cloak->mainWindow) {
            owned = true;
            break;
        }
        owner = GetWindow(owner, GW_OWNER);
    }
    if (!owned || !IsWindowVisible(window)) return 1;
    const BOOL on = 1;
    DwmSetWindowAttribute(window, DWMWA_CLOAK, &on, sizeof(on));
    ShowWindow(window, SW_HIDE);
    cloak->cloaked->push_back(window);
    return 1;
}

}  // namespace morvi::windows
