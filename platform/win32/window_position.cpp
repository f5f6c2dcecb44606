#include <algorithm>
#include <unistd.h>

#include "platform/win32/input.h"
#include "platform/win32/last_error.h"
#include "platform/win32/monitor.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

namespace {

bool isTopmostLocked(HWND handle) {
    Window* window = findWindow(handle);
    return window && (window->exStyle & WS_EX_TOPMOST);
}

std::vector<HWND>& siblingListLocked(Window& window) {
    if (window.parent) {
        return windowOf(window.parent).children;
    }
    return sys().topLevels;
}

bool ownsLocked(HWND owner, HWND handle) {
    Window* window = findWindow(handle);
    for (int guard = 0; window && window->owner && guard < 10000; ++guard) {
        if (window->owner == owner) {
            return true;
        }
        window = findWindow(window->owner);
    }
    return false;
}

// Owned windows stay above their owner; topmost owned windows stay in the
// topmost band, which is above anyway.
void raiseOwnedAboveLocked(HWND owner) {
    auto& list = sys().topLevels;
    std::vector<HWND> owned;
    for (HWND h : list) {
        if (ownsLocked(owner, h) && !isTopmostLocked(h)) {
            owned.push_back(h);
        }
    }
    if (owned.empty()) {
        return;
    }
    std::erase_if(list, [&](HWND h) { return std::find(owned.begin(), owned.end(), h) != owned.end(); });
    auto position = std::find(list.begin(), list.end(), owner);
    list.insert(position, owned.begin(), owned.end());
}

void placeInZOrderLocked(Window& window, HWND insertAfter, bool moveOwned) {
    auto& list = siblingListLocked(window);
    HWND handle = window.handle;
    if (insertAfter == HWND_TOPMOST) {
        if (!window.parent) window.exStyle |= WS_EX_TOPMOST;
        insertAfter = HWND_TOP;
    } else if (insertAfter == HWND_NOTOPMOST) {
        if (!window.parent) window.exStyle &= ~WS_EX_TOPMOST;
        insertAfter = HWND_TOP;
    } else if (insertAfter == HWND_BOTTOM) {
        if (!window.parent) window.exStyle &= ~WS_EX_TOPMOST;
    }
    std::erase(list, handle);
    auto firstOrdinary = window.parent
                             ? list.begin()
                             : std::find_if(list.begin(), list.end(), [](HWND h) { return !isTopmostLocked(h); });
    if (insertAfter == HWND_TOP) {
        list.insert((window.exStyle & WS_EX_TOPMOST) || window.parent ? list.begin() : firstOrdinary, handle);
    } else if (insertAfter == HWND_BOTTOM) {
        list.push_back(handle);
    } else {
        auto after = std::find(list.begin(), list.end(), insertAfter);
        if (after == list.end()) {
            list.insert(firstOrdinary, handle);
        } else {
            auto position = after + 1;
            // An ordinary window cannot go into the topmost band.
            if (!window.parent && !(window.exStyle & WS_EX_TOPMOST)) {
                position = std::max(position,
                                    std::find_if(list.begin(), list.end(), [](HWND h) { return !isTopmostLocked(h); }));
            }
            list.insert(position, handle);
        }
    }
    if (moveOwned && !window.parent) {
        raiseOwnedAboveLocked(handle);
    }
}

RECT maximizedRectLocked(const Window& window, HWND handle, Lock& lock) {
    const Monitor& monitor =
        monitorForRectLocked(window.showState == ShowState::Minimized ? window.normalRect : window.rect);
    MINMAXINFO info{};
    info.ptMaxSize = POINT{monitor.work.right - monitor.work.left, monitor.work.bottom - monitor.work.top};
    info.ptMaxPosition = POINT{0, 0};
    info.ptMinTrackSize = POINT{1, 1};
    info.ptMaxTrackSize =
        POINT{monitor.rect.right - monitor.rect.left + 24, monitor.rect.bottom - monitor.rect.top + 24};
    RECT work = monitor.work;
    sendLocked(lock, handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return RECT{work.left + info.ptMaxPosition.x, work.top + info.ptMaxPosition.y,
                work.left + info.ptMaxPosition.x + info.ptMaxSize.x,
                work.top + info.ptMaxPosition.y + info.ptMaxSize.y};
}

void checkDpiChange(HWND handle) {
    RECT suggested;
    UINT dpi = 96;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window || window->parent || !sys().perMonitorAware) {
            return;
        }
        dpi = monitorForRectLocked(window->rect).dpi;
        if (dpi == window->lastDpi) {
            return;
        }
        int width =
            MulDiv(window->rect.right - window->rect.left, static_cast<int>(dpi), static_cast<int>(window->lastDpi));
        int height =
            MulDiv(window->rect.bottom - window->rect.top, static_cast<int>(dpi), static_cast<int>(window->lastDpi));
        suggested = RECT{window->rect.left, window->rect.top, window->rect.left + width, window->rect.top + height};
        window->lastDpi = dpi;
    }
    SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(static_cast<int>(dpi), static_cast<int>(dpi)),
                 reinterpret_cast<LPARAM>(&suggested));
}

