#include "application/background/background_status_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace morvi::application {
namespace {

TEST(BackgroundStatusTextTest, DurationsTakeTheirFormByRange) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {-1.0, "0.0 s"}, {std::nan(""), "0.0 s"}, {std::numeric_limits<double>::infinity(), "0.0 s"},
        {9.5, "9.5 s"},   {9.96, "10.0 s"},      {10.0, "10 s"},
        {59.9, "59 s"},   {60.0, "1 min 00 s"},  {125.7, "2 min 05 s"},
        {3725.0, "62 min 05 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(backgroundDurationText(c.seconds), c.text) << c.seconds;
}

TEST(BackgroundStatusTextTest, StateNamesFallBackToRunning) {
    EXPECT_EQ(backgroundTaskStateName(BackgroundTaskState::queued), "queued");
    EXPECT_EQ(backgroundTaskStateName(BackgroundTaskState::superseded), "superseded");
    EXPECT_EQ(backgroundTaskStateName(BackgroundTaskState::failed), "failed");
    EXPECT_EQ(backgroundTaskStateName(static_cast<BackgroundTaskState>(1)), "running");
    EXPECT_EQ(backgroundTaskStateName(static_cast<BackgroundTaskState>(9)), "running");
}

BackgroundTaskSnapshot runningTask(std::uint64_t id, double seconds) {
    BackgroundTaskSnapshot s;
    s.taskId = id;
    s.title = "Task " + std::to_string(id);
    s.state = BackgroundTaskState::running;
    s.seconds = seconds;
    return s;
}

TEST(BackgroundStatusTextTest, TheLongestVisibleRunningTaskIsShown) {
    EXPECT_TRUE(backgroundStatusLine({runningTask(1, 0.4)}, 0.5).title.empty());

    auto hidden = runningTask(4, 30.0);
    hidden.hideFromStatusLine = true;
    auto queued = runningTask(3, 0.0);
    queued.state = BackgroundTaskState::queued;
    auto notANumber = runningTask(5, std::nan(""));
    const BackgroundStatus status =
        backgroundStatusLine({runningTask(1, 3.0), runningTask(2, 8.0), queued, hidden, notANumber}, 0.5);
    EXPECT_EQ(status.taskId, 2u);
    EXPECT_EQ(status.title, "Task 2");
    EXPECT_EQ(status.text, "8.0 s");
    EXPECT_EQ(status.otherTasks, 3) << "the hidden task counts for nothing";
    EXPECT_FALSE(status.hasProgress);

    EXPECT_EQ(backgroundStatusLine({runningTask(1, 3.0), runningTask(2, 3.0)}, 0.5).taskId, 1u) << "ties keep the earlier";
}

TEST(BackgroundStatusTextTest, StageCountsAndCancellingMakeTheText) {
    const struct {
        const char* stage;
        std::uint64_t completed, total;
        bool cancelling;
        double seconds;
        const char* text;
        bool hasProgress;
        double progress;
    } cases[] = {
        {"intersecting faces", 12, 10, false, 2.0, "intersecting faces 10 of 10 - 2.0 s", true, 1.0},
        {"intersecting faces", 3, 12, false, 2.0, "intersecting faces 3 of 12 - 2.0 s", true, 0.25},
        {"", 3, 0, false, 1.5, "3 - 1.5 s", false, 0.0},
        {"", 0, 0, false, 1.5, "1.5 s", false, 0.0},
        {"reading", 0, 0, false, 75.0, "reading - 1 min 15 s", false, 0.0},
        {"splitting faces", 1, 4, true, 2.0, "cancelling - 2.0 s", true, 0.25},
    };
    for (const auto& c : cases) {
        auto task = runningTask(1, c.seconds);
        task.stage = c.stage;
        task.completed = c.completed;
        task.total = c.total;
        task.cancelRequested = c.cancelling;
        task.cancellable = false;
        const BackgroundStatus status = backgroundStatusLine({task}, 0.5);
        EXPECT_EQ(status.text, c.text);
        EXPECT_EQ(status.hasProgress, c.hasProgress) << c.text;
        EXPECT_DOUBLE_EQ(status.progress, c.progress) << c.text;
        EXPECT_EQ(status.cancelling, c.cancelling);
        EXPECT_FALSE(status.cancellable);
    }
}

}  // namespace
}  // namespace morvi::application
