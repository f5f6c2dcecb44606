#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace morvi::test {
namespace {

// Every test that writes files relies on these folders being private to it and
// gone afterwards, contents included.
TEST(TestTempDir, IsFreshPerInstanceAndRemovedWithItsContents) {
    std::filesystem::path kept;
    {
        TempDir first;
        TempDir second;
        ASSERT_TRUE(std::filesystem::is_directory(first.path()));
        EXPECT_NE(first.path(), second.path());
        EXPECT_TRUE(std::filesystem::is_empty(first.path()));
        std::filesystem::create_directories(first / "nested" / "deeper");
        std::ofstream(first / "nested" / "deeper" / "file.txt") << "content";
        kept = first.path();
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace morvi::test
