#include "tests/window_system/win32/window_test_support.h"

#include <algorithm>

namespace morvi::win32::test {

void MessageLog::add(const Logged& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

void MessageLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::vector<Logged> MessageLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<UINT> MessageLog::messages(HWND window, const std::vector<UINT>& interesting) const {
    std::lock_guard lock(mutex_);
    std::vector<UINT> out;
    for (const Logged& entry : entries_) {
        if (window && entry.window != window) {
            continue;
        }
        if (!interesting.empty() &&
            std::find(interesting.begin(), interesting.end(), entry.message) == interesting.end()) {
            continue;
        }
        out.push_back(entry.message);
    }
    return out;
}

std::vector<Logged> MessageLog::entriesOf(HWND window, UINT message) const {
    std::lock_guard lock(mutex_);
    std::vector<Logged> out;
    for (const Logged& entry : entries_) {
        if (entry.window == window && entry.message == message) {
            out.push_back(entry);
        }
    }
    return out;
}

MessageLog& messageLog() {
    static MessageLog log;
    return log;
}

namespace {

LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    messageLog().add(Logged{window, message, wParam, lParam, GetCurrentThreadId()});
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* setup = static_cast<const WindowSetup*>(create->lpCreateParams);
        if (setup && setup->handler) {
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new Handler(setup->handler)));
        }
    }
    auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    std::optional<LRESULT> answer;
    if (handler) {
        answer = (*handler)(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY && handler) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete handler;
    }
    return answer ? *answer : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void registerTestClasses() {
    WNDCLASSEXW windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = recordingProcedure;
    windowClass.lpszClassName = "MorviTestWindow";
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassExW(&windowClass);
    windowClass.style = 0;
    windowClass.lpszClassName = "MorviTestPlain";
    windowClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    RegisterClassExW(&windowClass);
}

HWND createTestWindow(const WindowSetup& setup) {
    return CreateWindowExW(setup.exStyle, setup.className, setup.title, setup.style, setup.rect.left, setup.rect.top,
                           setup.rect.right - setup.rect.left, setup.rect.bottom - setup.rect.top, setup.parent,
                           nullptr, nullptr, const_cast<WindowSetup*>(&setup));
}

std::vector<MSG> pumpAll(int limit) {
    std::vector<MSG> out;
    MSG msg;
    while (limit-- > 0 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            out.push_back(msg);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        out.push_back(msg);
    }
    return out;
}

void finishHeadless() {
    std::vector<HWND> windows;
    auto collect = [](HWND window, LPARAM context) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
        return 1;
    };
    EnumThreadWindows(GetCurrentThreadId(), collect, reinterpret_cast<LPARAM>(&windows));
    for (size_t i = 0; i < windows.size(); ++i) {
        EnumChildWindows(windows[i], collect, reinterpret_cast<LPARAM>(&windows));
    }
    for (HWND window : windows) {
        delete reinterpret_cast<Handler*>(SetWindowLongPtrW(window, GWLP_USERDATA, 0));
    }
    headless::start();
}

void startHeadless(const headless::Options& options) {
    headless::start(options);
    registerTestClasses();
    messageLog().clear();
}

}  // namespace morvi::win32::test
