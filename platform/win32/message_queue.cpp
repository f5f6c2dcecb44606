#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/settings_change.h"
#include "platform/win32/input.h"
#include "platform/win32/last_error.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

namespace detail {

LRESULT callProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = nullptr;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            return 0;
        }
        procedure = window->procedure;
    }
    return procedure ? procedure(handle, message, wParam, lParam) : DefWindowProcW(handle, message, wParam, lParam);
}

namespace {

// Points the send's lParam at copies it owns when the message carries its
// data by value; other messages keep their lParam.
void carryPointedDataByValue(PendingSend& send) {
    if (send.lParam == 0) {
        return;
    }
    if (send.message == WM_COPYDATA) {
        const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(send.lParam);
        send.copyData = *record;
        const auto* bytes = static_cast<const std::uint8_t*>(record->lpData);
        if (bytes != nullptr && record->cbData > 0) {
            send.copiedBytes.assign(bytes, bytes + record->cbData);
            send.copyData.lpData = send.copiedBytes.data();
        } else {
            send.copyData.cbData = 0;
            send.copyData.lpData = nullptr;
        }
        send.lParam = reinterpret_cast<LPARAM>(&send.copyData);
        return;
    }
    if (send.message == WM_SETTINGCHANGE) {
        send.copiedText = reinterpret_cast<const char*>(send.lParam);
        send.lParam = reinterpret_cast<LPARAM>(send.copiedText.c_str());
    }
}

}  // namespace

std::shared_ptr<PendingSend> makePendingSend(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    auto send = std::make_shared<PendingSend>();
    send->window = handle;
    send->message = message;
    send->wParam = wParam;
    send->lParam = lParam;
    carryPointedDataByValue(*send);
    return send;
}

void postLocked(ThreadQueue& queue, const MSG& msg) {
    queue.posted.push_back(msg);
    wakeQueue(queue);
}

void postInputLocked(ThreadQueue& queue, InputMessage message, bool coalesceMove) {
    if (coalesceMove && !queue.input.empty()) {
        InputMessage& last = queue.input.back();
        if (last.msg.message == message.msg.message && last.msg.hwnd == message.msg.hwnd &&
            last.msg.wParam == message.msg.wParam) {
            last = message;
            wakeQueue(queue);
            return;
        }
    }
    queue.input.push_back(std::move(message));
    wakeQueue(queue);
}

void removeMessagesForWindowLocked(HWND handle) {
    for (auto& [id, queue] : sys().queues) {
        std::erase_if(queue->posted, [&](const MSG& m) { return m.hwnd == handle; });
        std::erase_if(queue->input, [&](const InputMessage& m) { return m.msg.hwnd == handle; });
    }
}

// Serves every send addressed to this thread, releasing the lock around
// each window procedure.
void serveIncomingSends(Lock& lock, ThreadQueue& queue) {
    while (!queue.incomingSends.empty()) {
        std::shared_ptr<PendingSend> send = queue.incomingSends.front();
        queue.incomingSends.pop_front();
        if (send->abandoned) {
            continue;
        }
        ++queue.receivedSendDepth;
        lock.unlock();
        LRESULT result = 0;
        try {
            result = callProcedure(send->window, send->message, send->wParam, send->lParam);
        } catch (...) {
            // The exception belongs to this thread's loop; the sender must not
            // wait for an answer that will never come.
            lock.lock();
            --queue.receivedSendDepth;
            send->done = true;
            if (send->sender) {
                wakeQueue(*send->sender);
            }
            throw;
        }
        lock.lock();
        --queue.receivedSendDepth;
        send->result = result;
        send->done = true;
        if (send->sender) {
            wakeQueue(*send->sender);
        }
    }
}

namespace {

bool isHung(const ThreadQueue& queue) {
    if (queue.waiting) {
        return false;
    }
    std::uint64_t idleNs = platform::monotonicNanoseconds() - queue.lastPumpNs;
    return idleNs / 1000000 >= sys().hungThresholdMs;
}

}  // namespace

