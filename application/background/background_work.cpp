#include "application/background/background_work.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "application/background/background_task_context.h"

namespace morvi::application {

// A task as the pool keeps it: shared between its lists, the worker that
// runs it and delivery.
struct BackgroundWorkTask {
    std::uint64_t id = 0;
    BackgroundTaskRequest request;
    std::function<std::any(BackgroundTaskContext&)> body;
    std::function<void(std::any)> completion;
    BackgroundWork::Outcome outcome;
    std::stop_source stopSource;
    std::shared_ptr<BackgroundTaskContext::Shared> shared;
    BackgroundTaskState state = BackgroundTaskState::queued;
    // How a running task ends once the pool has asked its body to stop.
    BackgroundTaskState requestedEnd = BackgroundTaskState::cancelled;
    double started = -1.0;
    double ended = -1.0;
    std::any result;
    std::string message;
};

using BackgroundWorkTaskPointer = std::shared_ptr<BackgroundWorkTask>;

namespace {

constexpr std::size_t kRecentLimit = 16;
constexpr double kDefaultNotifyInterval = 0.1;
constexpr double kProcessExitBoundSeconds = 2.0;
constexpr int kIdleSpins = 64;

BackgroundWork::Clock steadyClockSinceNow() {
    const auto origin = std::chrono::steady_clock::now();
    return [origin] {
        const auto elapsed = std::chrono::steady_clock::now() - origin;
        return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1e9;
    };
}

}  // namespace

struct BackgroundWork::State {
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<BackgroundWorkTaskPointer> queue;
    std::vector<BackgroundWorkTaskPointer> running;
    std::vector<BackgroundWorkTaskPointer> ended;
    std::deque<BackgroundTaskSnapshot> recent;
    std::uint64_t lastId = 0;
    bool stopping = false;
    Clock clock;
    Notifier notifier;
    std::atomic<double> notifyInterval{kDefaultNotifyInterval};
    std::atomic<double> lastNotified{-1e9};
    // Signalled when `running` empties while stopping, and when the last
    // notifier call in flight returns.
    std::condition_variable idle;
    std::size_t notifying = 0;
    // Workers waiting on `wake`: a submission wakes one only when one waits.
    std::size_t waitingWorkers = 0;
    // The queue's length as last written under `mutex`, read without it by
    // idle workers deciding whether to look again before they sleep.
    std::atomic<std::size_t> queuedHint{0};

    void queueChanged() { queuedHint.store(queue.size(), std::memory_order_relaxed); }

    double now() const { return clock(); }

    // With `mutex` held.
    BackgroundTaskSnapshot snapshotOf(const BackgroundWorkTask& task) const {
        BackgroundTaskSnapshot s;
        s.taskId = task.id;
        s.title = task.request.title;
        s.kind = task.request.kind;
        s.scope = task.request.scope;
        s.state = task.state;
        s.cancellable = task.request.cancellable;
        s.hideFromStatusLine = task.request.hideFromStatusLine;
        s.message = task.message;
        s.cancelRequested = task.stopSource.stop_requested();
        bool reported = false;
        {
            std::lock_guard sharedLock(task.shared->mutex);
            if (task.shared->reported) {
                reported = true;
                s.stage = task.shared->stage;
                s.completed = task.shared->completed;
                s.total = task.shared->total;
            }
        }
        if (!reported && task.state == BackgroundTaskState::running) {
            const topology::EvaluationProgress& cell = task.shared->progress;
            const std::uint8_t stage = cell.stage.load(std::memory_order_relaxed);
            if (stage != 0) s.stage = std::string(evaluationStageName(stage));
            s.completed = cell.completed.load(std::memory_order_relaxed);
            s.total = cell.total.load(std::memory_order_relaxed);
        }
        if (task.started >= 0.0) {
            const double end = task.ended >= 0.0 ? task.ended : now();
            s.seconds = std::max(0.0, end - task.started);
        }
        return s;
    }

    // Ends a queued task without running it; with `mutex` held. The caller
    // erases it from the queue.
    void retire(const BackgroundWorkTaskPointer& task, BackgroundTaskState state, const char* message) {
        task->body = nullptr;
        task->state = state;
        task->message = message;
        task->started = task->ended = now();
        ended.push_back(task);
    }

    // Copies the notifier under `mutex` (held by the caller) and counts the
    // call as in flight, so that shutdown can wait for it.
    Notifier takeNotifier() {
        if (stopping || !notifier) return {};
        ++notifying;
        return notifier;
    }

