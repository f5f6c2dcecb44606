#include <algorithm>

#include "platform/win32/input.h"
#include "platform/win32/last_error.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

namespace {

constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;

// Cascading default positions for overlapped windows, as the system gives.
POINT defaultPositionLocked(const Monitor& monitor) {
    static int cascade = 0;
    int step = (cascade++ % 8) * 26;
    return POINT{monitor.work.left + 26 + step, monitor.work.top + 26 + step};
}

void insertNewWindowLocked(Window& window) {
    if (window.parent) {
        Window& parent = windowOf(window.parent);
        parent.children.insert(parent.children.begin(), window.handle);
        return;
    }
    if (window.messageOnly) {
        return;
    }
    auto& list = sys().topLevels;
    auto position = list.begin();
    if (!(window.exStyle & WS_EX_TOPMOST)) {
        position = std::find_if(list.begin(), list.end(), [](HWND h) {
            Window* other = findWindow(h);
            return other && !(other->exStyle & WS_EX_TOPMOST);
        });
    }
    list.insert(position, window.handle);
}

void unlinkWindowLocked(Window& window) {
    HWND handle = window.handle;
    if (window.parent) {
        if (Window* parent = findWindow(window.parent)) {
            std::erase(parent->children, handle);
        }
    }
    std::erase(sys().topLevels, handle);
    System& s = sys();
    if (s.focus == handle) s.focus = nullptr;
    if (s.active == handle) s.active = nullptr;
    if (s.capture == handle) s.capture = nullptr;
    if (s.mouseOver == handle) s.mouseOver = nullptr;
    if (s.trackingLeave == handle) s.trackingLeave = nullptr;
    if (s.lastClick.window == handle) s.lastClick = MouseClick{};
    for (auto& [id, pen] : s.pens) {
        if (pen.target == handle) pen.target = nullptr;
    }
    dropTimersOfWindowLocked(handle);
    removeMessagesForWindowLocked(handle);
    window.windowClass->windowCount--;
    releaseWindowDcsLocked(window);
}

// Pre-order list of a window and its descendants.
void collectTreeLocked(HWND handle, std::vector<HWND>& out) {
    Window* window = findWindow(handle);
    if (!window) {
        return;
    }
    out.push_back(handle);
    for (HWND child : window->children) {
        collectTreeLocked(child, out);
    }
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    Lock lock(sys().mutex);
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto classIt = sys().classes.find(lowerAscii(className));
    if (classIt == sys().classes.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly) {
        parent = nullptr;
        style &= ~(WS_VISIBLE | WS_CHILD);
    }
    if ((style & WS_CHILD) && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (parent && !findWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }

    auto window = std::make_unique<Window>();
    window->handle = reinterpret_cast<HWND>(sys().nextHandle);
    sys().nextHandle += 4;
    window->windowClass = classIt->second;
    window->procedure = classIt->second->procedure;
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->text = windowName ? windowName : "";
    window->messageOnly = messageOnly;
    window->instance = instance;
    window->extra.assign(static_cast<size_t>(classIt->second->windowExtra), 0);
    window->queue = currentQueueLocked();
    if (style & WS_CHILD) {
        window->parent = parent;
        window->id = reinterpret_cast<LONG_PTR>(menu);
    } else if (parent) {
        // A top-level window's "parent" is its owner, always a top-level window.
        window->owner = rootOf(parent);
    }
    const Monitor& monitor = sys().monitors.front();
    bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    if (x == CW_USEDEFAULT) {
        if (overlapped) {
            POINT p = defaultPositionLocked(monitor);
            x = p.x;
            y = p.y;
        } else {
            x = 0;
            y = 0;
        }
    }
    if (width == CW_USEDEFAULT) {
        if (overlapped) {
            width = (monitor.work.right - monitor.work.left) * 3 / 4;
            height = (monitor.work.bottom - monitor.work.top) * 3 / 4;
        } else {
            width = 0;
            height = 0;
        }
    }
    width = std::max(0, width);
    height = std::max(0, height);
    window->rect = RECT{x, y, x + width, y + height};
    window->normalRect = window->rect;
    window->lastDpi = monitorForRectLocked(window->rect).dpi;
    HWND handle = window->handle;
    Window& created = *window;
    sys().windows.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(window));
    created.windowClass->windowCount++;
    insertNewWindowLocked(created);
    bool topLevel = created.parent == nullptr;

    CREATESTRUCTW create;
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    lock.unlock();

    if (topLevel && !messageOnly) {
        MINMAXINFO info{};
        info.ptMaxSize = POINT{monitor.work.right - monitor.work.left, monitor.work.bottom - monitor.work.top};
        info.ptMaxPosition = POINT{0, 0};
        info.ptMinTrackSize = POINT{1, 1};
        info.ptMaxTrackSize =
            POINT{monitor.rect.right - monitor.rect.left + 24, monitor.rect.bottom - monitor.rect.top + 24};
        SendMessageW(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    }
    if (!SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        DestroyWindow(handle);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        Lock relock(sys().mutex);
        if (Window* window = findWindow(handle)) {
            window->nonClientCreated = true;
        }
    }
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(handle)) {
        return nullptr;
    }
    SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(x, y));
    if ((style & WS_VISIBLE) && IsWindow(handle)) {
        bool activate = topLevel && !(exStyle & WS_EX_NOACTIVATE);
        ShowWindow(handle, activate ? SW_SHOW : SW_SHOWNA);
    }
    if (!IsWindow(handle)) {
        return nullptr;
    }
    if (topLevel) {
        afterPresentableChange(handle);
    }
    return handle;
}

