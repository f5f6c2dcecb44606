// Message queues: retrieval order, posting from other threads, same-thread
// and cross-thread sends, time-outs against a hung thread, quit, filters.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings_change.h"
#include "tests/window_system/win32/window_test_support.h"

namespace morvi::win32 {
namespace {

using test::createTestWindow;
using test::messageLog;
using test::WindowSetup;

class Win32Message : public ::testing::Test {
protected:
    void SetUp() override { test::startHeadless(); }
    void TearDown() override { test::finishHeadless(); }
};

// A thread that owns a window and either pumps messages or blocks until
// released, to play the other side of cross-thread sends.
class WindowThread {
public:
    explicit WindowThread(test::Handler handler, bool pump = true) {
        thread_ = std::thread([this, handler, pump] {
            WindowSetup setup;
            setup.style = WS_POPUP;
            setup.handler = handler;
            HWND window = createTestWindow(setup);
            {
                std::lock_guard lock(mutex_);
                window_ = window;
                threadId_ = GetCurrentThreadId();
            }
            changed_.notify_all();
            if (!pump) {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return released_; });
            }
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                DispatchMessageW(&msg);
            }
            DestroyWindow(window);
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return window_ != nullptr; });
    }
    ~WindowThread() {
        release();
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    HWND window() const { return window_; }
    DWORD threadId() const { return threadId_; }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    bool released_ = false;
};

TEST_F(Win32Message, RetrievalOrderIsSentPostedInputQuitPaintTimer) {
    WindowSetup setup;
    setup.style = WS_POPUP | WS_VISIBLE;
    HWND window = createTestWindow(setup);
    test::pumpAll();
    ValidateRect(window, nullptr);

    SetTimer(window, 5, 100, nullptr);
    headless::advanceClock(100);
    InvalidateRect(window, nullptr, 0);
    PostQuitMessage(3);
    injectKey('Q', true);
    PostMessageW(window, WM_APP + 1, 0, 0);

    std::vector<UINT> order;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        if (msg.message == WM_QUIT) {
            continue;
        }
        if (msg.message == WM_PAINT) {
            ValidateRect(window, nullptr);
            continue;
        }
        if (msg.message == WM_TIMER) {
            KillTimer(window, 5);
            continue;
        }
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP + 1, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER}));
}

