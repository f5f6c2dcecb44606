#include "platform/desktop_open.h"

#include <gtest/gtest.h>

#include "tests/platform/platform_test_support.h"
#include "tests/support/temp_dir.h"

namespace morvi::platform {
namespace {

using test::TempDir;

// Puts a recording script in place of the desktop opener for one test.
class RecordingOpener {
public:
    RecordingOpener() {
        script_ = folder_ / "opener.sh";
        test::writeWholeFile(script_,
                             "#!/bin/sh\n"
                             "{ printf 'argc=%s\\n' \"$#\"; printf '[%s]\\n' \"$1\";"
                             " printf 'env=%s\\n' \"$MORVI_TEST_OPENER_ENV\"; } > \"$MORVI_TEST_OPENER_OUT.part\"\n"
                             "mv \"$MORVI_TEST_OPENER_OUT.part\" \"$MORVI_TEST_OPENER_OUT\"\n");
        std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
        previous_ = setDesktopOpenProgram(script_.string());
        environment_.set("MORVI_TEST_OPENER_OUT", output().string());
        environment_.set("MORVI_TEST_OPENER_ENV", "from the map");
    }
    ~RecordingOpener() { setDesktopOpenProgram(previous_); }

    std::filesystem::path output() const { return folder_ / "out.txt"; }
    // What the opener recorded for its last run; empty when it did not run.
    std::string take() {
        if (!test::waitForFile(output())) return {};
        auto text = test::readWholeFile(output());
        std::filesystem::remove(output());
        return text;
    }

private:
    TempDir folder_;
    std::filesystem::path script_;
    std::string previous_;
    test::ScopedEnvironment environment_;
};

TEST(DesktopOpenTest, TargetReachesTheOpenerAsOneArgumentWithoutAShell) {
    RecordingOpener opener;
    const std::string targets[] = {
        "https://example.com/search?q=a&b=c#frag",
        "/home/u/My Models/it's \"quoted\"",
        "$(touch /tmp/morvi-pwned); rm -rf ~ `id` | cat",
        "two\nlines",
    };
    for (const auto& target : targets) {
        ASSERT_TRUE(openWithDesktop(target)) << target;
        EXPECT_EQ(opener.take(), "argc=1\n[" + target + "]\nenv=from the map\n");
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/morvi-pwned"));
}

TEST(DesktopOpenTest, OptionLikeEmptyOrBrokenTargetsAreRefusedUnrun) {
    RecordingOpener opener;
    for (const std::string& target :
         {std::string(), std::string("-h"), std::string("--version"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(openWithDesktop(target)) << target;
    }
    // Had any of them run, the opener would have recorded it before this one.
    ASSERT_TRUE(openWithDesktop("/after"));
    EXPECT_EQ(opener.take(), "argc=1\n[/after]\nenv=from the map\n");
}

TEST(DesktopOpenTest, MissingOpenerIsAFailure) {
    const auto previous = setDesktopOpenProgram("/nonexistent/morvi-opener");
    EXPECT_FALSE(openWithDesktop("/tmp"));
    setDesktopOpenProgram("morvi-no-such-program-in-path");
    EXPECT_FALSE(openWithDesktop("/tmp"));
    setDesktopOpenProgram("true");
    EXPECT_TRUE(openWithDesktop("/tmp")) << "a bare name is looked up in PATH";
    setDesktopOpenProgram("");
    EXPECT_FALSE(openWithDesktop("/tmp"));
    EXPECT_EQ(setDesktopOpenProgram(previous), "");
}

}  // namespace
}  // namespace morvi::platform
