#include "platform/win32/window_system.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/win32/last_error.h"

namespace morvi::win32 {

namespace {
thread_local DWORD tLastError = 0;
}

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD code) { tLastError = code; }

void Backend::waitForMessages(std::unique_lock<std::mutex>& lock, detail::ThreadQueue& queue, std::int64_t timeoutMs) {
    if (timeoutMs < 0) {
        queue.wake.wait(lock);
        return;
    }
    queue.wake.wait_for(lock, std::chrono::milliseconds(timeoutMs));
}

void Backend::wake(detail::ThreadQueue& queue) { queue.wake.notify_all(); }

namespace {

// Real time for sessions without the headless backend installed yet.
class RealClockBackend final : public Backend {
public:
    const char* name() const override { return "none"; }
    std::uint64_t tickCount() override { return platform::tickCount64(); }
    bool clockIsVirtual() const override { return false; }
};

}  // namespace

namespace detail {

System& sys() {
    static System* const instance = [] {
        auto* system = new System;
        system->backend = std::make_unique<RealClockBackend>();
        Monitor primary;
        primary.rect = RECT{0, 0, 1920, 1080};
        primary.work = RECT{0, 0, 1920, 1040};
        system->monitors.push_back(primary);
        return system;
    }();
    return *instance;
}

Backend& backend() { return *sys().backend; }

std::uint64_t nowTick() { return backend().tickCount(); }

DWORD messageTime() { return static_cast<DWORD>(nowTick()); }

namespace {

// Ends the thread's part in the layer when the thread exits: its windows are
// destroyed (as the system does for a thread that ends) and senders waiting
// on it are released with 0.
struct ThreadRecord {
    DWORD id = 0;
    std::shared_ptr<ThreadQueue> queue;
    ~ThreadRecord() {
        if (!queue) {
            return;
        }
        destroyThreadWindows(id);
        Lock lock(sys().mutex);
        queue->alive = false;
        for (auto& send : queue->incomingSends) {
            send->done = true;
            if (send->sender) {
                wakeQueue(*send->sender);
            }
        }
        queue->incomingSends.clear();
        sys().queues.erase(id);
    }
};

thread_local ThreadRecord tThread;

}  // namespace

DWORD currentThreadIdLocked() {
    if (tThread.id == 0) {
        tThread.id = sys().nextThreadId++;
    }
    return tThread.id;
}

std::shared_ptr<ThreadQueue> currentQueueLocked() {
    if (!tThread.queue) {
        auto queue = std::make_shared<ThreadQueue>();
        queue->threadId = currentThreadIdLocked();
        queue->lastPumpNs = platform::monotonicNanoseconds();
        sys().queues[queue->threadId] = queue;
        tThread.queue = queue;
    }
    return tThread.queue;
}

std::shared_ptr<ThreadQueue> currentQueue() {
    Lock lock(sys().mutex);
    return currentQueueLocked();
}

bool ownedByCurrentThread(const Window& window) {
    return window.queue && window.queue->threadId == currentThreadIdLocked();
}

void wakeQueue(ThreadQueue& queue) { backend().wake(queue); }

Window* findWindow(HWND handle) {
    auto& windows = sys().windows;
    auto it = windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == windows.end() ? nullptr : it->second.get();
}

Window& windowOf(HWND handle) { return *findWindow(handle); }

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

POINT clientOriginOnScreen(const Window& window) {
    POINT origin{window.rect.left, window.rect.top};
    HWND parent = window.parent;
    while (parent) {
        const Window* p = findWindow(parent);
        if (!p) {
            break;
        }
        origin.x += p->rect.left;
        origin.y += p->rect.top;
        parent = p->parent;
    }
    return origin;
}

RECT screenRectOf(const Window& window) {
    POINT origin = clientOriginOnScreen(window);
    return RECT{origin.x, origin.y, origin.x + (window.rect.right - window.rect.left),
                origin.y + (window.rect.bottom - window.rect.top)};
}

RECT clientRectOf(const Window& window) {
    return RECT{0, 0, std::max(0, window.rect.right - window.rect.left),
                std::max(0, window.rect.bottom - window.rect.top)};
}

HWND rootOf(HWND handle) {
    Window* window = findWindow(handle);
    while (window && window->parent) {
        Window* parent = findWindow(window->parent);
        if (!parent) {
            break;
        }
        window = parent;
    }
    return window ? window->handle : nullptr;
}

HWND rootOwnerOf(HWND handle) {
    HWND current = rootOf(handle);
    // Owner chains cannot loop (an owner must exist before what it owns), but
    // stay bounded anyway.
    for (int guard = 0; current && guard < 10000; ++guard) {
        Window* window = findWindow(current);
        if (!window || !window->owner || !findWindow(window->owner)) {
            return current;
        }
        current = window->owner;
    }
    return current;
}

bool isVisibleLocked(const Window& window) {
    const Window* current = &window;
    while (current) {
        if (!(current->style & WS_VISIBLE)) {
            return false;
        }
        current = current->parent ? findWindow(current->parent) : nullptr;
    }
    return true;
}

bool isDescendantLocked(HWND ancestor, HWND handle) {
    Window* window = findWindow(handle);
    while (window && window->parent) {
        if (window->parent == ancestor) {
            return true;
        }
        window = findWindow(window->parent);
    }
    return false;
}

int monitorIndexForRectLocked(const RECT& rect) {
    const auto& monitors = sys().monitors;
    int best = 0;
    long long bestArea = -1;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const RECT& m = monitors[i].rect;
        long long w = std::min(rect.right, m.right) - std::max(rect.left, m.left);
        long long h = std::min(rect.bottom, m.bottom) - std::max(rect.top, m.top);
        long long area = (w > 0 && h > 0) ? w * h : 0;
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    if (bestArea > 0) {
        return best;
    }
    // No overlap: the nearest monitor by distance between the rectangles.
    long long bestDistance = -1;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const RECT& m = monitors[i].rect;
        long long dx = std::max({0L, static_cast<long>(m.left - rect.right), static_cast<long>(rect.left - m.right)});
        long long dy = std::max({0L, static_cast<long>(m.top - rect.bottom), static_cast<long>(rect.top - m.bottom)});
        long long distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

const Monitor& monitorForRectLocked(const RECT& rect) {
    return sys().monitors[static_cast<size_t>(monitorIndexForRectLocked(rect))];
}

void ensureSurfaceSizeLocked(Window& window) {
    RECT client = clientRectOf(window);
    if (window.surface.width() == client.right && window.surface.height() == client.bottom) {
        return;
    }
    GdiSurface resized = GdiSurface::allocate(client.right, client.bottom);
    // Keep what was drawn where it still fits, so that a resize shows the old
    // picture until the next paint.
    int w = std::min(resized.width(), window.surface.width());
    int h = std::min(resized.height(), window.surface.height());
    for (int y = 0; y < h; ++y) {
        std::copy_n(window.surface.row(y), w, resized.row(y));
    }
    window.surface = std::move(resized);
}

}  // namespace detail

void installBackend(std::unique_ptr<Backend> replacement) {
    std::unique_ptr<Backend> previous;
    {
        detail::Lock lock(detail::sys().mutex);
        previous = std::move(detail::sys().backend);
        detail::sys().backend = std::move(replacement);
        for (auto& [id, queue] : detail::sys().queues) {
            queue->wake.notify_all();
        }
    }
}

const char* backendName() { return detail::backend().name(); }

std::uint64_t GetTickCount64() { return detail::nowTick(); }
DWORD GetTickCount() { return static_cast<DWORD>(detail::nowTick()); }

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

DWORD GetCurrentThreadId() {
    detail::Lock lock(detail::sys().mutex);
    return detail::currentThreadIdLocked();
}

}  // namespace morvi::win32