// The window of a handle whose call fills in `output`; none, with the last
// error set, for an unknown handle or a missing output.
Window* windowWithOutputLocked(HWND handle, const void* output) {
    Window* window = findWindow(handle);
    if (window && output) {
        return window;
    }
    SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

}  // namespace

namespace detail {

void bringToTopLocked(HWND handle) {
    Window* window = findWindow(handle);
    if (!window || window->messageOnly) {
        return;
    }
    placeInZOrderLocked(*window, HWND_TOP, true);
}

void afterPresentableChange(HWND handle) { backend().windowChanged(handle); }

}  // namespace detail

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    WINDOWPOS position;
    bool topLevel = false;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        topLevel = window->parent == nullptr;
        position.hwnd = handle;
        position.hwndInsertAfter = insertAfter;
        position.x = (flags & SWP_NOMOVE) ? window->rect.left : x;
        position.y = (flags & SWP_NOMOVE) ? window->rect.top : y;
        position.cx = (flags & SWP_NOSIZE) ? window->rect.right - window->rect.left : std::max(0, width);
        position.cy = (flags & SWP_NOSIZE) ? window->rect.bottom - window->rect.top : std::max(0, height);
        position.flags = flags;
        if (!(flags & SWP_NOSENDCHANGING)) {
            sendLocked(lock, handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
        }
        window = findWindow(handle);
        if (!window) {
            return 0;
        }
        flags = position.flags;
        RECT old = window->rect;
        RECT next{position.x, position.y, position.x + std::max(0, position.cx), position.y + std::max(0, position.cy)};
        bool moved = next.left != old.left || next.top != old.top;
        bool resized =
            (next.right - next.left) != (old.right - old.left) || (next.bottom - next.top) != (old.bottom - old.top);
        window->rect = next;
        if (window->showState == ShowState::Normal && !window->parent) {
            window->normalRect = next;
        }
        bool shown = (flags & SWP_SHOWWINDOW) && !(window->style & WS_VISIBLE);
        if (flags & SWP_SHOWWINDOW) window->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW) window->style &= ~WS_VISIBLE;
        if (!(flags & SWP_NOZORDER)) {
            placeInZOrderLocked(*window, position.hwndInsertAfter, !(flags & SWP_NOOWNERZORDER));
        }
        if (resized) {
            ensureSurfaceSizeLocked(*window);
        }
        if ((resized || shown) && !(flags & SWP_NOREDRAW)) {
            invalidateLocked(*window, nullptr, true, true);
        }
        if (!moved) position.flags |= SWP_NOMOVE;
        if (!resized) position.flags |= SWP_NOSIZE;
        position.x = next.left;
        position.y = next.top;
        position.cx = next.right - next.left;
        position.cy = next.bottom - next.top;
    }
    bool activate = topLevel && !(flags & SWP_NOACTIVATE) && !(flags & SWP_HIDEWINDOW);
    if (activate) {
        bool mayActivate = false;
        {
            Lock lock(sys().mutex);
            Window* window = findWindow(handle);
            mayActivate = window && (window->style & WS_VISIBLE) && !(window->exStyle & WS_EX_NOACTIVATE);
        }
        if (mayActivate) {
            setActiveWindow(handle, WA_ACTIVE);
        }
    }
    SendMessageW(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    if (topLevel) {
        checkDpiChange(handle);
        afterPresentableChange(handle);
    } else {
        Lock lock(sys().mutex);
        HWND root = rootOf(handle);
        lock.unlock();
        backend().windowPainted(root, nullptr);
    }
    return 1;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(handle, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND handle) { return SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowWindow(HWND handle, int command) {
    bool wasVisible = false;
    bool activate = false;
    bool deactivate = false;
    bool hide = command == SW_HIDE;
    RECT target{};
    bool changeRect = false;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        wasVisible = (window->style & WS_VISIBLE) != 0;
        bool child = window->parent != nullptr;
        if (hide) {
            if (!wasVisible) {
                return 0;
            }
            deactivate = sys().active == handle;
        } else {
            ShowState previous = window->showState;
            ShowState next = previous;
            switch (command) {
                case SW_SHOWNORMAL:
                case SW_SHOWDEFAULT:
                    next = ShowState::Normal;
                    activate = true;
                    break;
                case SW_RESTORE:
                    next = (previous == ShowState::Minimized && window->restoreToMaximized) ? ShowState::Maximized
                                                                                            : ShowState::Normal;
                    activate = true;
                    break;
                case SW_SHOWMAXIMIZED:
                    next = ShowState::Maximized;
                    activate = true;
                    break;
                case SW_SHOWMINIMIZED:
                    next = ShowState::Minimized;
                    activate = true;
                    break;
                case SW_MINIMIZE:
                case SW_SHOWMINNOACTIVE:
                    next = ShowState::Minimized;
                    deactivate = sys().active == handle;
                    break;
                case SW_SHOWNOACTIVATE:
                    if (previous == ShowState::Minimized)
                        next = window->restoreToMaximized ? ShowState::Maximized : ShowState::Normal;
                    break;
                case SW_SHOW:
                    activate = true;
                    break;
                case SW_SHOWNA:
                    break;
                default:
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return 0;
            }
            if (child || (window->exStyle & WS_EX_NOACTIVATE)) {
                activate = false;
            }
            if (next != previous) {
                if (previous == ShowState::Normal) {
                    window->normalRect = window->rect;
                }
                if (next == ShowState::Minimized) {
                    window->restoreToMaximized = previous == ShowState::Maximized;
                    target = RECT{-32000, -32000, -32000 + 160, -32000 + 28};
                } else if (next == ShowState::Maximized) {
                    target = maximizedRectLocked(*window, handle, lock);
                    window = findWindow(handle);
                    if (!window) return 0;
                } else {
                    target = window->normalRect;
                }
                window->showState = next;
                window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                if (next == ShowState::Minimized) window->style |= WS_MINIMIZE;
                if (next == ShowState::Maximized) window->style |= WS_MAXIMIZE;
                changeRect = true;
            }
        }
    }
    if (hide || !wasVisible) {
        SendMessageW(handle, WM_SHOWWINDOW, hide ? 0 : 1, 0);
    }
    // Activation happens inside the move, before WM_WINDOWPOSCHANGED, as the
    // system orders it.
    UINT flags = SWP_NOZORDER | (activate ? 0 : SWP_NOACTIVATE) | (hide ? SWP_HIDEWINDOW : SWP_SHOWWINDOW);
    if (!changeRect) {
        flags |= SWP_NOMOVE | SWP_NOSIZE;
    } else {
        flags |= SWP_FRAMECHANGED;
    }
    SetWindowPos(handle, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 flags);
    if (deactivate || hide) {
        Lock lock(sys().mutex);
        HWND focus = sys().focus;
        bool activeLost = sys().active == handle;
        bool focusInside = focus && (focus == handle || isDescendantLocked(handle, focus));
        lock.unlock();
        if (activeLost) {
            activateNextAfterLosing(handle);
        } else if (focusInside && hide) {
            SetFocus(nullptr);
        }
    }
    return wasVisible ? 1 : 0;
}

BOOL IsWindowVisible(HWND handle) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    return window && isVisibleLocked(*window) ? 1 : 0;
}

