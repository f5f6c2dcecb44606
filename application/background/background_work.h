#pragma once

// The process-wide pool of worker threads on which long work of the user
// interface runs. Results never reach the caller on a worker: the pool calls
// its change notifier, and the user-interface thread then calls
// `deliverFinished`, which runs the callbacks of the tasks that have ended.

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "application/background/background_task.h"

namespace morvi::application {

struct BackgroundTaskContext;

class BackgroundWork {
public:
    using Clock = std::function<double()>;
    using Notifier = std::function<void()>;
    using Outcome = std::function<void(const BackgroundTaskSnapshot&)>;

    // Starts max(1, workerCount) detached workers. An empty clock reads the
    // steady clock in seconds since construction. Throws the std::system_error
    // of a thread that cannot be started.
    BackgroundWork(std::size_t workerCount, Clock clock);
    // Cancels every task and waits a bounded time for running bodies (see
    // `shutdown`); workers still busy after that end on their own.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // The process-wide pool: four workers, the default clock. It is never
    // destroyed; at exit its tasks are cancelled and running bodies get about
    // two seconds to return before statics go away.
    static BackgroundWork& instance();

    // The typed submission: `completion` gets the body's value when the task
    // finished, `outcome` the final snapshot otherwise; both on the thread
    // that calls `deliverFinished`. Instantiated for int in the source.
    template <class Result>
    std::uint64_t submit(BackgroundTaskRequest request, std::function<Result(BackgroundTaskContext&)> body,
                         std::function<void(Result)> completion, Outcome outcome);

    bool cancel(std::uint64_t taskId);
    std::size_t cancelScope(std::string_view scope);
    std::size_t deliverFinished();

    [[nodiscard]] std::vector<BackgroundTaskSnapshot> snapshots() const;
    [[nodiscard]] std::optional<BackgroundTaskSnapshot> snapshot(std::uint64_t taskId) const;
    [[nodiscard]] std::vector<BackgroundTaskSnapshot> recent() const;
    [[nodiscard]] double now() const;

    // A negative or non-finite interval means 0.1 s.
    void setChangeNotifier(Notifier notifier, double minimumInterval);

    // Stops taking work: retires every queued task without delivery, asks
    // every running body to stop and waits up to `boundSeconds` (real time)
    // for them to return. Later submissions are never run.
    void shutdown(double boundSeconds);

    struct State;

private:
    std::uint64_t submitErased(BackgroundTaskRequest request, std::function<std::any(BackgroundTaskContext&)> body,
                               std::function<void(std::any)> completion, Outcome outcome);

    std::shared_ptr<State> state_;
};

}  // namespace morvi::application
