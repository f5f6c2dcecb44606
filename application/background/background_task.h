#pragma once

// The records a caller of the background work pool sees: what it submits, the
// states a task passes through, and the copy of one task's state that panels,
// the status line and the agent read.

#include <cstdint>
#include <string>

namespace morvi::application {

struct BackgroundTaskRequest {
    std::string title;  // what a person sees
    std::string kind;   // the sort of work, such as "feature_preview"
    std::string scope;  // the owner of the work
    bool cancellable = true;          // `cancel` by identity may stop it
    bool hideFromStatusLine = false;  // the background status line leaves it out
    bool supersede = true;            // ends queued and running work of the same kind and scope
};

enum class BackgroundTaskState : std::uint8_t {
    queued = 0,
    running = 1,
    finished = 2,
    failed = 3,
    cancelled = 4,
    superseded = 5,
};

struct BackgroundTaskSnapshot {
    std::uint64_t taskId = 0;
    std::string title;
    std::string kind;
    std::string scope;
    BackgroundTaskState state = BackgroundTaskState::queued;
    std::string stage;
    std::uint64_t completed = 0;
    std::uint64_t total = 0;
    double seconds = 0.0;
    bool cancellable = true;
    bool hideFromStatusLine = false;
    bool cancelRequested = false;
    std::string message;
};

// Thrown by a body to end its task as cancelled.
struct BackgroundTaskCancelled {};

inline constexpr const char* kTaskCancelledMessage = "operation_cancelled: the task was cancelled";
inline constexpr const char* kTaskSupersededMessage = "operation_superseded: a newer request replaced it";
inline constexpr const char* kTaskFailedMessage = "background_task_failed: the task failed";

}  // namespace morvi::application
