#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
MORVI_TEST_CHILD(exitWith) {
    morvi::test::childSay("hello " + args.at(0));
    return std::stoi(args.at(0));
}
TEST(TestChildProcess, ReportsLinesAndExitCode) {
    auto child = morvi::test::ChildProcess::start("exitWith", {"7"});
    EXPECT_EQ(child.readLine(), "hello 7");
    EXPECT_EQ(child.wait(), 7);
}

// Two lines in one write, long enough that the unread one is kept on the heap.
MORVI_TEST_CHILD(sayTwoLines) {
    const std::string tag = args.at(0);
    morvi::test::childSay(tag + std::string(100, '1') + "\n" + tag + std::string(100, '2'));
    return std::stoi(tag);
}

TEST(TestChildProcess, MoveAssignmentEndsTheOldChildAndTakesTheOtherWithItsUnreadLines) {
    auto kept = morvi::test::ChildProcess::start("sayTwoLines", {"3"});
    auto moved = morvi::test::ChildProcess::start("sayTwoLines", {"4"});
    EXPECT_EQ(kept.readLine(), "3" + std::string(100, '1'));
    EXPECT_EQ(moved.readLine(), "4" + std::string(100, '1'));
    const int oldPid = kept.pid();
    kept = std::move(moved);
    EXPECT_EQ(moved.pid(), -1);
    EXPECT_NE(kept.pid(), oldPid);
    EXPECT_EQ(kept.readLine(), "4" + std::string(100, '2'));
    EXPECT_EQ(kept.wait(), 4);
    EXPECT_EQ(moved.wait(), -1) << "the moved-from handle owns no child";
}

MORVI_TEST_CHILD(sayVariables) {
    for (const auto& name : args) {
        const char* value = std::getenv(name.c_str());
        morvi::test::childSay(name + (value ? "=" + std::string(value) : " unset"));
    }
    return 0;
}

TEST(TestChildProcess, EnvironmentEntriesSetOrRemoveOnlyTheirOwnVariable) {
    const auto child = [](const std::vector<std::string>& environment) {
        auto process =
            morvi::test::ChildProcess::start("sayVariables", {"MORVI_CHILD_A", "MORVI_CHILD_AB", "HOME"}, environment);
        std::vector<std::string> lines;
        for (int i = 0; i < 3; ++i) lines.push_back(process.readLine());
        EXPECT_EQ(process.wait(), 0);
        return lines;
    };
    const std::string home = std::getenv("HOME") ? "HOME=" + std::string(std::getenv("HOME")) : "HOME unset";
    EXPECT_EQ(child({"MORVI_CHILD_A=1", "MORVI_CHILD_AB=2", "MORVI_CHILD_A=3"}),
              (std::vector<std::string>{"MORVI_CHILD_A=3", "MORVI_CHILD_AB=2", home}))
        << "a later entry replaces an earlier one of the same name only";
    EXPECT_EQ(child({"MORVI_CHILD_A=1", "MORVI_CHILD_AB=2", "MORVI_CHILD_A"}),
              (std::vector<std::string>{"MORVI_CHILD_A unset", "MORVI_CHILD_AB=2", home}));
    EXPECT_EQ(child({"HOME", "", "="}),
              (std::vector<std::string>{"MORVI_CHILD_A unset", "MORVI_CHILD_AB unset", "HOME unset"}))
        << "empty names change nothing else";
}