TEST_F(Win32Message, SameThreadSendsNestAndReturnResults) {
    std::vector<std::string> trace;
    WindowSetup setup;
    setup.handler = [&](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_APP) {
            return std::nullopt;
        }
        trace.push_back("enter " + std::to_string(wParam));
        LRESULT inner = wParam < 3 ? SendMessageW(window, WM_APP, wParam + 1, 0) : 0;
        trace.push_back("leave " + std::to_string(wParam));
        return static_cast<LRESULT>(wParam) * 10 + inner;
    };
    HWND window = createTestWindow(setup);
    EXPECT_EQ(SendMessageW(window, WM_APP, 1, 0), 10 + 20 + 30);
    EXPECT_EQ(trace, (std::vector<std::string>{"enter 1", "enter 2", "enter 3", "leave 3", "leave 2", "leave 1"}));
    EXPECT_FALSE(InSendMessage()) << "a same-thread send is a plain call";
    SetLastError(0);
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0xDEAD0), WM_APP, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Win32Message, PostsFromOtherThreadsArriveInOrderPerThread) {
    HWND window = createTestWindow(WindowSetup{});
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([=] {
            for (int i = 0; i < kEach; ++i) {
                PostMessageW(window, WM_APP, static_cast<WPARAM>(t), i);
            }
        });
    }
    for (auto& poster : posters) {
        poster.join();
    }
    std::vector<int> next(kThreads, 0);
    MSG msg;
    int received = 0;
    while (received < kThreads * kEach && GetMessageW(&msg, window, WM_APP, WM_APP) > 0) {
        ASSERT_EQ(msg.lParam, next[msg.wParam]) << "posts of one thread keep their order";
        next[msg.wParam]++;
        received++;
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kEach));

    // A thread message from another thread, and to a thread that has no queue.
    DWORD self = GetCurrentThreadId();
    std::thread([self] { PostThreadMessageW(self, WM_APP + 7, 1, 2); }).join();
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, WM_APP + 7u);
    EXPECT_FALSE(PostThreadMessageW(0xFFFFFF, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST_F(Win32Message, CrossThreadSendRunsOnTheOwnerAndServesSendsBack) {
    DWORD mainThread = GetCurrentThreadId();
    WindowSetup mainSetup;
    mainSetup.handler = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_APP + 2) {
            EXPECT_EQ(GetCurrentThreadId(), mainThread);
            return static_cast<LRESULT>(wParam) + 1000;
        }
        return std::nullopt;
    };
    HWND mainWindow = createTestWindow(mainSetup);
    std::atomic<DWORD> ranOn{0};
    std::atomic<LRESULT> answerFromMain{0};
    WindowThread worker([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_APP + 1) {
            return std::nullopt;
        }
        ranOn = GetCurrentThreadId();
        EXPECT_TRUE(InSendMessage());
        // The sender is blocked in SendMessageW and must still answer this.
        answerFromMain = SendMessageW(mainWindow, WM_APP + 2, wParam, 0);
        return static_cast<LRESULT>(wParam) * 2;
    });
    EXPECT_EQ(SendMessageW(worker.window(), WM_APP + 1, 21, 0), 42);
    EXPECT_EQ(ranOn.load(), worker.threadId());
    EXPECT_NE(ranOn.load(), mainThread);
    EXPECT_EQ(answerFromMain.load(), 1021);

    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeoutW(worker.window(), WM_APP + 1, 5, 0, SMTO_ABORTIFHUNG, 5000, &result), 1);
    EXPECT_EQ(result, 10u);
}

TEST_F(Win32Message, SendWithTimeOutGivesUpOnAHungThread) {
    headless::Options options;
    options.hungThresholdMs = 20;
    test::startHeadless(options);
    std::atomic<int> handled{0};
    WindowThread hung(
        [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_APP) {
                handled++;
                return 1;
            }
            return std::nullopt;
        },
        /*pump=*/false);

    // The thread blocks until released, so each call below can only return
    // because it gave up, never because the thread answered.
    DWORD_PTR result = 77;
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutW(hung.window(), WM_APP, 0, 0, SMTO_NORMAL, 50, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 0u);

    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // past the hung threshold
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutW(hung.window(), WM_APP, 0, 0, SMTO_ABORTIFHUNG, 600000, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);

    hung.release();
    // A send after the thread pumps again is answered; the abandoned ones are not run late.
    EXPECT_EQ(SendMessageTimeoutW(hung.window(), WM_APP, 0, 0, SMTO_NORMAL, 600000, &result), 1);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(handled.load(), 1);
}

