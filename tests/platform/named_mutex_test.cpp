#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/kernel_object_folder.h"
#include "tests/platform/platform_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace morvi::platform {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::TempDir;

constexpr const char* kGuardName = "Local\\MorviCAD.SingleInstance";

// Owns the mutex in args[0]/args[1], says "held", then waits for the file
// args[2] before releasing; says "released" and waits for args[3] to exit.
// With only two arguments it holds until it is killed.
MORVI_TEST_CHILD(holdNamedMutex) {
    auto mutex = NamedMutex::createIn(args.at(0), args.at(1), true);
    if (mutex.status() != NamedMutex::CreateStatus::created || !mutex.owned()) {
        test::childSay("not owned");
        return 2;
    }
    test::childSay("held");
    if (args.size() < 3) {
        for (;;) ::pause();
    }
    if (!test::waitForFile(args.at(2))) return 3;
    mutex.release();
    test::childSay("released");
    return test::waitForFile(args.at(3)) ? 0 : 4;
}

// Owns the mutex for args[2] milliseconds, then releases it and exits.
MORVI_TEST_CHILD(holdNamedMutexBriefly) {
    auto mutex = NamedMutex::createIn(args.at(0), args.at(1), true);
    if (!mutex.owned()) return 2;
    test::childSay("held");
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(args.at(2))));
    mutex.release();
    return 0;
}

TEST(NamedMutexTest, TwoHandlesInOneProcessExcludeEachOther) {
    TempDir folder;
    auto first = NamedMutex::createIn(folder.path(), kGuardName, true);
    ASSERT_EQ(first.status(), NamedMutex::CreateStatus::created) << first.error().message();
    EXPECT_TRUE(first.owned());

    auto second = NamedMutex::createIn(folder.path(), kGuardName, true);
    EXPECT_EQ(second.status(), NamedMutex::CreateStatus::alreadyExists);
    EXPECT_TRUE(second.valid());
    EXPECT_FALSE(second.owned());
    EXPECT_FALSE(second.tryLock());
    EXPECT_FALSE(second.release()) << "a handle that does not own the mutex cannot release it";

    // The owner may take it again; it stays owned until released as often.
    EXPECT_TRUE(first.wait(0ms));
    EXPECT_TRUE(first.release());
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(first.release());
    EXPECT_FALSE(first.owned());
    EXPECT_TRUE(second.tryLock());
    EXPECT_FALSE(first.tryLock());
}

TEST(NamedMutexTest, CreatingWithoutOwnershipReportsAnOwnerButTakesNothing) {
    TempDir folder;
    auto probe = NamedMutex::createIn(folder.path(), "Local\\probe", false);
    EXPECT_EQ(probe.status(), NamedMutex::CreateStatus::created);
    EXPECT_FALSE(probe.owned());

    auto owner = NamedMutex::createIn(folder.path(), "Local\\probe", true);
    EXPECT_EQ(owner.status(), NamedMutex::CreateStatus::created) << "the probe must not keep it";
    auto late = NamedMutex::createIn(folder.path(), "Local\\probe", false);
    EXPECT_EQ(late.status(), NamedMutex::CreateStatus::alreadyExists);
    EXPECT_FALSE(late.owned());
    EXPECT_FALSE(late.tryLock());
}

TEST(NamedMutexTest, ClosingOrMovingAnOwningHandleBehaves) {
    TempDir folder;
    auto owner = NamedMutex::createIn(folder.path(), "m", true);
    auto moved = std::move(owner);
    EXPECT_FALSE(owner.owned());
    EXPECT_TRUE(moved.owned());
    auto other = NamedMutex::createIn(folder.path(), "m", false);
    EXPECT_FALSE(other.tryLock());
    moved.close();
    EXPECT_TRUE(other.tryLock());
    {
        NamedMutexOwnership scope(moved, 0ms);
        EXPECT_FALSE(scope.owns()) << "a closed handle cannot own anything";
    }
    other.release();
    auto again = NamedMutex::createIn(folder.path(), "m", false);
    {
        NamedMutexOwnership scope(again, 0ms);
        EXPECT_TRUE(scope.owns());
        EXPECT_FALSE(other.tryLock());
    }
    EXPECT_TRUE(other.tryLock()) << "the scope released it";
}

