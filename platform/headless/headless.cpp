#include "platform/headless/headless.h"

#include <algorithm>
#include <atomic>

#include "platform/win32/backend.h"
#include "platform/win32/composition.h"
#include "platform/win32/monitor.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_system.h"

namespace morvi::win32::headless {

using namespace detail;

namespace {

std::atomic<std::uint64_t> gVirtualClock{0};

class HeadlessBackend final : public Backend {
public:
    const char* name() const override { return "headless"; }
    std::uint64_t tickCount() override { return gVirtualClock.load(); }
    bool clockIsVirtual() const override { return true; }
};

RECT virtualScreenLocked() {
    const auto& monitors = sys().monitors;
    RECT all = monitors.front().rect;
    for (const Monitor& m : monitors) {
        all.left = std::min(all.left, m.rect.left);
        all.top = std::min(all.top, m.rect.top);
        all.right = std::max(all.right, m.rect.right);
        all.bottom = std::max(all.bottom, m.rect.bottom);
    }
    return all;
}

}  // namespace

void start(const Options& options) {
    installBackend(std::make_unique<HeadlessBackend>());
    installSettingsChangeBroadcast();
    destroyThreadWindows(GetCurrentThreadId());
    Lock lock(sys().mutex);
    std::erase_if(sys().classes, [](const auto& entry) { return entry.second->windowCount == 0; });
    auto queue = currentQueueLocked();
    queue->posted.clear();
    queue->input.clear();
    queue->timers.clear();
    queue->quitPosted = false;
    queue->keyState.fill(0);
    resetInputStateLocked();
    sys().drops.clear();
    sys().monitors.clear();
    for (const MonitorLayout& setup : options.monitors) {
        sys().monitors.push_back(Monitor{setup.rect, setup.work, setup.dpi});
    }
    if (sys().monitors.empty()) {
        sys().monitors.push_back(Monitor{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96});
    }
    sys().dpiAwarenessSet = false;
    sys().perMonitorAware = false;
    sys().hungThresholdMs = options.hungThresholdMs;
    gVirtualClock.store(0);
}

void advanceClock(std::uint64_t milliseconds) {
    gVirtualClock.fetch_add(milliseconds);
    Lock lock(sys().mutex);
    for (auto& [id, queue] : sys().queues) {
        wakeQueue(*queue);
    }
}

std::uint64_t clock() { return gVirtualClock.load(); }

void setMonitorDpi(int index, UINT dpi) {
    std::vector<HWND> affected;
    {
        Lock lock(sys().mutex);
        if (index < 0 || static_cast<size_t>(index) >= sys().monitors.size() || dpi == 0) {
            return;
        }
        sys().monitors[static_cast<size_t>(index)].dpi = dpi;
        if (!sys().perMonitorAware) {
            return;
        }
        for (HWND top : sys().topLevels) {
            Window* window = findWindow(top);
            if (window && monitorIndexForRectLocked(window->rect) == index && window->lastDpi != dpi) {
                affected.push_back(top);
            }
        }
    }
    for (HWND handle : affected) {
        RECT suggested{};
        UINT old = 96;
        {
            Lock lock(sys().mutex);
            Window* window = findWindow(handle);
            if (!window) {
                continue;
            }
            old = window->lastDpi;
            window->lastDpi = dpi;
            int width = MulDiv(window->rect.right - window->rect.left, static_cast<int>(dpi), static_cast<int>(old));
            int height = MulDiv(window->rect.bottom - window->rect.top, static_cast<int>(dpi), static_cast<int>(old));
            suggested = RECT{window->rect.left, window->rect.top, window->rect.left + width, window->rect.top + height};
        }
        SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(static_cast<int>(dpi), static_cast<int>(dpi)),
                     reinterpret_cast<LPARAM>(&suggested));
    }
}

GdiSurface screenshot() {
    RECT area;
    {
        Lock lock(sys().mutex);
        area = virtualScreenLocked();
    }
    return composeScreenArea(area);
}

}  // namespace morvi::win32::headless
