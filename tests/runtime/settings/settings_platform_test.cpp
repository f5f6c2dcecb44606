#include "runtime/settings/settings_platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/file_lock.h"
#include "platform/settings_change.h"
#include "platform/user_key_store.h"
#include "runtime/settings/windows_settings_platform.h"
#include "tests/runtime/runtime_test_support.h"
#include "tests/support/temp_dir.h"

namespace morvi::platform {
namespace {
namespace fs = std::filesystem;

constexpr const char* kVariable = "MORVI_RUNTIME_TEST_KEY";

std::optional<std::string> storedValue(const fs::path& file, std::string_view name) {
    std::error_code error;
    const auto value = UserKeyStore(file).read(name, error);
    if (error || !value) return std::nullopt;
    return value->reveal();
}

class SettingsPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousBroadcaster_ =
            setSettingsChangeBroadcaster([this](std::string_view area) { broadcasts_.emplace_back(area); });
    }
    void TearDown() override { setSettingsChangeBroadcaster(previousBroadcaster_); }

    fs::path keyFile() const { return config_.path() / "MorviCAD" / "user-environment"; }

    test::TempDir config_;
    test::ScopedVariable configHome_{"XDG_CONFIG_HOME", config_.path().string()};
    test::ScopedVariable variable_{kVariable, std::nullopt};
    std::vector<std::string> broadcasts_;
    SettingsChangeBroadcaster previousBroadcaster_;
};

TEST_F(SettingsPlatformTest, FoldersFollowTheEnvironment) {
    test::TempDir home;
    ISettingsPlatform& platform = settingsPlatform();
    EXPECT_EQ(&platform, &settingsPlatform());
    {
        test::ScopedVariable local("LOCALAPPDATA", "/srv/local");
        test::ScopedVariable profile("USERPROFILE", "/srv/profile");
        EXPECT_EQ(platform.dataFolder(), fs::path("/srv/local/MorviCAD"));
        EXPECT_EQ(platform.documentsFolder(), fs::path("/srv/profile/Documents/MorviCAD"));
    }
    {
        test::ScopedVariable local("LOCALAPPDATA", "");
        test::ScopedVariable xdg("XDG_DATA_HOME", "/srv/xdg");
        test::ScopedVariable profile("USERPROFILE", std::nullopt);
        test::ScopedVariable homeVariable("HOME", home.path().string());
        EXPECT_EQ(platform.dataFolder(), fs::path("/srv/xdg/MorviCAD"));
        EXPECT_EQ(platform.documentsFolder(), home.path() / "Documents" / "MorviCAD");
    }
    {
        test::ScopedVariable local("LOCALAPPDATA", std::nullopt);
        test::ScopedVariable xdg("XDG_DATA_HOME", "relative/xdg");
        test::ScopedVariable homeVariable("HOME", home.path().string());
        EXPECT_EQ(platform.dataFolder(), home.path() / ".local" / "share" / "MorviCAD");
    }
    EXPECT_EQ(platform.platformName(), "linux");
    EXPECT_TRUE(platform.isSupported());
}

TEST_F(SettingsPlatformTest, EnvironmentVariableTellsEmptyFromUnknown) {
    ISettingsPlatform& platform = settingsPlatform();
    EXPECT_EQ(platform.environmentVariable(kVariable), std::nullopt);
    EXPECT_EQ(platform.environmentVariable(""), std::nullopt);
    test::ScopedVariable empty(kVariable, "");
    EXPECT_EQ(platform.environmentVariable(kVariable), std::string());
}

