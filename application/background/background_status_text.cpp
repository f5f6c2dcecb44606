#include "application/background/background_status_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace morvi::application {
namespace {

std::string twoDigits(long long value) {
    std::string text = std::to_string(value);
    if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
    return text;
}

}  // namespace

// Rounded as printf rounds, but never with the locale's decimal comma.
std::string oneDecimalSecondsText(double seconds) {
    char buffer[48];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 1);
    if (written.ec != std::errc()) return "0.0 s";
    return std::string(buffer, written.ptr) + " s";
}

std::string_view backgroundTaskStateName(BackgroundTaskState state) noexcept {
    switch (state) {
        case BackgroundTaskState::queued: return "queued";
        case BackgroundTaskState::running: return "running";
        case BackgroundTaskState::finished: return "finished";
        case BackgroundTaskState::failed: return "failed";
        case BackgroundTaskState::cancelled: return "cancelled";
        case BackgroundTaskState::superseded: return "superseded";
    }
    return "running";
}

std::string backgroundDurationText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) return oneDecimalSecondsText(0.0);
    if (seconds < 10.0) return oneDecimalSecondsText(seconds);
    const auto whole = static_cast<long long>(std::floor(seconds));
    if (seconds < 60.0) return std::to_string(whole) + " s";
    return std::to_string(whole / 60) + " min " + twoDigits(whole % 60) + " s";
}

BackgroundStatus backgroundStatusLine(const std::vector<BackgroundTaskSnapshot>& snapshots, double minimumSeconds) {
    const BackgroundTaskSnapshot* chosen = nullptr;
    std::int64_t visible = 0;
    for (const BackgroundTaskSnapshot& snapshot : snapshots) {
        if (snapshot.hideFromStatusLine) continue;
        ++visible;
        if (snapshot.state != BackgroundTaskState::running) continue;
        // A NaN fails both comparisons, so it is never chosen.
        if (!(snapshot.seconds >= minimumSeconds)) continue;
        if (chosen == nullptr || snapshot.seconds > chosen->seconds) chosen = &snapshot;
    }
    BackgroundStatus status;
    if (chosen == nullptr) return status;

    status.taskId = chosen->taskId;
    status.title = chosen->title;
    status.cancellable = chosen->cancellable;
    status.cancelling = chosen->cancelRequested;
    status.otherTasks = visible - 1;

    std::string stage;
    if (status.cancelling) {
        stage = "cancelling";
    } else {
        stage = chosen->stage;
        if (chosen->total != 0) {
            if (!stage.empty()) stage += ' ';
            stage += std::to_string(std::min(chosen->completed, chosen->total)) + " of " +
                     std::to_string(chosen->total);
        } else if (chosen->completed != 0) {
            if (!stage.empty()) stage += ' ';
            stage += std::to_string(chosen->completed);
        }
    }
    status.text = stage;
    if (!stage.empty()) status.text += " - ";
    status.text += backgroundDurationText(chosen->seconds);
    if (chosen->total != 0) {
        const double fraction = static_cast<double>(chosen->completed) / static_cast<double>(chosen->total);
        status.progress = std::clamp(fraction, 0.0, 1.0);
        status.hasProgress = true;
    }
    return status;
}

}  // namespace morvi::application