// A receiver that is still inside its procedure when the sender's time-out
// runs out must go on reading what it was sent, not the sender's freed or
// reused buffers: the pointer messages the system carries by value
// (WM_COPYDATA, WM_SETTINGCHANGE) reach it as copies.
TEST_F(Win32Message, PointerMessagesOutliveASenderThatGaveUp) {
    // Each message the receiver takes holds it until the sender lets that
    // many go: the receiver is still inside its procedure when the send ends.
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    int letGo = 0;
    std::vector<std::string> read;
    WindowThread receiver([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_COPYDATA && message != WM_SETTINGCHANGE) return std::nullopt;
        std::unique_lock lock(mutex);
        const int ticket = ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return letGo >= ticket; });
        if (message == WM_SETTINGCHANGE) {
            read.emplace_back(reinterpret_cast<const char*>(lParam));
            return 1;
        }
        const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto* bytes = static_cast<const char*>(record->lpData);
        read.push_back(std::to_string(record->dwData) + ":" + std::string(bytes, bytes + record->cbData));
        return 1;
    });
    const auto letAllGo = [&] {
        std::lock_guard lock(mutex);
        letGo = std::numeric_limits<int>::max();
        changed.notify_all();
    };
    struct LetGoOnExit {
        std::function<void()> letAllGo;
        ~LetGoOnExit() { letAllGo(); }
    } letGoOnExit{letAllGo};

    // Sends, lets the send time out while the receiver holds it, then spoils
    // and frees the sender's buffers before the receiver reads them.
    const auto sendAndAbandon = [&](UINT message, auto makeParameter) {
        auto parameter = makeParameter();
        int before = 0;
        {
            std::lock_guard lock(mutex);
            before = entered;
        }
        // A send that times out before the receiver took it is withdrawn and
        // never runs; only one the receiver holds shows the fault, so retry.
        bool taken = false;
        for (int attempt = 0; attempt < 20 && !taken; ++attempt) {
            DWORD_PTR result = 9;
            EXPECT_EQ(
                SendMessageTimeoutW(receiver.window(), message, 0, parameter->lParam(), SMTO_NORMAL, 100, &result), 0);
            EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
            std::unique_lock lock(mutex);
            taken = changed.wait_for(lock, std::chrono::seconds(2), [&] { return entered > before; });
        }
        ASSERT_TRUE(taken);
        parameter->spoil();
        parameter.reset();
        std::lock_guard lock(mutex);
        ++letGo;
        changed.notify_all();
    };
    struct CopyData {
        std::string bytes = "/models/bracket.mrv";
        COPYDATASTRUCT record{7, static_cast<DWORD>(bytes.size()), bytes.data()};
        LPARAM lParam() { return reinterpret_cast<LPARAM>(&record); }
        void spoil() {
            bytes.assign(bytes.size(), 'X');
            record = {};
        }
    };
    struct Text {
        std::string text = "Environment variables of the session";
        LPARAM lParam() { return reinterpret_cast<LPARAM>(text.c_str()); }
        void spoil() { text.assign(text.size(), 'X'); }
    };
    sendAndAbandon(WM_COPYDATA, [] { return std::make_unique<CopyData>(); });
    sendAndAbandon(WM_SETTINGCHANGE, [] { return std::make_unique<Text>(); });

    // A send answered in time, of a record without data.
    letAllGo();
    COPYDATASTRUCT none{3, 0, nullptr};
    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeoutW(receiver.window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&none), SMTO_NORMAL,
                                  600000, &result),
              1);
    EXPECT_EQ(result, 1u);

    std::lock_guard lock(mutex);
    EXPECT_EQ(read, (std::vector<std::string>{"7:/models/bracket.mrv", "Environment variables of the session", "3:"}));
}

TEST_F(Win32Message, QuitComesAfterPostedMessagesAndCarriesItsCode) {
    HWND window = createTestWindow(WindowSetup{});
    PostQuitMessage(-5);
    PostMessageW(window, WM_APP, 0, 0);
    MSG msg;
    EXPECT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(static_cast<int>(msg.wParam), -5);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit request is taken once";
    EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(0xBAD00), 0, 0), -1);
}