TEST_F(SettingsPlatformTest, UserVariableIsStoredPrivatelyAndSetInTheProcess) {
    ISettingsPlatform& platform = settingsPlatform();
    ASSERT_TRUE(platform.setUserEnvironmentVariable(kVariable, std::string_view("sk-secret-1")));
    EXPECT_EQ(platform.environmentVariable(kVariable), "sk-secret-1");
    EXPECT_EQ(storedValue(keyFile(), kVariable), "sk-secret-1");
    struct stat status {};
    ASSERT_EQ(::stat(keyFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the key store is private to the user";
    EXPECT_EQ(::getenv(kVariable), nullptr) << "keys never reach the inherited process environment";
    EXPECT_EQ(broadcasts_, std::vector<std::string>{"Environment"});

    ASSERT_TRUE(platform.setUserEnvironmentVariable(kVariable, std::string_view("")));
    EXPECT_EQ(platform.environmentVariable(kVariable), std::nullopt);
    EXPECT_EQ(storedValue(keyFile(), kVariable), std::nullopt);
    EXPECT_TRUE(platform.setUserEnvironmentVariable(kVariable, std::nullopt)) << "removing nothing succeeds";
}

TEST_F(SettingsPlatformTest, RefusesBadNamesBeforeTouchingAnything) {
    ISettingsPlatform& platform = settingsPlatform();
    for (const std::string& name : {std::string(), std::string("A=B"), std::string("=A"), std::string(32767, 'N'),
                                    std::string("A\nB"), std::string("A\0B", 3)}) {
        EXPECT_FALSE(platform.setUserEnvironmentVariable(name, std::string_view("v"))) << name.size();
    }
    EXPECT_FALSE(platform.setUserEnvironmentVariable(kVariable, std::string_view("a\0b", 3)));
    EXPECT_FALSE(fs::exists(keyFile())) << "nothing was written";
    EXPECT_EQ(platform.environmentVariable(kVariable), std::nullopt);
    EXPECT_TRUE(broadcasts_.empty());
    EXPECT_TRUE(platform.setUserEnvironmentVariable(std::string(32766, 'N'), std::string_view("v")));
    settingsPlatform().setUserEnvironmentVariable(std::string(32766, 'N'), std::nullopt);
}

TEST_F(SettingsPlatformTest, FailedStoreChangesNothing) {
    test::ScopedVariable process(kVariable, "from the process");
    fs::create_directories(keyFile().parent_path());
    fs::create_directory(keyFile());  // a folder where the store file should be
    EXPECT_FALSE(settingsPlatform().setUserEnvironmentVariable(kVariable, std::string_view("new")));
    EXPECT_EQ(settingsPlatform().environmentVariable(kVariable), "from the process");
    EXPECT_TRUE(broadcasts_.empty());
}

bool refuseProcessChange(std::string_view, std::optional<std::string_view>) { return false; }

TEST_F(SettingsPlatformTest, FailedProcessChangeRollsTheStoreBack) {
    const fs::path file = config_.path() / "keys";
    const WindowsSettingsPlatform failing(file, &refuseProcessChange);
    {
        test::ScopedVariable process(kVariable, "old process value");
        ASSERT_FALSE(UserKeyStore(file).write(kVariable, "old stored value"));
        EXPECT_FALSE(failing.setUserEnvironmentVariable(kVariable, std::string_view("new value")));
        EXPECT_EQ(storedValue(file, kVariable), "old stored value");
        EXPECT_EQ(failing.environmentVariable(kVariable), "old process value");
        EXPECT_FALSE(failing.setUserEnvironmentVariable(kVariable, std::nullopt));
        EXPECT_EQ(storedValue(file, kVariable), "old stored value");
    }
    ASSERT_FALSE(UserKeyStore(file).remove(kVariable));
    EXPECT_FALSE(failing.setUserEnvironmentVariable(kVariable, std::string_view("new value")));
    EXPECT_EQ(storedValue(file, kVariable), std::nullopt) << "an entry that did not exist is removed again";
    EXPECT_EQ(failing.environmentVariable(kVariable), std::nullopt);
    EXPECT_TRUE(broadcasts_.empty());
}

TEST_F(SettingsPlatformTest, ReplaceFileMovesOrCleansUp) {
    test::TempDir dir;
    ISettingsPlatform& platform = settingsPlatform();
    test::writeText(dir / "settings.xml.tmp", "new");
    test::writeText(dir / "settings.xml", "old");
    EXPECT_TRUE(platform.replaceFile(dir / "settings.xml.tmp", dir / "settings.xml"));
    EXPECT_EQ(test::readText(dir / "settings.xml"), "new");
    EXPECT_FALSE(fs::exists(dir / "settings.xml.tmp"));

    test::writeText(dir / "orphan.tmp", "x");
    EXPECT_FALSE(platform.replaceFile(dir / "orphan.tmp", dir / "missing" / "settings.xml"));
    EXPECT_FALSE(fs::exists(dir / "orphan.tmp")) << "a failed move leaves no temporary file";

    // Another holder of the target (a byte-range lock) keeps it from being replaced.
    const int holder = ::open((dir / "settings.xml").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_FALSE(tryLockRange(holder, RangeLockKind::exclusive, {}));
    test::writeText(dir / "locked.tmp", "newer");
    EXPECT_FALSE(platform.replaceFile(dir / "locked.tmp", dir / "settings.xml"));
    EXPECT_FALSE(fs::exists(dir / "locked.tmp"));
    EXPECT_EQ(test::readText(dir / "settings.xml"), "new");
    ::close(holder);
}

TEST(UniqueId64, NonZeroAndDistinctAcrossThreads) {
    EXPECT_EQ(fnv1a64("", 0), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a", 1), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a64("foobar", 6), 0x85944171f73967e8ULL);

    std::vector<std::vector<std::uint64_t>> perThread(4);
    std::vector<std::thread> threads;
    for (auto& ids : perThread) {
        threads.emplace_back([&ids] {
            for (int i = 0; i < 2000; ++i) ids.push_back(newUniqueId64());
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<std::uint64_t> all;
    for (const auto& ids : perThread) {
        for (const std::uint64_t id : ids) {
            EXPECT_NE(id, 0u);
            all.insert(id);
        }
    }
    EXPECT_EQ(all.size(), 8000u);
}

}  // namespace
}  // namespace morvi::platform
