#include "platform/win32/input.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/keyboard_layout.h"
#include "platform/win32/last_error.h"
#include "platform/win32/monitor.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

namespace {

constexpr std::uintptr_t kCursorBase = 0x7C000000;
constexpr int kSystemCursors[] = {32512, 32513, 32514, 32515, 32642, 32643, 32644, 32645, 32646, 32648, 32649};

HWND focusAfterActivation(HWND active) {
    Lock lock(sys().mutex);
    HWND focus = sys().focus;
    if (focus && (!active || rootOf(focus) != active)) {
        return focus;  // focus left behind in a window that is no longer active
    }
    return nullptr;
}

}  // namespace

namespace detail {

void setActiveWindow(HWND handle, WORD how) {
    HWND previous = nullptr;
    {
        Lock lock(sys().mutex);
        previous = sys().active;
        if (previous == handle) {
            return;
        }
        if (handle) {
            Window* window = findWindow(handle);
            if (!window || window->parent || window->messageOnly) {
                return;
            }
            bringToTopLocked(handle);
        }
        sys().active = handle;
    }
    if (previous && IsWindow(previous)) {
        SendMessageW(previous, WM_NCACTIVATE, 0, 0);
        SendMessageW(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(previous)),
                     reinterpret_cast<LPARAM>(handle));
    }
    if (handle && IsWindow(handle)) {
        SendMessageW(handle, WM_NCACTIVATE, 1, 0);
        SendMessageW(handle, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(handle)), reinterpret_cast<LPARAM>(previous));
    }
    if (focusAfterActivation(handle)) {
        SetFocus(nullptr);
    }
    if (previous && IsWindow(previous)) {
        afterPresentableChange(previous);
    }
    if (handle) {
        afterPresentableChange(handle);
    }
}

void activateNextAfterLosing(HWND leaving) {
    HWND next = nullptr;
    {
        Lock lock(sys().mutex);
        auto usable = [&](HWND candidate) {
            Window* window = findWindow(candidate);
            return window && candidate != leaving && !window->destroying && (window->style & WS_VISIBLE) &&
                   !(window->style & WS_DISABLED) && !(window->exStyle & WS_EX_NOACTIVATE) &&
                   window->showState != ShowState::Minimized && rootOwnerOf(candidate) != leaving;
        };
        Window* window = findWindow(leaving);
        if (window && window->owner && usable(window->owner)) {
            next = window->owner;
        } else {
            for (HWND candidate : sys().topLevels) {
                if (usable(candidate)) {
                    next = candidate;
                    break;
                }
            }
        }
    }
    setActiveWindow(next, WA_ACTIVE);
}

void resetInputStateLocked() {
    System& s = sys();
    s.focus = s.active = s.capture = s.mouseOver = s.trackingLeave = nullptr;
    s.cursorPoint = POINT{};
    s.cursor = nullptr;
    s.asyncKeys.fill(0);
    s.lastClick = MouseClick{};
    s.pens.clear();
}

}  // namespace detail