// Sends with the lock held on entry and exit. timeoutMs < 0 waits forever.
LRESULT sendWithTimeout(Lock& lock, HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                        std::int64_t timeoutMs, bool* succeeded) {
    *succeeded = false;
    Window* window = findWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::shared_ptr<ThreadQueue> target = window->queue;
    std::shared_ptr<ThreadQueue> self = currentQueueLocked();
    if (target == self) {
        lock.unlock();
        LRESULT result = callProcedure(handle, message, wParam, lParam);
        lock.lock();
        *succeeded = true;
        return result;
    }
    if (!target->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if ((flags & SMTO_ABORTIFHUNG) && isHung(*target)) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    auto send = makePendingSend(handle, message, wParam, lParam);
    send->sender = self;
    target->incomingSends.push_back(send);
    wakeQueue(*target);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(0, timeoutMs));
    while (!send->done) {
        // A thread waiting for an answer still answers sends made to it, so
        // that two threads sending to each other do not deadlock.
        if (!self->incomingSends.empty()) {
            serveIncomingSends(lock, *self);
            continue;
        }
        self->lastPumpNs = platform::monotonicNanoseconds();
        if (timeoutMs < 0) {
            self->waiting = true;
            self->wake.wait(lock);
            self->waiting = false;
            continue;
        }
        self->waiting = true;
        bool timedOut = self->wake.wait_until(lock, deadline) == std::cv_status::timeout;
        self->waiting = false;
        if (timedOut && !send->done) {
            send->abandoned = true;
            std::erase(target->incomingSends, send);
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
    }
    if (!target->alive && send->result == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    *succeeded = true;
    return send->result;
}

LRESULT sendLocked(Lock& lock, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    bool ok = false;
    return sendWithTimeout(lock, handle, message, wParam, lParam, SMTO_NORMAL, -1, &ok);
}

}  // namespace detail

BOOL PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Lock lock(sys().mutex);
    if (handle == nullptr) {
        MSG msg{nullptr, message, wParam, lParam, messageTime(), sys().cursorPoint};
        postLocked(*currentQueueLocked(), msg);
        return 1;
    }
    if (handle == HWND_BROADCAST) {
        for (HWND top : sys().topLevels) {
            Window* window = findWindow(top);
            if (window && window->queue->alive) {
                postLocked(*window->queue, MSG{top, message, wParam, lParam, messageTime(), sys().cursorPoint});
            }
        }
        return 1;
    }
    Window* window = findWindow(handle);
    if (!window || !window->queue->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    postLocked(*window->queue, MSG{handle, message, wParam, lParam, messageTime(), sys().cursorPoint});
    return 1;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    Lock lock(sys().mutex);
    auto it = sys().queues.find(threadId);
    if (it == sys().queues.end() || !it->second->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return 0;
    }
    postLocked(*it->second, MSG{nullptr, message, wParam, lParam, messageTime(), sys().cursorPoint});
    return 1;
}

void PostQuitMessage(int exitCode) {
    Lock lock(sys().mutex);
    auto queue = currentQueueLocked();
    queue->quitPosted = true;
    queue->quitCode = exitCode;
    wakeQueue(*queue);
}

LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (handle == HWND_BROADCAST) {
        std::vector<HWND> targets;
        {
            Lock lock(sys().mutex);
            targets = sys().topLevels;
        }
        for (HWND target : targets) {
            SendMessageTimeoutW(target, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, nullptr);
        }
        return 0;
    }
    Lock lock(sys().mutex);
    return sendLocked(lock, handle, message, wParam, lParam);
}

