#pragma once
// The seam between the window layer's core and what shows it: the headless
// backend (virtual screens and clock) or the SDL presenter. The core calls
// the backend without holding its lock, except for waitForMessages, which
// receives the lock and must release it while it blocks.

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/win32_base/types.h"

namespace morvi::win32 {

namespace detail {
struct ThreadQueue;
}

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // Milliseconds for GetTickCount64 and the timers.
    virtual std::uint64_t tickCount() = 0;
    // True when time only moves when told to (timers never wake a waiting
    // thread by themselves).
    virtual bool clockIsVirtual() const = 0;
    // Blocks the calling thread until its queue is woken or timeoutMs passes
    // (negative: no limit). Entered and left with the lock held.
    virtual void waitForMessages(std::unique_lock<std::mutex>& lock, detail::ThreadQueue& queue,
                                 std::int64_t timeoutMs);
    // Wakes a thread blocked in waitForMessages. Called with the lock held.
    virtual void wake(detail::ThreadQueue& queue);
    // Turns pending outside events into input; called by message retrieval on
    // the thread that owns the backend's event source, without the lock.
    virtual void pollEvents() {}
    // A top-level window appeared, moved, changed size, title, show state or
    // cloaking; or was destroyed; or its picture changed, within `screenArea`
    // when given (screen coordinates), anywhere otherwise.
    virtual void windowChanged(HWND) {}
    virtual void windowDestroyed(HWND) {}
    virtual void windowPainted(HWND, const RECT* /*screenArea*/) {}
    virtual void cursorChanged(HCURSOR) {}
};

// Replaces the backend. The previous one is destroyed.
void installBackend(std::unique_ptr<Backend> backend);
// The name of the installed backend ("headless", "sdl").
const char* backendName();

}  // namespace morvi::win32