HWND SetFocus(HWND handle) {
    HWND previous = nullptr;
    HWND top = nullptr;
    HWND active = nullptr;
    {
        Lock lock(sys().mutex);
        previous = sys().focus;
        if (handle) {
            Window* window = findWindow(handle);
            if (!window) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (!ownedByCurrentThread(*window)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            if ((window->style & WS_DISABLED) || window->messageOnly) {
                return nullptr;
            }
            top = rootOf(handle);
            active = sys().active;
        }
        if (handle == previous) {
            return previous;
        }
    }
    if (handle && top != active) {
        setActiveWindow(top, WA_ACTIVE);
    }
    {
        Lock lock(sys().mutex);
        previous = sys().focus;
        if (previous == handle) {
            return previous;
        }
        if (handle && !findWindow(handle)) {
            return nullptr;
        }
        sys().focus = handle;
    }
    if (previous && IsWindow(previous)) {
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    }
    bool stillFocused = false;
    {
        Lock lock(sys().mutex);
        stillFocused = handle && sys().focus == handle && findWindow(handle);
    }
    if (stillFocused) {
        SendMessageW(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND GetFocus() {
    Lock lock(sys().mutex);
    Window* window = findWindow(sys().focus);
    return window && ownedByCurrentThread(*window) ? sys().focus : nullptr;
}

HWND SetActiveWindow(HWND handle) {
    HWND previous = nullptr;
    {
        Lock lock(sys().mutex);
        previous = sys().active;
        if (handle) {
            Window* window = findWindow(handle);
            if (!window) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (window->parent) {
                return nullptr;
            }
        }
    }
    setActiveWindow(handle, WA_ACTIVE);
    return previous;
}

HWND GetActiveWindow() {
    Lock lock(sys().mutex);
    return sys().active;
}

BOOL SetForegroundWindow(HWND handle) {
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        handle = rootOf(handle);
    }
    setActiveWindow(handle, WA_ACTIVE);
    return 1;
}

HWND GetForegroundWindow() {
    Lock lock(sys().mutex);
    return sys().active;
}

HWND SetCapture(HWND handle) {
    HWND previous = nullptr;
    {
        Lock lock(sys().mutex);
        if (!findWindow(handle)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        previous = sys().capture;
        sys().capture = handle;
    }
    if (previous && previous != handle && IsWindow(previous)) {
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    }
    return previous;
}

BOOL ReleaseCapture() {
    HWND previous = nullptr;
    {
        Lock lock(sys().mutex);
        previous = sys().capture;
        sys().capture = nullptr;
    }
    if (previous && IsWindow(previous)) {
        SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return 1;
}

HWND GetCapture() {
    Lock lock(sys().mutex);
    return sys().capture;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(sys().mutex);
    if (track->dwFlags & TME_QUERY) {
        track->dwFlags = sys().trackingLeave ? TME_LEAVE : 0;
        track->hwndTrack = sys().trackingLeave;
        return 1;
    }
    Window* window = findWindow(track->hwndTrack);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (track->dwFlags & TME_CANCEL) {
        if ((track->dwFlags & TME_LEAVE) && sys().trackingLeave == track->hwndTrack) {
            sys().trackingLeave = nullptr;
        }
        return 1;
    }
    if (!(track->dwFlags & TME_LEAVE)) {
        return 1;
    }
    if (sys().mouseOver != track->hwndTrack) {
        // Asked while the mouse is elsewhere: the leave is due at once.
        postLocked(*window->queue, MSG{track->hwndTrack, WM_MOUSELEAVE, 0, 0, messageTime(), sys().cursorPoint});
        return 1;
    }
    sys().trackingLeave = track->hwndTrack;
    return 1;
}

HCURSOR LoadCursorW(HINSTANCE, const char* name) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    if (std::find(std::begin(kSystemCursors), std::end(kSystemCursors), id) == std::end(kSystemCursors)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(kCursorBase + static_cast<std::uintptr_t>(id));
}

int systemCursorId(HCURSOR cursor) {
    auto value = reinterpret_cast<std::uintptr_t>(cursor);
    if (value < kCursorBase || value > kCursorBase + 0xFFFF) {
        return 0;
    }
    return static_cast<int>(value - kCursorBase);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = nullptr;
    {
        Lock lock(sys().mutex);
        previous = sys().cursor;
        sys().cursor = cursor;
    }
    if (previous != cursor) {
        backend().cursorChanged(cursor);
    }
    return previous;
}

HCURSOR GetCursor() {
    Lock lock(sys().mutex);
    return sys().cursor;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(sys().mutex);
    *point = sys().cursorPoint;
    return 1;
}

short GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) {
        return 0;
    }
    Lock lock(sys().mutex);
    BYTE state = currentQueueLocked()->keyState[static_cast<size_t>(virtualKey)];
    return static_cast<short>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

short GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) {
        return 0;
    }
    Lock lock(sys().mutex);
    BYTE state = sys().asyncKeys[static_cast<size_t>(virtualKey)];
    return static_cast<short>((state & 0x80) ? 0x8000 : 0);
}

UINT MapVirtualKeyW(UINT code, UINT mapType) {
    switch (mapType) {
        case MAPVK_VK_TO_VSC: {
            const KeyInfo* key = keyInfoByVirtualKey(static_cast<int>(code));
            return key ? static_cast<UINT>(key->scanCode) : 0;
        }
        case MAPVK_VSC_TO_VK: {
            const KeyInfo* key = keyInfoByScanCode(static_cast<int>(code), false);
            return key ? static_cast<UINT>(key->virtualKey) : 0;
        }
        case MAPVK_VK_TO_CHAR: {
            BYTE none[256] = {};
            unsigned character = characterOfKey(static_cast<int>(code), none);
            if (character >= 'a' && character <= 'z') {
                character -= 'a' - 'A';
            }
            return character;
        }
        default:
            return 0;
    }
}

int GetKeyNameTextW(LONG lParam, char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) {
        return 0;
    }
    int scan = (lParam >> 16) & 0xFF;
    bool extended = (lParam >> 24) & 1;
    const KeyInfo* key = keyInfoByScanCode(scan, extended);
    if (!key) {
        buffer[0] = '\0';
        return 0;
    }
    int length = std::min(static_cast<int>(key->name.size()), bufferSize - 1);
    std::memcpy(buffer, key->name.data(), static_cast<size_t>(length));
    buffer[length] = '\0';
    return length;
}

int GetSystemMetricsForDpi(int index, UINT dpi) {
    auto scaled = [&](int value) { return MulDiv(value, static_cast<int>(dpi), 96); };
    Lock lock(sys().mutex);
    const auto& monitors = sys().monitors;
    const Monitor& primary = monitors.front();
    RECT all = primary.rect;
    for (const Monitor& m : monitors) {
        all.left = std::min(all.left, m.rect.left);
        all.top = std::min(all.top, m.rect.top);
        all.right = std::max(all.right, m.rect.right);
        all.bottom = std::max(all.bottom, m.rect.bottom);
    }
    switch (index) {
        case SM_CXSCREEN:
            return primary.rect.right - primary.rect.left;
        case SM_CYSCREEN:
            return primary.rect.bottom - primary.rect.top;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return scaled(17);
        case SM_CYCAPTION:
            return scaled(23);
        case SM_CXICON:
        case SM_CYICON:
            return scaled(32);
        case SM_CXSMICON:
        case SM_CYSMICON:
            return scaled(16);
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
        case SM_CXDRAG:
        case SM_CYDRAG:
            return scaled(4);
        case SM_XVIRTUALSCREEN:
            return all.left;
        case SM_YVIRTUALSCREEN:
            return all.top;
        case SM_CXVIRTUALSCREEN:
            return all.right - all.left;
        case SM_CYVIRTUALSCREEN:
            return all.bottom - all.top;
        case SM_CMONITORS:
            return static_cast<int>(monitors.size());
        default:
            return 0;
    }
}

int GetSystemMetrics(int index) {
    // Metrics for the system DPI, which is the primary monitor's.
    UINT dpi = GetDpiForSystem();
    switch (index) {
        case SM_CXSCREEN:
        case SM_CYSCREEN:
        case SM_XVIRTUALSCREEN:
        case SM_YVIRTUALSCREEN:
        case SM_CXVIRTUALSCREEN:
        case SM_CYVIRTUALSCREEN:
        case SM_CMONITORS:
            return GetSystemMetricsForDpi(index, 96);
        default:
            return GetSystemMetricsForDpi(index, dpi);
    }
}

UINT GetDoubleClickTime() { return 500; }

BOOL SystemParametersInfoW(UINT action, UINT, LPVOID value, UINT) {
    if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    switch (action) {
        case SPI_GETWORKAREA: {
            Lock lock(sys().mutex);
            *static_cast<RECT*>(value) = sys().monitors.front().work;
            return 1;
        }
        case SPI_GETWHEELSCROLLLINES:
            *static_cast<UINT*>(value) = 3;
            return 1;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

BOOL GetPointerType(UINT32 pointerId, POINTER_INPUT_TYPE* type) {
    if (!type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (pointerId == 1) {
        *type = PT_MOUSE;
        return 1;
    }
    Lock lock(sys().mutex);
    auto it = sys().pens.find(pointerId);
    if (it == sys().pens.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *type = PT_PEN;
    return 1;
}

BOOL GetPointerInfo(UINT32 pointerId, POINTER_INFO* info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(sys().mutex);
    auto it = sys().pens.find(pointerId);
    if (it == sys().pens.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const PenState& pen = it->second;
    *info = POINTER_INFO{};
    info->pointerType = PT_PEN;
    info->pointerId = pointerId;
    info->frameId = pen.frame;
    info->pointerFlags = pen.flags;
    info->hwndTarget = pen.target;
    info->ptPixelLocation = pen.point;
    info->ptPixelLocationRaw = pen.point;
    // HIMETRIC: hundredths of a millimetre at 96 pixels per inch.
    info->ptHimetricLocation = POINT{MulDiv(pen.point.x, 2540, 96), MulDiv(pen.point.y, 2540, 96)};
    info->ptHimetricLocationRaw = info->ptHimetricLocation;
    info->dwTime = pen.time;
    return 1;
}

}  // namespace morvi::win32
