#pragma once
// Shared pieces of the window layer's tests: a window class whose procedure
// records every message and lets a test answer chosen ones.

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/win32/input.h"
#include "platform/win32/input_injection.h"
#include "platform/win32/last_error.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/paint.h"
#include "platform/win32/window.h"
#include "platform/win32/window_messages.h"

namespace morvi::win32::test {

struct Logged {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD threadId = 0;
};

// Every message any test window received, in order, from every thread.
class MessageLog {
public:
    void add(const Logged& entry);
    void clear();
    std::vector<Logged> entries() const;
    // The messages of one window (or of all windows when null) that are in
    // `interesting` (all when empty), in order.
    std::vector<UINT> messages(HWND window, const std::vector<UINT>& interesting = {}) const;
    std::vector<Logged> entriesOf(HWND window, UINT message) const;

private:
    mutable std::mutex mutex_;
    std::vector<Logged> entries_;
};

MessageLog& messageLog();

// Answers a message in place of the default procedure; nullopt lets
// DefWindowProcW answer.
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

struct WindowSetup {
    DWORD exStyle = 0;
    DWORD style = WS_OVERLAPPEDWINDOW;
    RECT rect{100, 100, 400, 300};
    HWND parent = nullptr;  // parent for WS_CHILD, owner otherwise
    const char* className = "MorviTestWindow";
    Handler handler;
    const char* title = "test";
};

// Registers the recording classes: "MorviTestWindow" (CS_DBLCLKS) and
// "MorviTestPlain" (no class styles).
void registerTestClasses();
// The handler stays alive as long as the window (it is freed at
// WM_NCDESTROY).
HWND createTestWindow(const WindowSetup& setup);

// Dispatches everything the calling thread has queued (posted, input,
// paint, due timers); returns the messages it dispatched.
std::vector<MSG> pumpAll(int limit = 1000);

// Starts the headless backend with a clean slate and registers the classes.
void startHeadless(const headless::Options& options = {});
// Ends a test: the test windows' handlers (which may refer to the test's
// locals) are dropped, then the windows are destroyed.
void finishHeadless();

}  // namespace morvi::win32::test