    // Calls a notifier taken with `takeNotifier`, with `mutex` released.
    void callNotifier(const Notifier& copy) {
        if (!copy) return;
        struct Done {
            State& state;
            ~Done() {
                std::lock_guard lock(state.mutex);
                if (--state.notifying == 0) state.idle.notify_all();
            }
        } done{*this};
        copy();
    }

    void notifyChanged() {
        Notifier copy;
        {
            std::lock_guard lock(mutex);
            copy = takeNotifier();
        }
        callNotifier(copy);
    }

    // The progress hook's pool-wide throttle: at most one notification per
    // interval, and only for the caller whose swap of `lastNotified` wins.
    void progressChanged() {
        const double t = now();
        double last = lastNotified.load();
        if (notifyInterval.load() > t - last) return;
        if (lastNotified.compare_exchange_strong(last, t)) notifyChanged();
    }
};

namespace {

struct RunOutcome {
    std::any value;
    bool treatedCancelled = false;
    bool threw = false;
    std::string failure;
};

RunOutcome runTaskBody(std::function<std::any(BackgroundTaskContext&)>& body, BackgroundWorkTask& task) {
    RunOutcome outcome;
    BackgroundTaskContext context{task.shared, task.stopSource.get_token()};
    TaskRunScope scope(context.stopToken, &task.shared->progress);
    if (context.stopToken.stop_requested()) {
        outcome.treatedCancelled = true;
        return outcome;
    }
    try {
        outcome.value = body(context);
    } catch (const BackgroundTaskCancelled&) {
        outcome.treatedCancelled = true;
    } catch (const std::exception& error) {
        outcome.threw = true;
        // An exception without a text is still a failure, never a success.
        const char* text = error.what();
        outcome.failure = text != nullptr && *text != '\0' ? text : kTaskFailedMessage;
    } catch (...) {
        outcome.threw = true;
        outcome.failure = kTaskFailedMessage;
    }
    return outcome;
}

void workerLoop(std::shared_ptr<BackgroundWork::State> state) {
    BackgroundWork::State& s = *state;
    for (;;) {
        BackgroundWorkTaskPointer task;
        std::function<std::any(BackgroundTaskContext&)> body;
        {
            // A short spin before sleeping, off the lock: a stream of short
            // tasks then runs without a wake-up per task.
            for (int spin = 0; spin < kIdleSpins && s.queuedHint.load(std::memory_order_relaxed) == 0; ++spin) {
                std::this_thread::yield();
            }
            std::unique_lock lock(s.mutex);
            ++s.waitingWorkers;
            s.wake.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
            --s.waitingWorkers;
            if (s.stopping) return;
            task = s.queue.front();
            s.queue.pop_front();
            s.queueChanged();
            task->state = BackgroundTaskState::running;
            task->started = s.now();
            s.running.push_back(task);
            body = std::move(task->body);
            task->body = nullptr;
        }
        RunOutcome outcome = runTaskBody(body, *task);
        body = nullptr;
        BackgroundWork::Notifier notifier;
        {
            std::unique_lock lock(s.mutex);
            std::erase(s.running, task);
            if (s.stopping) {
                if (s.running.empty()) s.idle.notify_all();
                return;
            }
            task->ended = s.now();
            if (task->stopSource.stop_requested()) {
                task->state = task->requestedEnd;
                task->message = task->requestedEnd == BackgroundTaskState::superseded ? kTaskSupersededMessage
                                                                                       : kTaskCancelledMessage;
            } else if (outcome.treatedCancelled) {
                task->state = BackgroundTaskState::cancelled;
                task->message = kTaskCancelledMessage;
            } else if (!outcome.threw) {
                task->state = BackgroundTaskState::finished;
                task->result = std::move(outcome.value);
            } else {
                task->state = BackgroundTaskState::failed;
                task->message = std::move(outcome.failure);
            }
            s.ended.push_back(task);
            // The end's notification, taken under the same lock.
            notifier = s.takeNotifier();
        }
        // Whatever the body returned must not outlive its task's end here.
        outcome.value.reset();
        task.reset();
        s.callNotifier(notifier);
    }
}

bool sameWork(const BackgroundWorkTask& task, const BackgroundTaskRequest& request) {
    return task.request.kind == request.kind && task.request.scope == request.scope;
}

// Asks a running task's body to stop, the task to end as `end`; false when it
// was asked before. With the pool's mutex held.
bool askToStop(BackgroundWorkTask& task, BackgroundTaskState end) {
    if (task.stopSource.stop_requested()) return false;
    task.requestedEnd = end;
    task.stopSource.request_stop();
    return true;
}

}  // namespace

BackgroundWork::BackgroundWork(std::size_t workerCount, Clock clock) : state_(std::make_shared<State>()) {
    state_->clock = clock ? std::move(clock) : steadyClockSinceNow();
    const std::size_t workers = std::max<std::size_t>(1, workerCount);
    try {
        for (std::size_t i = 0; i < workers; ++i) std::thread(workerLoop, state_).detach();
    } catch (...) {
        shutdown(0.0);
        throw;
    }
}

BackgroundWork::~BackgroundWork() { shutdown(kProcessExitBoundSeconds); }

BackgroundWork& BackgroundWork::instance() {
    static BackgroundWork* const pool = [] {
        auto* made = new BackgroundWork(4, {});
        std::atexit([] { instance().shutdown(kProcessExitBoundSeconds); });
        return made;
    }();
    return *pool;
}

template <class Result>
std::uint64_t BackgroundWork::submit(BackgroundTaskRequest request, std::function<Result(BackgroundTaskContext&)> body,
                                     std::function<void(Result)> completion, Outcome outcome) {
    auto erasedBody = [body = std::move(body)](BackgroundTaskContext& context) -> std::any {
        return std::any(body(context));
    };
    std::function<void(std::any)> erasedCompletion;
    if (completion) {
        erasedCompletion = [completion = std::move(completion)](std::any value) {
            completion(std::any_cast<Result>(std::move(value)));
        };
    }
    return submitErased(std::move(request), std::move(erasedBody), std::move(erasedCompletion), std::move(outcome));
}

template std::uint64_t BackgroundWork::submit<int>(BackgroundTaskRequest, std::function<int(BackgroundTaskContext&)>,
                                                   std::function<void(int)>, Outcome);

std::uint64_t BackgroundWork::submitErased(BackgroundTaskRequest request,
                                           std::function<std::any(BackgroundTaskContext&)> body,
                                           std::function<void(std::any)> completion, Outcome outcome) {
    auto task = std::make_shared<BackgroundWorkTask>();
    task->request = std::move(request);
    task->body = std::move(body);
    task->completion = std::move(completion);
    task->outcome = std::move(outcome);
    task->shared = std::make_shared<BackgroundTaskContext::Shared>();
    task->shared->changed = [weak = std::weak_ptr<State>(state_)] {
        if (std::shared_ptr<State> state = weak.lock()) state->progressChanged();
    };

    State& s = *state_;
    bool supersededQueued = false;
    bool wakeWorker = false;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(s.mutex);
        id = ++s.lastId;
        task->id = id;
        // A pool that is shutting down runs nothing more.
        if (s.stopping) return id;
        if (task->request.supersede) {
            for (const BackgroundWorkTaskPointer& older : s.running) {
                if (sameWork(*older, task->request)) askToStop(*older, BackgroundTaskState::superseded);
            }
            for (auto it = s.queue.begin(); it != s.queue.end();) {
                if (!sameWork(**it, task->request)) {
                    ++it;
                    continue;
                }
                s.retire(*it, BackgroundTaskState::superseded, kTaskSupersededMessage);
                it = s.queue.erase(it);
                supersededQueued = true;
            }
        }
        s.queue.push_back(task);
        s.queueChanged();
        wakeWorker = s.waitingWorkers > 0;
    }
    // Woken after the unlock, so the worker does not wake into a held lock.
    if (wakeWorker) s.wake.notify_one();
    if (supersededQueued) s.notifyChanged();
    return id;
}