LRESULT SendMessageTimeoutW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result) {
    if (handle == HWND_BROADCAST) {
        // Every top-level window gets its own time-out; the answer is nobody's.
        std::vector<HWND> targets;
        {
            Lock lock(sys().mutex);
            targets = sys().topLevels;
        }
        for (HWND target : targets) {
            SendMessageTimeoutW(target, message, wParam, lParam, flags, timeoutMs, nullptr);
        }
        if (result) {
            *result = 0;
        }
        return 1;
    }
    Lock lock(sys().mutex);
    bool ok = false;
    std::int64_t timeout = (flags & SMTO_NOTIMEOUTIFNOTHUNG) ? -1 : static_cast<std::int64_t>(timeoutMs);
    LRESULT value = sendWithTimeout(lock, handle, message, wParam, lParam, flags, timeout, &ok);
    if (result) {
        *result = ok ? static_cast<DWORD_PTR>(value) : 0;
    }
    return ok ? 1 : 0;
}

BOOL SendNotifyMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (window->queue == currentQueueLocked()) {
        lock.unlock();
        callProcedure(handle, message, wParam, lParam);
        return 1;
    }
    auto send = makePendingSend(handle, message, wParam, lParam);
    send->notifyOnly = true;
    window->queue->incomingSends.push_back(send);
    wakeQueue(*window->queue);
    return 1;
}

BOOL InSendMessage() {
    Lock lock(sys().mutex);
    return currentQueueLocked()->receivedSendDepth > 0 ? 1 : 0;
}

namespace {

bool windowMatches(HWND filter, HWND handle) {
    if (filter == nullptr) {
        return true;
    }
    if (filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) {
        return handle == nullptr;
    }
    return handle == filter || isDescendantLocked(filter, handle);
}

bool messageMatches(UINT min, UINT max, UINT message) {
    if (min == 0 && max == 0) {
        return true;
    }
    return message >= min && message <= max;
}

// Mouse input retrieved by its thread first sets the cursor and activates
// the window clicked, as the system does when it takes such a message off
// the input queue. Returns false when the click is to be eaten.
bool prepareMouseMessage(Lock& lock, const InputMessage& input) {
    UINT message = input.msg.message;
    HWND target = input.msg.hwnd;
    bool isMove = message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE;
    bool isDown = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
                  message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK ||
                  message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN || message == WM_NCMBUTTONDOWN;
    if (!isMove && !isDown) {
        return true;
    }
    if (sys().capture != nullptr) {
        return true;
    }
    if (isDown) {
        HWND top = rootOf(target);
        Window* topWindow = findWindow(top);
        if (topWindow && top != sys().active) {
            LRESULT answer = sendLocked(lock, target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                        MAKELPARAM(static_cast<int>(input.hitTest), static_cast<int>(message)));
            topWindow = findWindow(top);
            bool mayActivate = topWindow && !(topWindow->exStyle & WS_EX_NOACTIVATE);
            if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) && mayActivate) {
                lock.unlock();
                setActiveWindow(top, WA_CLICKACTIVE);
                lock.lock();
            }
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) {
                return false;
            }
        }
    }
    if (findWindow(target)) {
        UINT mouseMessage = message;
        sendLocked(lock, target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                   MAKELPARAM(static_cast<int>(input.hitTest), static_cast<int>(mouseMessage)));
    }
    return true;
}

bool isKeyMessage(UINT message) { return message >= WM_KEYDOWN && message <= WM_SYSCHAR; }

bool timerMatches(const Timer& timer, HWND filter, UINT min, UINT max) {
    return windowMatches(filter, timer.window) && messageMatches(min, max, WM_TIMER);
}

Window* windowNeedingPaint(ThreadQueue& queue, HWND filter) {
    // Parents first, so that a parent's erase happens before its children draw.
    std::vector<HWND> order;
    std::vector<HWND> stack(sys().topLevels.rbegin(), sys().topLevels.rend());
    while (!stack.empty()) {
        HWND handle = stack.back();
        stack.pop_back();
        Window* window = findWindow(handle);
        if (!window) {
            continue;
        }
        if (window->queue.get() == &queue && (window->style & WS_VISIBLE) && isVisibleLocked(*window) &&
            (!window->invalid.empty() || window->internalPaint) && windowMatches(filter, handle)) {
            return window;
        }
        for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
            stack.push_back(*it);
        }
    }
    return nullptr;
}