BOOL IsIconic(HWND handle) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    return window && window->showState == ShowState::Minimized ? 1 : 0;
}

BOOL IsZoomed(HWND handle) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    return window && window->showState == ShowState::Maximized ? 1 : 0;
}

BOOL IsWindowEnabled(HWND handle) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    return window && !(window->style & WS_DISABLED) ? 1 : 0;
}

BOOL EnableWindow(HWND handle, BOOL enable) {
    bool wasDisabled = false;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        wasDisabled = (window->style & WS_DISABLED) != 0;
        if (enable)
            window->style &= ~WS_DISABLED;
        else
            window->style |= WS_DISABLED;
    }
    if (wasDisabled == !enable) {
        return wasDisabled ? 1 : 0;
    }
    if (!enable) {
        // A disabled window leaves any mouse mode and cannot keep the focus.
        SendMessageW(handle, WM_CANCELMODE, 0, 0);
        HWND focus = GetFocus();
        if (focus && (focus == handle || IsChild(handle, focus))) {
            SetFocus(nullptr);
        }
    }
    SendMessageW(handle, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled ? 1 : 0;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    Lock lock(sys().mutex);
    Window* window = windowWithOutputLocked(handle, rect);
    if (!window) {
        return 0;
    }
    *rect = screenRectOf(*window);
    return 1;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
    Lock lock(sys().mutex);
    Window* window = windowWithOutputLocked(handle, rect);
    if (!window) {
        return 0;
    }
    *rect = clientRectOf(*window);
    return 1;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
    Lock lock(sys().mutex);
    Window* window = windowWithOutputLocked(handle, point);
    if (!window) {
        return 0;
    }
    POINT origin = clientOriginOnScreen(*window);
    point->x -= origin.x;
    point->y -= origin.y;
    return 1;
}

