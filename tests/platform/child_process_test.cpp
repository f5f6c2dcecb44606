#include <gtest/gtest.h>
#include "tests/support/child_process.h"
MORVI_TEST_CHILD(exitWith) { morvi::test::childSay("hello " + args.at(0)); return std::stoi(args.at(0)); }
TEST(TestChildProcess, ReportsLinesAndExitCode) {
  auto child = morvi::test::ChildProcess::start("exitWith", {"7"});
  EXPECT_EQ(child.readLine(), "hello 7");
  EXPECT_EQ(child.wait(), 7);
}