enum class Retrieval { Message, Quit, Nothing };

Retrieval retrieve(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    Lock lock(sys().mutex);
    auto queue = currentQueueLocked();
    while (true) {
        queue->lastPumpNs = platform::monotonicNanoseconds();
        serveIncomingSends(lock, *queue);
        lock.unlock();
        backend().pollEvents();
        lock.lock();
        serveIncomingSends(lock, *queue);

        for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
            if (windowMatches(filter, it->hwnd) && messageMatches(min, max, it->message)) {
                *out = *it;
                if (remove) {
                    queue->posted.erase(it);
                }
                queue->lastMessageTime = out->time;
                queue->lastMessagePoint = out->pt;
                return Retrieval::Message;
            }
        }

        bool restart = false;
        for (auto it = queue->input.begin(); it != queue->input.end(); ++it) {
            if (!windowMatches(filter, it->msg.hwnd) || !messageMatches(min, max, it->msg.message)) {
                continue;
            }
            InputMessage input = *it;
            if (!remove) {
                *out = input.msg;
                return Retrieval::Message;
            }
            queue->input.erase(it);
            if (input.keyState) {
                queue->keyState = *input.keyState;
            }
            if (isKeyMessage(input.msg.message)) {
                queue->lastKeyMessage = input.msg;
                queue->lastKeyTranslates = input.translatesToChar;
            }
            if (!prepareMouseMessage(lock, input) || !findWindow(input.msg.hwnd)) {
                restart = true;  // eaten, or the target went away meanwhile
                break;
            }
            *out = input.msg;
            queue->lastMessageTime = out->time;
            queue->lastMessagePoint = out->pt;
            return Retrieval::Message;
        }
        if (restart) {
            continue;
        }

        if (queue->quitPosted) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, messageTime(), sys().cursorPoint};
            if (remove) {
                queue->quitPosted = false;
            }
            return Retrieval::Quit;
        }

        if (messageMatches(min, max, WM_PAINT)) {
            if (Window* window = windowNeedingPaint(*queue, filter)) {
                *out = MSG{window->handle, WM_PAINT, 0, 0, messageTime(), sys().cursorPoint};
                return Retrieval::Message;
            }
        }

        std::uint64_t now = nowTick();
        Timer* due = nullptr;
        std::optional<std::uint64_t> nextDue;
        for (Timer& timer : queue->timers) {
            if (!timerMatches(timer, filter, min, max)) {
                continue;
            }
            if (timer.due <= now && (!due || timer.due < due->due)) {
                due = &timer;
            }
            if (!nextDue || timer.due < *nextDue) {
                nextDue = timer.due;
            }
        }
        if (due) {
            *out = MSG{due->window,   WM_TIMER,         due->id, reinterpret_cast<LPARAM>(due->procedure),
                       messageTime(), sys().cursorPoint};
            if (remove) {
                // Elapsed periods are coalesced: one message, then a full period.
                due->due = now + due->interval;
            }
            return Retrieval::Message;
        }

        if (!wait) {
            return Retrieval::Nothing;
        }
        std::int64_t timeout = -1;
        if (nextDue && !backend().clockIsVirtual()) {
            timeout = static_cast<std::int64_t>(*nextDue > now ? *nextDue - now : 0);
        }
        queue->waiting = true;
        backend().waitForMessages(lock, *queue, timeout);
        queue->waiting = false;
    }
}

}  // namespace

BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (window && window != reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)) && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    Retrieval result = retrieve(msg, window, filterMin, filterMax, true, true);
    // A WM_QUIT posted like any other message ends a loop as well.
    return result == Retrieval::Quit || msg->message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Retrieval result = retrieve(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false);
    return result == Retrieval::Nothing ? 0 : 1;
}