BOOL DestroyWindow(HWND handle) {
    std::vector<HWND> owned;
    std::vector<HWND> tree;
    bool topLevel = false;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (!ownedByCurrentThread(*window)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        if (window->destroying) {
            return 1;
        }
        window->destroying = true;
        topLevel = window->parent == nullptr;
        for (HWND top : sys().topLevels) {
            Window* other = findWindow(top);
            if (other && other->owner == handle) {
                owned.push_back(top);
            }
        }
    }
    // Owned windows go first, as they cannot outlive their owner.
    for (HWND ownedWindow : owned) {
        DestroyWindow(ownedWindow);
    }

    bool hadFocusInside = false;
    bool wasActive = false;
    bool hadCapture = false;
    {
        Lock lock(sys().mutex);
        collectTreeLocked(handle, tree);
        HWND focus = sys().focus;
        hadFocusInside = focus && std::find(tree.begin(), tree.end(), focus) != tree.end();
        wasActive = sys().active == handle;
        HWND capture = sys().capture;
        hadCapture = capture && std::find(tree.begin(), tree.end(), capture) != tree.end();
        Window& window = windowOf(handle);
        window.style &= ~WS_VISIBLE;
    }
    if (topLevel) {
        afterPresentableChange(handle);
    }
    if (hadCapture) {
        ReleaseCapture();
    }
    if (wasActive) {
        activateNextAfterLosing(handle);
    }
    if (hadFocusInside) {
        Lock lock(sys().mutex);
        HWND focus = sys().focus;
        bool stillInside = focus && std::find(tree.begin(), tree.end(), focus) != tree.end();
        lock.unlock();
        if (stillInside) {
            SetFocus(nullptr);
        }
    }

    for (HWND member : tree) {
        bool created = false;
        {
            Lock lock(sys().mutex);
            Window* window = findWindow(member);
            created = window && window->nonClientCreated;
        }
        // A window whose WM_NCCREATE was refused gets only WM_NCDESTROY.
        if (created) {
            SendMessageW(member, WM_DESTROY, 0, 0);
        }
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        if (!IsWindow(*it)) {
            continue;
        }
        SendMessageW(*it, WM_NCDESTROY, 0, 0);
        std::unique_ptr<Window> removed;
        {
            Lock lock(sys().mutex);
            Window* window = findWindow(*it);
            if (!window) {
                continue;
            }
            unlinkWindowLocked(*window);
            auto node = sys().windows.extract(reinterpret_cast<std::uintptr_t>(*it));
            removed = std::move(node.mapped());
        }
        // The window's surface is released outside the lock.
    }
    if (topLevel) {
        backend().windowDestroyed(handle);
    }
    return 1;
}

BOOL IsWindow(HWND handle) {
    Lock lock(sys().mutex);
    return findWindow(handle) ? 1 : 0;
}

namespace detail {

void destroyThreadWindows(DWORD threadId) {
    while (true) {
        HWND victim = nullptr;
        {
            Lock lock(sys().mutex);
            for (auto& [key, window] : sys().windows) {
                if (window->queue && window->queue->threadId == threadId && !window->destroying &&
                    (window->parent == nullptr)) {
                    victim = window->handle;
                    break;
                }
            }
        }
        if (!victim) {
            return;
        }
        DestroyWindow(victim);
    }
}

}  // namespace detail

}  // namespace morvi::win32
