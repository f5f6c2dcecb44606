#include <algorithm>
#include <cstring>

#include "platform/win32/input.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/paint.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

namespace {

HWND parentOf(HWND handle) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    return window && (window->style & WS_CHILD) ? window->parent : nullptr;
}

LRESULT hitTest(HWND handle, LPARAM lParam) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        return HTNOWHERE;
    }
    RECT screen = screenRectOf(*window);
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&screen, point) ? HTCLIENT : HTNOWHERE;
}

LRESULT setCursorDefault(HWND handle, WPARAM wParam, LPARAM lParam) {
    if (HWND parent = parentOf(handle)) {
        if (SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) {
            return 1;
        }
    }
    if (static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))) != HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return 0;
    }
    HCURSOR cursor = nullptr;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        cursor = window ? window->windowClass->cursor : nullptr;
    }
    if (cursor) {
        SetCursor(cursor);
    }
    return 0;
}

LRESULT textCopy(HWND handle, WPARAM size, LPARAM buffer) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    char* out = reinterpret_cast<char*>(buffer);
    if (!window || !out || size == 0) {
        return 0;
    }
    // Never cut a UTF-8 sequence in two.
    size_t length = std::min(window->text.size(), static_cast<size_t>(size - 1));
    while (length > 0 && length < window->text.size() &&
           (static_cast<unsigned char>(window->text[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::memcpy(out, window->text.data(), length);
    out[length] = '\0';
    return static_cast<LRESULT>(length);
}

void windowPosChanged(HWND handle, const WINDOWPOS* position) {
    if (!position) {
        return;
    }
    WPARAM kind = SIZE_RESTORED;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            return;
        }
        kind = window->showState == ShowState::Minimized   ? SIZE_MINIMIZED
               : window->showState == ShowState::Maximized ? SIZE_MAXIMIZED
                                                           : SIZE_RESTORED;
    }
    if (!(position->flags & SWP_NOSIZE) || (position->flags & SWP_FRAMECHANGED)) {
        SendMessageW(handle, WM_SIZE, kind, MAKELPARAM(position->cx, position->cy));
    }
    if (!(position->flags & SWP_NOMOVE)) {
        SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(position->x, position->y));
    }
}

LRESULT syscommand(HWND handle, WPARAM wParam) {
    switch (wParam & 0xFFF0) {
        case SC_RESTORE:
            ShowWindow(handle, SW_RESTORE);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(handle, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(handle, SW_MAXIMIZE);
            return 0;
        case SC_CLOSE:
            PostMessageW(handle, WM_CLOSE, 0, 0);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure ? procedure(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return 1;
        case WM_CLOSE:
            DestroyWindow(handle);
            return 0;
        case WM_NCHITTEST:
            return hitTest(handle, lParam);
        case WM_SETCURSOR:
            return setCursorDefault(handle, wParam, lParam);
        case WM_MOUSEACTIVATE:
            if (HWND parent = parentOf(handle)) {
                if (LRESULT answer = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam)) {
                    return answer;
                }
            }
            return MA_ACTIVATE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
                SetFocus(handle);
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(handle, &paint);
            EndPaint(handle, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return eraseWithClassBrush(handle, reinterpret_cast<HDC>(wParam));
        case WM_WINDOWPOSCHANGED:
            windowPosChanged(handle, reinterpret_cast<const WINDOWPOS*>(lParam));
            return 0;
        case WM_SETTEXT: {
            Lock lock(sys().mutex);
            Window* window = findWindow(handle);
            if (!window) {
                return 0;
            }
            const char* text = reinterpret_cast<const char*>(lParam);
            window->text = text ? text : "";
            lock.unlock();
            if (parentOf(handle) == nullptr) {
                afterPresentableChange(handle);
            }
            return 1;
        }
        case WM_GETTEXT:
            return textCopy(handle, wParam, lParam);
        case WM_GETTEXTLENGTH: {
            Lock lock(sys().mutex);
            Window* window = findWindow(handle);
            return window ? static_cast<LRESULT>(window->text.size()) : 0;
        }
        case WM_SETICON: {
            Lock lock(sys().mutex);
            Window* window = findWindow(handle);
            if (!window) {
                return 0;
            }
            HICON& slot = wParam == ICON_BIG ? window->bigIcon : window->smallIcon;
            HICON previous = slot;
            slot = reinterpret_cast<HICON>(lParam);
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_GETICON: {
            Lock lock(sys().mutex);
            Window* window = findWindow(handle);
            if (!window) {
                return 0;
            }
            return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? window->bigIcon : window->smallIcon);
        }
        case WM_SYSCOMMAND:
            return syscommand(handle, wParam);
        case WM_CANCELMODE:
            // Whatever mouse mode the window was in ends with its capture.
            if (GetCapture() == handle) {
                ReleaseCapture();
            }
            return 0;
        case WM_SYSKEYDOWN:
            if (wParam == static_cast<WPARAM>(VK_F1 + 3) && (lParam & (1 << 29))) {
                // Alt+F4 closes the top-level window.
                HWND top = GetAncestor(handle, GA_ROOT);
                PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
        case WM_CONTEXTMENU:
            // Unhandled wheel and context-menu requests go to the parent.
            if (HWND parent = parentOf(handle)) {
                return SendMessageW(parent, message, wParam, lParam);
            }
            return 0;
        case WM_POINTERDOWN:
        case WM_POINTERUP:
        case WM_POINTERUPDATE:
            promotePointerToMouse(handle, message, wParam, lParam);
            return 0;
        default:
            return 0;
    }
}

}  // namespace morvi::win32