TEST_F(Win32Message, FiltersAndNoRemoveLeaveOtherMessagesQueued) {
    HWND a = createTestWindow(WindowSetup{});
    HWND b = createTestWindow(WindowSetup{});
    test::pumpAll();
    PostMessageW(a, WM_APP + 1, 0, 0);
    PostMessageW(b, WM_APP + 2, 0, 0);
    PostMessageW(a, WM_APP + 3, 0, 0);
    PostMessageW(nullptr, WM_APP + 4, 0, 0);

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_APP + 2u);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP + 3, WM_APP + 4, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP + 3u);
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP + 4u);
    std::vector<UINT> rest;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        rest.push_back(msg.message);
    }
    EXPECT_EQ(rest, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));

    // Messages for a window that is destroyed go with it.
    PostMessageW(b, WM_APP, 0, 0);
    DestroyWindow(b);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_FALSE(PostMessageW(b, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

std::atomic<int> gTimerProcedureCalls{0};
void countingTimerProcedure(HWND, UINT, UINT_PTR, DWORD) { gTimerProcedureCalls++; }

TEST_F(Win32Message, TimersFollowTheVirtualClockAtLowPriorityAndCoalesce) {
    HWND window = createTestWindow(WindowSetup{});
    test::pumpAll();
    EXPECT_EQ(SetTimer(window, 9, 100, nullptr), 9u);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) << "not due yet";
    headless::advanceClock(99);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(GetTickCount64(), 99u);

    // Three periods pass: one WM_TIMER, and it waits behind posted messages.
    headless::advanceClock(251);
    for (int i = 0; i < 3; ++i) {
        PostMessageW(window, WM_APP, static_cast<WPARAM>(i), 0);
    }
    std::vector<UINT> order;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP, WM_APP, WM_APP, WM_TIMER}));

    // The next one is a full period after the one delivered.
    headless::advanceClock(99);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    headless::advanceClock(1);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_EQ(msg.hwnd, window);

    EXPECT_TRUE(KillTimer(window, 9));
    headless::advanceClock(1000);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(KillTimer(window, 9));

    // Thread timers with a procedure run it through DispatchMessageW; a forged
    // WM_TIMER naming a procedure no timer has is not called through.
    UINT_PTR id = SetTimer(nullptr, 0, 10, countingTimerProcedure);
    ASSERT_NE(id, 0u);
    headless::advanceClock(10);
    gTimerProcedureCalls = 0;
    test::pumpAll();
    EXPECT_EQ(gTimerProcedureCalls.load(), 1);
    KillTimer(nullptr, id);
    PostMessageW(window, WM_TIMER, id, reinterpret_cast<LPARAM>(&countingTimerProcedure));
    test::pumpAll();
    EXPECT_EQ(gTimerProcedureCalls.load(), 1);

    // A waiting thread wakes when the clock reaches its timer.
    SetTimer(window, 3, 50, nullptr);
    std::thread advancer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        headless::advanceClock(50);
    });
    ASSERT_GT(GetMessageW(&msg, nullptr, WM_TIMER, WM_TIMER), 0);
    EXPECT_EQ(msg.wParam, 3u);
    advancer.join();
    DestroyWindow(window);
    headless::advanceClock(1000);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) << "timers die with their window";
}

TEST_F(Win32Message, SettingsChangeBroadcastReachesEveryTopLevelWindow) {
    std::vector<std::string> areas;
    WindowSetup setup;
    setup.handler = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_SETTINGCHANGE) {
            areas.emplace_back(reinterpret_cast<const char*>(lParam));
        }
        return std::nullopt;
    };
    createTestWindow(setup);
    createTestWindow(setup);
    WindowSetup childSetup = setup;
    childSetup.style = WS_CHILD;
    childSetup.parent = createTestWindow(WindowSetup{});
    createTestWindow(childSetup);
    platform::broadcastSettingsChange("Environment");
    EXPECT_EQ(areas, (std::vector<std::string>{"Environment", "Environment"})) << "top-level windows only";
    DWORD_PTR result = 5;
    EXPECT_EQ(SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Policy"),
                                  SMTO_ABORTIFHUNG, 100, &result),
              1);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(areas.size(), 4u);
}

TEST_F(Win32Message, AnExceptionInTheReceiverReleasesACrossThreadSender) {
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> caught{false};
    std::thread receiver([&] {
        WindowSetup setup;
        setup.style = WS_POPUP;
        setup.handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_APP) {
                throw std::runtime_error("procedure failed");
            }
            return std::nullopt;
        };
        HWND created = createTestWindow(setup);
        window = created;
        MSG msg;
        try {
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                DispatchMessageW(&msg);
            }
        } catch (const std::runtime_error&) {
            caught = true;
        }
        DestroyWindow(created);
    });
    while (!window.load()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(SendMessageW(window.load(), WM_APP, 0, 0), 0);
    receiver.join();
    EXPECT_TRUE(caught.load()) << "the exception leaves the receiver's own loop";
}

}  // namespace
}  // namespace morvi::win32
