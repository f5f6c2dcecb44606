#include <gtest/gtest.h>
#include "tests/support/child_process.h"
MORVI_TEST_CHILD(exitWith) { morvi::test::childSay("hello " + args.at(0)); return std::stoi(args.at(0)); }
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