bool BackgroundWork::cancel(std::uint64_t taskId) {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        auto queued = std::find_if(s.queue.begin(), s.queue.end(), [&](const BackgroundWorkTaskPointer& t) { return t->id == taskId; });
        if (queued != s.queue.end()) {
            if (!(*queued)->request.cancellable) return false;
            (*queued)->stopSource.request_stop();
            s.retire(*queued, BackgroundTaskState::cancelled, kTaskCancelledMessage);
            s.queue.erase(queued);
            s.queueChanged();
        } else {
            auto running =
                std::find_if(s.running.begin(), s.running.end(), [&](const BackgroundWorkTaskPointer& t) { return t->id == taskId; });
            if (running == s.running.end()) return false;
            if (!(*running)->request.cancellable || !askToStop(**running, BackgroundTaskState::cancelled)) return false;
        }
    }
    s.notifyChanged();
    return true;
}

std::size_t BackgroundWork::cancelScope(std::string_view scope) {
    State& s = *state_;
    std::size_t count = 0;
    {
        std::lock_guard lock(s.mutex);
        for (auto it = s.queue.begin(); it != s.queue.end();) {
            if ((*it)->request.scope != scope) {
                ++it;
                continue;
            }
            (*it)->stopSource.request_stop();
            s.retire(*it, BackgroundTaskState::cancelled, kTaskCancelledMessage);
            it = s.queue.erase(it);
            ++count;
        }
        s.queueChanged();
        for (const BackgroundWorkTaskPointer& task : s.running) {
            if (task->request.scope == scope && askToStop(*task, BackgroundTaskState::cancelled)) ++count;
        }
    }
    if (count != 0) s.notifyChanged();
    return count;
}

