#pragma once

// Deterministic control of pool tests: a clock the test moves, gates that hold
// bodies until the test opens them, and a watcher that blocks until the pool
// reports a change the test waits for. Nothing here sleeps on wall time.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "application/background/background_work.h"

namespace morvi::test {

class ManualClock {
public:
    [[nodiscard]] std::function<double()> function() {
        return [this] { return seconds_.load(); };
    }
    void set(double seconds) { seconds_.store(seconds); }
    void advance(double seconds) { seconds_.store(seconds_.load() + seconds); }

private:
    std::atomic<double> seconds_{0.0};
};

// A gate: `wait` blocks while it is closed. It starts closed.
class Gate {
public:
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        ++waiters_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        --waiters_;
    }
    // Blocks until a thread waits at the closed gate.
    void waitForWaiter() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiters_ > 0; });
    }
    [[nodiscard]] bool isOpen() {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiters_ = 0;
};

// Installs itself as the pool's notifier (interval 0, so every progress call
// notifies) and lets the test block until a condition on the pool holds. The
// notifier holds its own share of the watcher's state, so a notification
// that races with the watcher's end touches nothing freed.
class PoolWatcher {
public:
    explicit PoolWatcher(application::BackgroundWork& pool) : pool_(pool), shared_(std::make_shared<Shared>()) {
        pool_.setChangeNotifier(
            [shared = shared_] {
                {
                    std::lock_guard lock(shared->mutex);
                    ++shared->notifications;
                }
                shared->changed.notify_all();
            },
            0.0);
    }
    ~PoolWatcher() { pool_.setChangeNotifier({}, 0.1); }
    PoolWatcher(const PoolWatcher&) = delete;
    PoolWatcher& operator=(const PoolWatcher&) = delete;

    // Blocks until the task has ended (waiting in `ended` or delivered).
    void waitEnded(std::uint64_t taskId) {
        waitUntil([&] {
            const auto snapshot = pool_.snapshot(taskId);
            return snapshot && snapshot->state != application::BackgroundTaskState::queued &&
                   snapshot->state != application::BackgroundTaskState::running;
        });
    }

    void waitUntil(const std::function<bool()>& condition) {
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait(lock, [&] { return condition(); });
    }

    [[nodiscard]] std::uint64_t notifications() {
        std::lock_guard lock(shared_->mutex);
        return shared_->notifications;
    }
    // Blocks until the pool has notified more than `seen` times in all.
    void waitBeyond(std::uint64_t seen) {
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait(lock, [&] { return shared_->notifications > seen; });
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::uint64_t notifications = 0;
    };
    application::BackgroundWork& pool_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace morvi::test