TEST(NamedMutexTest, OwnershipBelongsToTheThreadEvenThroughOneHandle) {
    TempDir folder;
    auto shared = NamedMutex::createIn(folder.path(), "Local\\threads", true);
    ASSERT_TRUE(shared.owned());
    std::atomic<bool> otherWaited{true};
    std::atomic<bool> otherReleased{true};
    std::atomic<bool> otherSawOwned{true};
    std::thread([&] {
        otherSawOwned = shared.owned();
        otherWaited = shared.wait(50ms);
        otherReleased = shared.release();
    }).join();
    EXPECT_FALSE(otherSawOwned);
    EXPECT_FALSE(otherWaited) << "the handle's owner is another thread";
    EXPECT_FALSE(otherReleased) << "only the owning thread may release";
    EXPECT_TRUE(shared.owned());

    // Once the owner lets go, a thread waiting on the same handle gets it.
    std::atomic<bool> gotIt{false};
    std::thread waiter([&] {
        gotIt = shared.wait(10s);
        if (gotIt) shared.release();
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(shared.release());
    waiter.join();
    EXPECT_TRUE(gotIt);
    EXPECT_FALSE(shared.owned());
    EXPECT_TRUE(shared.tryLock());
}

TEST(NamedMutexTest, OwnerInAnotherProcessIsSeenAndFreedWhenItReleasesOrExits) {
    TempDir folder;
    const auto release = folder / "release";
    const auto finish = folder / "finish";
    auto child =
        ChildProcess::start("holdNamedMutex", {folder.path().string(), kGuardName, release.string(), finish.string()});
    ASSERT_EQ(child.readLine(), "held");

    auto mine = NamedMutex::createIn(folder.path(), kGuardName, true);
    EXPECT_EQ(mine.status(), NamedMutex::CreateStatus::alreadyExists);
    EXPECT_FALSE(mine.owned());
    EXPECT_FALSE(mine.wait(50ms)) << "the child still owns it";

    test::writeWholeFile(release, "");
    ASSERT_EQ(child.readLine(), "released");
    EXPECT_TRUE(mine.wait(5s));
    mine.release();

    // Ownership does not survive the owner's exit either.
    auto second = ChildProcess::start(
        "holdNamedMutex", {folder.path().string(), "Local\\other", (folder / "r2").string(), (folder / "f2").string()});
    ASSERT_EQ(second.readLine(), "held");
    test::writeWholeFile(finish, "");
    EXPECT_EQ(child.wait(), 0);
    auto other = NamedMutex::createIn(folder.path(), "Local\\other", true);
    EXPECT_EQ(other.status(), NamedMutex::CreateStatus::alreadyExists);
    test::writeWholeFile(folder / "r2", "");
    test::writeWholeFile(folder / "f2", "");
    EXPECT_EQ(second.wait(), 0);
    EXPECT_TRUE(other.tryLock());
}

TEST(NamedMutexTest, KilledOwnerLeavesTheMutexFree) {
    TempDir folder;
    auto child = ChildProcess::start("holdNamedMutex", {folder.path().string(), kGuardName});
    ASSERT_EQ(child.readLine(), "held");
    auto mine = NamedMutex::createIn(folder.path(), kGuardName, true);
    ASSERT_EQ(mine.status(), NamedMutex::CreateStatus::alreadyExists);

    ::kill(child.pid(), SIGKILL);
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
    EXPECT_TRUE(mine.tryLock());
    auto fresh = NamedMutex::createIn(folder.path(), kGuardName, true);
    EXPECT_EQ(fresh.status(), NamedMutex::CreateStatus::alreadyExists);
}

TEST(NamedMutexTest, TimedWaitSucceedsWhenReleasedInTimeAndTimesOutOtherwise) {
    TempDir folder;
    auto brief = ChildProcess::start("holdNamedMutexBriefly", {folder.path().string(), "Local\\log", "150"});
    ASSERT_EQ(brief.readLine(), "held");
    auto mine = NamedMutex::createIn(folder.path(), "Local\\log", false);
    EXPECT_TRUE(mine.wait(10s));
    mine.release();
    EXPECT_EQ(brief.wait(), 0);

    auto holder = ChildProcess::start("holdNamedMutex", {folder.path().string(), "Local\\log"});
    ASSERT_EQ(holder.readLine(), "held");
    EXPECT_FALSE(mine.wait(120ms));
    EXPECT_FALSE(mine.owned());
}

TEST(NamedMutexTest, NamesMapToEscapedFilesInsideTheFolder) {
    struct Case {
        std::string name;
        std::string file;
    };
    const Case cases[] = {
        {"Local\\MorviCAD.SingleInstance", "mutex-Local%5CMorviCAD.SingleInstance.lock"},
        {"Local\\MorviCAD.ApplicationLog.Append", "mutex-Local%5CMorviCAD.ApplicationLog.Append.lock"},
        {"../../etc/passwd", "mutex-..%2F..%2Fetc%2Fpasswd.lock"},
        {"..", "mutex-...lock"},
        {"a b%c", "mutex-a%20b%25c.lock"},
        {std::string("nul\0in", 6), "mutex-nul%00in.lock"},
        {"\xC3\xA9t\xC3\xA9", "mutex-%C3%A9t%C3%A9.lock"},
        {"", ""},
        {std::string(250, 'x'), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kernelObjectFileName(c.name, "mutex-", ".lock"), c.file) << c.name;
    }

    TempDir folder;
    auto escaped = NamedMutex::createIn(folder.path(), "../escape", true);
    ASSERT_TRUE(escaped.owned());
    EXPECT_EQ(escaped.lockFile().parent_path(), folder.path());
    EXPECT_TRUE(std::filesystem::exists(folder / "mutex-..%2Fescape.lock"));
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape"));

    for (const std::string& bad : {std::string(), std::string(300, 'n')}) {
        auto refused = NamedMutex::createIn(folder.path(), bad, true);
        EXPECT_EQ(refused.status(), NamedMutex::CreateStatus::failed);
        EXPECT_EQ(refused.error(), std::errc::invalid_argument);
        EXPECT_FALSE(refused.tryLock());
    }
}

TEST(NamedMutexTest, LockFileThatIsASymbolicLinkIsNotFollowed) {
    TempDir folder;
    const auto victim = folder / "victim";
    test::writeWholeFile(victim, "keep");
    std::filesystem::create_symlink(victim, folder / "mutex-planted.lock");
    auto mutex = NamedMutex::createIn(folder.path(), "planted", true);
    EXPECT_EQ(mutex.status(), NamedMutex::CreateStatus::failed);
    EXPECT_EQ(mutex.error(), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(test::readWholeFile(victim), "keep");
}

TEST(KernelObjectFolderTest, PrivateFolderIsCreatedAndLooseOrForeignOnesRefused) {
    TempDir root;
    const auto fresh = root / "fresh";
    EXPECT_FALSE(ensurePrivateFolder(fresh));
    EXPECT_EQ(test::permissionBits(fresh), 0700u);
    EXPECT_FALSE(ensurePrivateFolder(fresh)) << "an existing private folder is fine";

    const auto loose = root / "loose";
    std::filesystem::create_directory(loose);
    ::chmod(loose.c_str(), 0777);
    EXPECT_EQ(ensurePrivateFolder(loose), std::errc::permission_denied);
    ::chmod(loose.c_str(), 0720);
    EXPECT_EQ(ensurePrivateFolder(loose), std::errc::permission_denied);

    const auto link = root / "link";
    std::filesystem::create_directory_symlink(fresh, link);
    EXPECT_EQ(ensurePrivateFolder(link), std::errc::not_a_directory);

    const auto file = root / "file";
    test::writeWholeFile(file, "");
    EXPECT_EQ(ensurePrivateFolder(file), std::errc::not_a_directory);

    const auto foreign = root / "foreign";
    std::filesystem::create_directory(foreign);
    ::chmod(foreign.c_str(), 0700);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_EQ(ensurePrivateFolder(foreign), std::errc::permission_denied);
    }

    EXPECT_TRUE(ensurePrivateFolder(root / "missing" / "child"));
}

TEST(KernelObjectFolderTest, FolderComesFromTheRuntimeVariableOrTheUsersTmpFolder) {
    TempDir runtime;
    test::ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", runtime.path().string());
    std::error_code error;
    EXPECT_EQ(kernelObjectFolder(error), runtime / "MorviCAD");
    EXPECT_FALSE(error);
    EXPECT_EQ(test::permissionBits(runtime / "MorviCAD"), 0700u);

    const auto fallback = std::filesystem::path("/tmp") / ("MorviCAD-" + std::to_string(::geteuid()));
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/run")}) {
        environment.set("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(kernelObjectFolder(error), fallback) << value.value_or("<unset>");
        EXPECT_FALSE(error);
    }

    // A runtime folder that is not private is refused rather than used.
    TempDir shared;
    std::filesystem::create_directory(shared / "MorviCAD");
    ::chmod((shared / "MorviCAD").c_str(), 0777);
    environment.set("XDG_RUNTIME_DIR", shared.path().string());
    EXPECT_TRUE(kernelObjectFolder(error).empty());
    EXPECT_EQ(error, std::errc::permission_denied);
    auto mutex = NamedMutex::create("Local\\refused", true);
    EXPECT_EQ(mutex.status(), NamedMutex::CreateStatus::failed);
    EXPECT_EQ(mutex.error(), std::errc::permission_denied);
}

}  // namespace
}  // namespace morvi::platform