std::size_t BackgroundWork::deliverFinished() {
    State& s = *state_;
    std::vector<BackgroundWorkTaskPointer> delivered;
    {
        std::lock_guard lock(s.mutex);
        delivered.swap(s.ended);
        // Only the newest sixteen can stay in `recent`; older ones would be
        // pushed out again at once.
        const std::size_t kept = std::min(delivered.size(), kRecentLimit);
        for (std::size_t i = delivered.size() - kept; i < delivered.size(); ++i) {
            s.recent.push_front(s.snapshotOf(*delivered[i]));
            if (s.recent.size() > kRecentLimit) s.recent.pop_back();
        }
    }
    for (const BackgroundWorkTaskPointer& task : delivered) {
        if (task->state == BackgroundTaskState::finished) {
            if (task->completion) task->completion(std::move(task->result));
            continue;
        }
        if (!task->outcome) continue;
        BackgroundTaskSnapshot finalSnapshot;
        {
            std::lock_guard lock(s.mutex);
            finalSnapshot = s.snapshotOf(*task);
        }
        task->outcome(finalSnapshot);
    }
    return delivered.size();
}

std::vector<BackgroundTaskSnapshot> BackgroundWork::snapshots() const {
    const State& s = *state_;
    std::lock_guard lock(s.mutex);
    std::vector<const BackgroundWorkTask*> live;
    for (const BackgroundWorkTaskPointer& task : s.running) live.push_back(task.get());
    for (const BackgroundWorkTaskPointer& task : s.queue) live.push_back(task.get());
    std::sort(live.begin(), live.end(), [](const BackgroundWorkTask* a, const BackgroundWorkTask* b) { return a->id < b->id; });
    std::vector<BackgroundTaskSnapshot> result;
    result.reserve(live.size());
    for (const BackgroundWorkTask* task : live) result.push_back(s.snapshotOf(*task));
    return result;
}

std::optional<BackgroundTaskSnapshot> BackgroundWork::snapshot(std::uint64_t taskId) const {
    const State& s = *state_;
    std::lock_guard lock(s.mutex);
    auto byId = [&](const BackgroundWorkTaskPointer& t) { return t->id == taskId; };
    for (const auto* list : {&s.running, &s.ended}) {
        auto found = std::find_if(list->begin(), list->end(), byId);
        if (found != list->end()) return s.snapshotOf(**found);
    }
    auto queued = std::find_if(s.queue.begin(), s.queue.end(), byId);
    if (queued != s.queue.end()) return s.snapshotOf(**queued);
    for (const BackgroundTaskSnapshot& kept : s.recent) {
        if (kept.taskId == taskId) return kept;
    }
    return std::nullopt;
}

std::vector<BackgroundTaskSnapshot> BackgroundWork::recent() const {
    const State& s = *state_;
    std::lock_guard lock(s.mutex);
    return {s.recent.begin(), s.recent.end()};
}

double BackgroundWork::now() const { return state_->now(); }

void BackgroundWork::setChangeNotifier(Notifier notifier, double minimumInterval) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    s.notifier = std::move(notifier);
    const bool usable = std::isfinite(minimumInterval) && minimumInterval >= 0.0;
    s.notifyInterval.store(usable ? minimumInterval : kDefaultNotifyInterval);
}

void BackgroundWork::shutdown(double boundSeconds) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    for (const BackgroundWorkTaskPointer& task : s.queue) {
        task->body = nullptr;
        task->stopSource.request_stop();
    }
    s.queue.clear();
    s.queueChanged();
    for (const BackgroundWorkTaskPointer& task : s.running) askToStop(*task, BackgroundTaskState::cancelled);
    s.wake.notify_all();
    const auto bound = std::chrono::duration<double>(std::max(0.0, boundSeconds));
    // Bodies and notifier calls still under way may touch what their
    // owner is about to destroy.
    s.idle.wait_for(lock, bound, [&] { return s.running.empty() && s.notifying == 0; });
}

}  // namespace morvi::application
