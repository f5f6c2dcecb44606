#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/settings_change.h"
#include "tests/platform/platform_test_support.h"

namespace morvi::platform {
namespace {

using test::ScopedEnvironment;

TEST(EnvironmentTest, MapIsSeededFromTheProcessAndChangesStayInIt) {
    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(environmentValue("PATH"), std::optional<std::string>(path));

    ScopedEnvironment scope;
    scope.set("MORVI_TEST_MAP_ONLY", "value=with=equals");
    EXPECT_EQ(environmentValue("MORVI_TEST_MAP_ONLY"), "value=with=equals");
    EXPECT_EQ(std::getenv("MORVI_TEST_MAP_ONLY"), nullptr) << "the real environment is never written";

    scope.set("MORVI_TEST_EMPTY", "");
    EXPECT_EQ(environmentValue("MORVI_TEST_EMPTY"), std::optional<std::string>(""));
    EXPECT_EQ(environmentValue("MORVI_TEST_NEVER_SET"), std::nullopt);
    EXPECT_EQ(environmentValue(""), std::nullopt);

    EXPECT_TRUE(setEnvironmentValue("MORVI_TEST_EMPTY", std::nullopt));
    EXPECT_EQ(environmentValue("MORVI_TEST_EMPTY"), std::nullopt);
    EXPECT_TRUE(setEnvironmentValue("MORVI_TEST_NEVER_SET", std::nullopt)) << "removing nothing succeeds";

    EXPECT_FALSE(setEnvironmentValueIfAbsent("MORVI_TEST_MAP_ONLY", "other"));
    EXPECT_EQ(environmentValue("MORVI_TEST_MAP_ONLY"), "value=with=equals");
    scope.set("MORVI_TEST_LATE", std::nullopt);
    EXPECT_TRUE(setEnvironmentValueIfAbsent("MORVI_TEST_LATE", "late"));
    EXPECT_EQ(environmentValue("MORVI_TEST_LATE"), "late");

    const auto block = environmentBlock();
    EXPECT_NE(std::find(block.begin(), block.end(), "MORVI_TEST_MAP_ONLY=value=with=equals"), block.end());
    EXPECT_TRUE(std::is_sorted(block.begin(), block.end()));
}

TEST(EnvironmentTest, InvalidNamesAndValuesChangeNothing) {
    const std::string nul("A\0B", 3);
    const std::string badNames[] = {"", "A=B", "=A", nul, "A\nB", "A\rB", std::string(32767, 'N')};
    for (const auto& name : badNames) {
        EXPECT_FALSE(isValidEnvironmentName(name));
        EXPECT_FALSE(setEnvironmentValue(name, "v"));
        EXPECT_FALSE(setEnvironmentValue(name, std::nullopt));
        EXPECT_FALSE(setEnvironmentValueIfAbsent(name, "v"));
    }
    EXPECT_EQ(environmentValue("A"), std::nullopt);
    EXPECT_TRUE(isValidEnvironmentName(std::string(32766, 'N')));
    EXPECT_TRUE(isValidEnvironmentName("lower.case-and_1"));

    ScopedEnvironment scope;
    scope.set("MORVI_TEST_KEEP", "kept");
    EXPECT_FALSE(setEnvironmentValue("MORVI_TEST_KEEP", std::string_view(nul)));
    EXPECT_EQ(environmentValue("MORVI_TEST_KEEP"), "kept");
}

TEST(FoldersTest, DataAndDocumentsFoldersFollowTheVariables) {
    struct Case {
        const char* what;
        std::optional<std::string> localAppData, xdgDataHome, userProfile, home;
        std::filesystem::path data, documents;
    };
    const Case cases[] = {
        {"all set", "/l", "/x", "/u", "/h", "/l/MorviCAD", "/u/Documents"},
        {"local app data empty", "", "/x", std::nullopt, "/h", "/x/MorviCAD", "/h/Documents"},
        {"relative xdg ignored", std::nullopt, "rel", "", "/h", "/h/.local/share/MorviCAD", "/h/Documents"},
        {"home only", std::nullopt, std::nullopt, std::nullopt, "/h", "/h/.local/share/MorviCAD", "/h/Documents"},
        {"windows-style values kept verbatim", "C:\\Users\\a\\AppData\\Local", std::nullopt, "C:\\Users\\a", "/h",
         "C:\\Users\\a\\AppData\\Local/MorviCAD", "C:\\Users\\a/Documents"},
        {"overlong local app data ignored", std::string(32768, 'l'), "/x", std::nullopt, "/h", "/x/MorviCAD",
         "/h/Documents"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment scope;
        scope.set("LOCALAPPDATA", c.localAppData);
        scope.set("XDG_DATA_HOME", c.xdgDataHome);
        scope.set("USERPROFILE", c.userProfile);
        scope.set("HOME", c.home);
        EXPECT_EQ(dataFolder(), c.data) << c.what;
        EXPECT_EQ(documentsFolder(), c.documents) << c.what;
    }

    ScopedEnvironment scope;
    scope.set("HOME", "/h");
    scope.set("XDG_CONFIG_HOME", "/c");
    EXPECT_EQ(configFolder(), "/c/MorviCAD");
    scope.set("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(configFolder(), "/h/.config/MorviCAD");
    scope.set("HOME", "relative-home");
    EXPECT_TRUE(homeFolder().is_absolute()) << "a relative HOME falls back to the account's folder";
}

TEST(FoldersTest, ProgramFileIsTheRunningExecutable) {
    const auto program = programFile();
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(std::filesystem::equivalent(program, "/proc/self/exe"));
    EXPECT_EQ(programFolder(), program.parent_path());
}

TEST(SettingsChangeTest, BroadcastReachesTheInstalledReceiverOnly) {
    broadcastSettingsChange("Environment");  // nothing installed: no effect, no crash
    std::vector<std::string> seen;
    auto previous = setSettingsChangeBroadcaster([&](std::string_view area) { seen.emplace_back(area); });
    broadcastSettingsChange("Environment");
    auto mine = setSettingsChangeBroadcaster(std::move(previous));
    broadcastSettingsChange("Other");
    EXPECT_EQ(seen, std::vector<std::string>{"Environment"});
    EXPECT_TRUE(static_cast<bool>(mine));
}

}  // namespace
}  // namespace morvi::platform
