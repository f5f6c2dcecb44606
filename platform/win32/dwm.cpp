#include "platform/win32/dwm.h"

#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

HRESULT DwmSetWindowAttribute(HWND handle, DWORD attribute, const void* value, DWORD size) {
    if (!value) {
        return E_INVALIDARG;
    }
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            return E_INVALIDARG;
        }
        switch (attribute) {
            case DWMWA_CLOAK: {
                // Only top-level windows can be cloaked.
                if (size != sizeof(BOOL) || window->parent) {
                    return E_INVALIDARG;
                }
                bool cloak = *static_cast<const BOOL*>(value) != 0;
                if (cloak == window->cloaked) {
                    return S_OK;
                }
                window->cloaked = cloak;
                break;
            }
            case DWMWA_USE_IMMERSIVE_DARK_MODE:
            case DWMWA_USE_IMMERSIVE_DARK_MODE_BEFORE_20H1:
            case DWMWA_NCRENDERING_POLICY:
            case DWMWA_TRANSITIONS_FORCEDISABLED:
            case DWMWA_WINDOW_CORNER_PREFERENCE:
            case DWMWA_BORDER_COLOR:
            case DWMWA_CAPTION_COLOR:
            case DWMWA_TEXT_COLOR:
                // Frame appearance belongs to the desktop here; accepted as given.
                return size == sizeof(DWORD) ? S_OK : E_INVALIDARG;
            default:
                return E_INVALIDARG;
        }
    }
    afterPresentableChange(handle);
    return S_OK;
}

HRESULT DwmGetWindowAttribute(HWND handle, DWORD attribute, void* value, DWORD size) {
    if (!value) {
        return E_INVALIDARG;
    }
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        return E_INVALIDARG;
    }
    if (attribute == DWMWA_CLOAKED && size == sizeof(DWORD)) {
        *static_cast<DWORD*>(value) = window->cloaked ? DWM_CLOAKED_APP : 0;
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT DwmFlush() { return S_OK; }

}  // namespace morvi::win32