BOOL ClientToScreen(HWND handle, POINT* point) {
    Lock lock(sys().mutex);
    Window* window = windowWithOutputLocked(handle, point);
    if (!window) {
        return 0;
    }
    POINT origin = clientOriginOnScreen(*window);
    point->x += origin.x;
    point->y += origin.y;
    return 1;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    Lock lock(sys().mutex);
    POINT fromOrigin{0, 0};
    POINT toOrigin{0, 0};
    if (from) {
        Window* window = findWindow(from);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        fromOrigin = clientOriginOnScreen(*window);
    }
    if (to) {
        Window* window = findWindow(to);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        toOrigin = clientOriginOnScreen(*window);
    }
    int dx = fromOrigin.x - toOrigin.x;
    int dy = fromOrigin.y - toOrigin.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELPARAM(dx, dy) & 0xFFFFFFFF;
}

BOOL GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement) {
    Lock lock(sys().mutex);
    Window* window = windowWithOutputLocked(handle, placement);
    if (!window) {
        return 0;
    }
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags =
        window->restoreToMaximized && window->showState == ShowState::Minimized ? WPF_RESTORETOMAXIMIZED : 0;
    placement->showCmd = window->showState == ShowState::Minimized   ? SW_SHOWMINIMIZED
                         : window->showState == ShowState::Maximized ? SW_SHOWMAXIMIZED
                                                                     : SW_SHOWNORMAL;
    placement->ptMinPosition = window->minPosition;
    placement->ptMaxPosition = window->maxPosition;
    placement->rcNormalPosition = window->showState == ShowState::Normal ? window->rect : window->normalRect;
    return 1;
}