BOOL WaitMessage() {
    Lock lock(sys().mutex);
    auto queue = currentQueueLocked();
    serveIncomingSends(lock, *queue);
    if (!queue->posted.empty() || !queue->input.empty() || queue->quitPosted) {
        return 1;
    }
    queue->waiting = true;
    backend().waitForMessages(lock, *queue, -1);
    queue->waiting = false;
    return 1;
}

DWORD GetMessageTime() {
    Lock lock(sys().mutex);
    return currentQueueLocked()->lastMessageTime;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) {
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto procedure = reinterpret_cast<TIMERPROC>(msg->lParam);
        // Only call a procedure that a live timer still names: a posted
        // WM_TIMER with an arbitrary lParam must not become a call through it.
        bool known = false;
        {
            Lock lock(sys().mutex);
            for (const Timer& timer : currentQueueLocked()->timers) {
                if (timer.procedure == procedure && timer.id == msg->wParam && timer.window == msg->hwnd) {
                    known = true;
                }
            }
        }
        if (known) {
            procedure(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(nowTick()));
        }
        return 0;
    }
    if (!msg->hwnd) {
        return 0;
    }
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(msg->hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (!ownedByCurrentThread(*window)) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
    }
    LRESULT result = callProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // An internal paint request is answered by one WM_PAINT; an update
        // region stays until the procedure validates it.
        Lock lock(sys().mutex);
        if (Window* window = findWindow(msg->hwnd)) {
            window->internalPaint = false;
        }
    }
    return result;
}

UINT_PTR SetTimer(HWND handle, UINT_PTR id, UINT elapseMs, TIMERPROC procedure) {
    Lock lock(sys().mutex);
    UINT interval = std::clamp(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::shared_ptr<ThreadQueue> queue;
    if (handle) {
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (!ownedByCurrentThread(*window)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        queue = window->queue;
    } else {
        queue = currentQueueLocked();
        if (id == 0 || std::none_of(queue->timers.begin(), queue->timers.end(),
                                    [&](const Timer& t) { return t.window == nullptr && t.id == id; })) {
            // Thread timers get fresh numbers; the id passed names none.
            static UINT_PTR nextThreadTimer = 0x7FFF;
            id = ++nextThreadTimer;
        }
    }
    std::uint64_t due = nowTick() + interval;
    for (Timer& timer : queue->timers) {
        if (timer.window == handle && timer.id == id) {
            timer.interval = interval;
            timer.due = due;
            timer.procedure = procedure;
            wakeQueue(*queue);
            return handle ? (id ? id : 1) : id;
        }
    }
    queue->timers.push_back(Timer{handle, id, interval, due, procedure});
    wakeQueue(*queue);
    return handle ? (id == 0 ? 1 : id) : id;
}

BOOL KillTimer(HWND handle, UINT_PTR id) {
    Lock lock(sys().mutex);
    std::shared_ptr<ThreadQueue> queue;
    if (handle) {
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        queue = window->queue;
    } else {
        queue = currentQueueLocked();
    }
    auto removed = std::erase_if(queue->timers, [&](const Timer& t) { return t.window == handle && t.id == id; });
    if (removed == 0) {
        SetLastError(ERROR_NOT_FOUND);
        return 0;
    }
    return 1;
}

namespace detail {

void installSettingsChangeBroadcast() {
    platform::setSettingsChangeBroadcaster([](std::string_view area) {
        std::string text(area);
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(text.c_str()),
                            SMTO_ABORTIFHUNG, 2000, nullptr);
    });
}

void dropTimersOfWindowLocked(HWND handle) {
    for (auto& [id, queue] : sys().queues) {
        std::erase_if(queue->timers, [&](const Timer& t) { return t.window == handle; });
    }
}

}  // namespace detail

}  // namespace morvi::win32
