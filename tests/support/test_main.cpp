#include <gtest/gtest.h>

#include "tests/support/child_process.h"

int main(int argc, char** argv) {
    const int childExit = morvi::test::runChildIfRequested(argc, argv);
    if (childExit >= 0) return childExit;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