BOOL SetWindowPlacement(HWND handle, const WINDOWPLACEMENT* placement) {
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const RECT& normal = placement->rcNormalPosition;
    bool normalNow = false;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        window->normalRect = normal;
        window->restoreToMaximized = (placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
        normalNow = window->showState == ShowState::Normal;
    }
    if (normalNow) {
        SetWindowPos(handle, nullptr, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(handle, static_cast<int>(placement->showCmd));
    return 1;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) {
    // Windows of this layer have no frame of their own: the window rectangle
    // is the client rectangle.
    return rect ? 1 : 0;
}

// ---- Tree queries and per-window data

HWND GetParent(HWND handle) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (window->style & WS_CHILD) {
        return window->parent;
    }
    return (window->style & WS_POPUP) ? window->owner : nullptr;
}

HWND SetParent(HWND handle, HWND newParent) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window || (newParent && !findWindow(newParent)) || newParent == handle ||
        (newParent && isDescendantLocked(handle, newParent))) {
        SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND previous = window->parent;
    std::erase(siblingListLocked(*window), handle);
    window->parent = newParent;
    if (newParent) {
        window->style |= WS_CHILD;
        windowOf(newParent).children.insert(windowOf(newParent).children.begin(), handle);
    } else {
        window->style &= ~WS_CHILD;
        sys().topLevels.insert(sys().topLevels.begin(), handle);
    }
    return previous;
}

HWND GetAncestor(HWND handle, UINT flags) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        return nullptr;
    }
    switch (flags) {
        case GA_PARENT:
            return window->parent;
        case GA_ROOT:
            return rootOf(handle);
        case GA_ROOTOWNER:
            return rootOwnerOf(handle);
        default:
            return nullptr;
    }
}

BOOL IsChild(HWND parent, HWND handle) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    // Only the chain of child windows counts, not owners.
    while (window && (window->style & WS_CHILD) && window->parent) {
        if (window->parent == parent) {
            return 1;
        }
        window = findWindow(window->parent);
    }
    return 0;
}

HWND GetWindow(HWND handle, UINT relation) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (relation == GW_OWNER) {
        return window->owner;
    }
    if (relation == GW_CHILD) {
        return window->children.empty() ? nullptr : window->children.front();
    }
    if (window->messageOnly) {
        return nullptr;
    }
    auto& list = siblingListLocked(*window);
    if (list.empty()) {
        return nullptr;
    }
    auto it = std::find(list.begin(), list.end(), handle);
    switch (relation) {
        case GW_HWNDFIRST:
            return list.front();
        case GW_HWNDLAST:
            return list.back();
        case GW_HWNDNEXT:
            return (it == list.end() || it + 1 == list.end()) ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return (it == list.end() || it == list.begin()) ? nullptr : *(it - 1);
        case GW_ENABLEDPOPUP: {
            for (HWND h : list) {
                Window* other = findWindow(h);
                if (other && other->owner == handle && (other->style & WS_VISIBLE) && !(other->style & WS_DISABLED)) {
                    return h;
                }
            }
            return nullptr;
        }
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

LONG_PTR GetWindowLongPtrW(HWND handle, int index) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(window->procedure);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(window->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(window->parent ? window->parent : window->owner);
        case GWLP_ID:
            return window->id;
        case GWL_STYLE:
            return static_cast<LONG>(window->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(window->exStyle);
        case GWLP_USERDATA:
            return window->userData;
        default:
            break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > window->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX_VALUE);
        return 0;
    }
    LONG_PTR value = 0;
    std::copy_n(window->extra.data() + index, sizeof(value), reinterpret_cast<BYTE*>(&value));
    return value;
}

LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    LONG_PTR previous = 0;
    DWORD oldStyle = 0;
    bool styleChange = false;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // As on Windows, success with a previous value of 0 leaves the last error 0.
        SetLastError(0);
        switch (index) {
            case GWLP_WNDPROC:
                if (!ownedByCurrentThread(*window)) {
                    SetLastError(ERROR_ACCESS_DENIED);
                    return 0;
                }
                previous = reinterpret_cast<LONG_PTR>(window->procedure);
                window->procedure = reinterpret_cast<WNDPROC>(value);
                return previous;
            case GWLP_HINSTANCE:
                previous = reinterpret_cast<LONG_PTR>(window->instance);
                window->instance = reinterpret_cast<HINSTANCE>(value);
                return previous;
            case GWLP_HWNDPARENT:
                if (window->parent) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return 0;
                }
                previous = reinterpret_cast<LONG_PTR>(window->owner);
                window->owner = value ? rootOf(reinterpret_cast<HWND>(value)) : nullptr;
                return previous;
            case GWLP_ID:
                previous = window->id;
                window->id = value;
                return previous;
            case GWLP_USERDATA:
                previous = window->userData;
                window->userData = value;
                return previous;
            case GWL_STYLE:
                oldStyle = window->style;
                previous = static_cast<LONG>(window->style);
                // Visibility changes only through ShowWindow and SetWindowPos.
                window->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (window->style & WS_VISIBLE);
                styleChange = oldStyle != window->style;
                break;
            case GWL_EXSTYLE:
                previous = static_cast<LONG>(window->exStyle);
                window->exStyle = static_cast<DWORD>(value);
                break;
            default:
                if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > window->extra.size()) {
                    SetLastError(ERROR_INVALID_INDEX_VALUE);
                    return 0;
                }
                std::copy_n(window->extra.data() + index, sizeof(previous), reinterpret_cast<BYTE*>(&previous));
                std::copy_n(reinterpret_cast<const BYTE*>(&value), sizeof(value), window->extra.data() + index);
                return previous;
        }
    }
    if (styleChange) {
        afterPresentableChange(handle);
    }
    return previous;
}

LONG GetWindowLongW(HWND handle, int index) { return static_cast<LONG>(GetWindowLongPtrW(handle, index)); }
LONG SetWindowLongW(HWND handle, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(handle, index, value));
}

BOOL SetWindowTextW(HWND handle, const char* text) {
    if (!IsWindow(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? 1 : 0;
}

int GetWindowTextW(HWND handle, char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    return static_cast<int>(
        SendMessageW(handle, WM_GETTEXT, static_cast<WPARAM>(bufferSize), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND handle) { return static_cast<int>(SendMessageW(handle, WM_GETTEXTLENGTH, 0, 0)); }

BOOL EnumWindows(WNDENUMPROC callback, LPARAM context) {
    std::vector<HWND> snapshot;
    {
        Lock lock(sys().mutex);
        snapshot = sys().topLevels;
    }
    for (HWND handle : snapshot) {
        if (IsWindow(handle) && !callback(handle, context)) {
            return 0;
        }
    }
    return 1;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC callback, LPARAM context) {
    std::vector<HWND> snapshot;
    {
        Lock lock(sys().mutex);
        for (HWND handle : sys().topLevels) {
            Window* window = findWindow(handle);
            if (window && window->queue->threadId == threadId) {
                snapshot.push_back(handle);
            }
        }
    }
    if (snapshot.empty()) {
        return 0;
    }
    for (HWND handle : snapshot) {
        if (IsWindow(handle) && !callback(handle, context)) {
            return 0;
        }
    }
    return 1;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM context) {
    std::vector<HWND> snapshot;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(parent);
        if (!window) {
            return 0;
        }
        std::vector<HWND> stack(window->children.rbegin(), window->children.rend());
        while (!stack.empty()) {
            HWND handle = stack.back();
            stack.pop_back();
            snapshot.push_back(handle);
            if (Window* child = findWindow(handle)) {
                stack.insert(stack.end(), child->children.rbegin(), child->children.rend());
            }
        }
    }
    for (HWND handle : snapshot) {
        if (IsWindow(handle) && !callback(handle, context)) {
            return 0;
        }
    }
    return 1;
}

HWND FindWindowW(const char* className, const char* windowName) {
    Lock lock(sys().mutex);
    std::string key = className ? lowerAscii(className) : std::string();
    for (HWND handle : sys().topLevels) {
        Window* window = findWindow(handle);
        if (!window || window->destroying) {
            continue;
        }
        if (className && lowerAscii(window->windowClass->name) != key) {
            continue;
        }
        if (windowName && window->text != windowName) {
            continue;
        }
        return handle;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

DWORD GetWindowThreadProcessId(HWND handle, DWORD* processId) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (processId) {
        *processId = window ? GetCurrentProcessId() : 0;
    }
    return window ? window->queue->threadId : 0;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

void NotifyWinEvent(DWORD, HWND, LONG, LONG) {}

}  // namespace morvi::win32
