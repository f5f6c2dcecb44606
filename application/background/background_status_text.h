#pragma once

// The words a person and the agent see for background work: a task state's
// name, a duration, and the one-line status of all visible work.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "application/background/background_task.h"

namespace morvi::application {

struct BackgroundStatus {
    std::uint64_t taskId = 0;
    std::string title;  // empty when nothing is shown
    std::string text;
    double progress = 0.0;  // 0..1, meaningful with `hasProgress`
    bool hasProgress = false;
    bool cancellable = false;
    bool cancelling = false;
    std::int64_t otherTasks = 0;
};

// Any value outside the enumeration reads "running".
[[nodiscard]] std::string_view backgroundTaskStateName(BackgroundTaskState state) noexcept;

// Always in the C locale's form ("1.4 s", "2 min 05 s").
[[nodiscard]] std::string backgroundDurationText(double seconds);

// Seconds with one decimal ("1.4 s"), in the C locale's form.
[[nodiscard]] std::string oneDecimalSecondsText(double seconds);

// The longest-running visible task that has run at least `minimumSeconds`,
// with the number of other visible tasks.
[[nodiscard]] BackgroundStatus backgroundStatusLine(const std::vector<BackgroundTaskSnapshot>& snapshots,
                                                    double minimumSeconds);

}  // namespace morvi::application
