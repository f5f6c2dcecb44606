#include "platform/win32/monitor.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32/last_error.h"
#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

namespace {

// Monitor handles are their index plus one, dressed as a handle.
HMONITOR handleOfIndex(int index) { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x4D00 + index)); }

int indexOfHandleLocked(HMONITOR monitor) {
    auto value = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(monitor)) - 0x4D00;
    if (value < 0 || value >= static_cast<std::intptr_t>(sys().monitors.size())) {
        return -1;
    }
    return static_cast<int>(value);
}

HMONITOR monitorFromRectLocked(const RECT& rect, DWORD flags) {
    const auto& monitors = sys().monitors;
    for (size_t i = 0; i < monitors.size(); ++i) {
        RECT overlap;
        if (IntersectRect(&overlap, &rect, &monitors[i].rect) ||
            PtInRect(&monitors[i].rect, POINT{rect.left, rect.top})) {
            return handleOfIndex(monitorIndexForRectLocked(rect));
        }
    }
    switch (flags) {
        case MONITOR_DEFAULTTOPRIMARY:
            return handleOfIndex(0);
        case MONITOR_DEFAULTTONEAREST:
            return handleOfIndex(monitorIndexForRectLocked(rect));
        default:
            return nullptr;
    }
}

}  // namespace

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    Lock lock(sys().mutex);
    return monitorFromRectLocked(RECT{point.x, point.y, point.x + 1, point.y + 1}, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Lock lock(sys().mutex);
    RECT area = *rect;
    if (area.right <= area.left) area.right = area.left + 1;
    if (area.bottom <= area.top) area.bottom = area.top + 1;
    return monitorFromRectLocked(area, flags);
}

HMONITOR MonitorFromWindow(HWND handle, DWORD flags) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        return flags == MONITOR_DEFAULTTONULL ? nullptr : handleOfIndex(0);
    }
    // A minimised window belongs to the monitor it will be restored on.
    Window* top = findWindow(rootOf(handle));
    RECT area = top && top->showState == ShowState::Minimized ? top->normalRect : screenRectOf(*window);
    if (area.right <= area.left) area.right = area.left + 1;
    if (area.bottom <= area.top) area.bottom = area.top + 1;
    return monitorFromRectLocked(area, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    if (!info || info->cbSize != sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(sys().mutex);
    int index = indexOfHandleLocked(monitor);
    if (index < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const Monitor& m = sys().monitors[static_cast<size_t>(index)];
    info->rcMonitor = m.rect;
    info->rcWork = m.work;
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    return 1;
}

BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC callback, LPARAM context) {
    if (!callback) {
        return 0;
    }
    std::vector<RECT> rects;
    {
        Lock lock(sys().mutex);
        for (const Monitor& m : sys().monitors) {
            rects.push_back(m.rect);
        }
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT area = rects[i];
        if (clip && !IntersectRect(&area, &rects[i], clip)) {
            continue;
        }
        if (!callback(handleOfIndex(static_cast<int>(i)), nullptr, &area, context)) {
            break;
        }
    }
    return 1;
}

BOOL SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT context) {
    auto value = reinterpret_cast<std::intptr_t>(context);
    if (value > -1 || value < -5) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(sys().mutex);
    if (sys().dpiAwarenessSet) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    sys().dpiAwarenessSet = true;
    sys().perMonitorAware = value == -3 || value == -4;
    // Windows created before now keep the DPI they were created at.
    for (auto& [key, window] : sys().windows) {
        if (!window->parent) {
            window->lastDpi = monitorForRectLocked(window->rect).dpi;
        }
    }
    return 1;
}

UINT GetDpiForWindow(HWND handle) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!sys().dpiAwarenessSet) {
        return USER_DEFAULT_SCREEN_DPI;
    }
    if (!sys().perMonitorAware) {
        return sys().monitors.front().dpi;
    }
    Window* top = findWindow(rootOf(handle));
    RECT area = top && top->showState == ShowState::Minimized ? top->normalRect : screenRectOf(*window);
    return monitorForRectLocked(area).dpi;
}

UINT GetDpiForSystem() {
    Lock lock(sys().mutex);
    return sys().dpiAwarenessSet ? sys().monitors.front().dpi : USER_DEFAULT_SCREEN_DPI;
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    long long product = static_cast<long long>(number) * numerator;
    // Rounds half away from zero, as the system does.
    long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    long long result = (product >= 0) == (denominator > 0)
                           ? (std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator))
                           : -((std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator)));
    if (result > 0x7FFFFFFF || result < -0x7FFFFFFFLL - 1) {
        return -1;
    }
    return static_cast<int>(result);
}

}  // namespace morvi::win32
