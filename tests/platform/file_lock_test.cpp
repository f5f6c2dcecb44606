#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>

#include "platform/unique_fd.h"
#include "tests/platform/platform_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace morvi::platform {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::TempDir;

constexpr auto kBusy = std::errc::resource_unavailable_try_again;

UniqueFd openReadWrite(const std::filesystem::path& path) {
    return UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
}

// Locks bytes [0, 100) of args[0] exclusively, says "locked", unlocks when
// args[1] appears (saying "unlocked") and exits when args[2] appears; with one
// argument it holds until killed.
MORVI_TEST_CHILD(holdRangeLock) {
    auto fd = openReadWrite(args.at(0));
    if (tryLockRange(fd.get(), RangeLockKind::exclusive, {0, 100})) return 2;
    test::childSay("locked");
    if (args.size() < 2) {
        for (;;) ::pause();
    }
    if (!test::waitForFile(args.at(1))) return 3;
    if (unlockRange(fd.get(), {0, 100})) return 4;
    test::childSay("unlocked");
    return test::waitForFile(args.at(2)) ? 0 : 5;
}

TEST(FileLockTest, SecondOpenInTheSameProcessConflicts) {
    TempDir folder;
    const auto path = folder / "locked.bin";
    auto first = openReadWrite(path);
    auto second = openReadWrite(path);
    ASSERT_TRUE(first && second);
    ASSERT_FALSE(tryLockRange(first.get(), RangeLockKind::exclusive, {0, 10}));

    const struct {
        RangeLockKind kind;
        ByteRange range;
        bool conflicts;
    } cases[] = {
        {RangeLockKind::exclusive, {0, 10}, true},  {RangeLockKind::shared, {9, 1}, true},
        {RangeLockKind::shared, {5, 0}, true},  // to any end
        {RangeLockKind::exclusive, {10, 5}, false}, {RangeLockKind::shared, {100, 0}, false},
    };
    for (const auto& c : cases) {
        std::error_code conflict;
        EXPECT_EQ(rangeHasConflictingLock(second.get(), c.kind, c.range, conflict), c.conflicts)
            << c.range.offset << "+" << c.range.length;
        EXPECT_FALSE(conflict);
        const auto result = tryLockRange(second.get(), c.kind, c.range);
        if (c.conflicts) {
            EXPECT_EQ(result, kBusy) << c.range.offset << "+" << c.range.length;
        } else {
            EXPECT_FALSE(result) << result.message();
            EXPECT_FALSE(unlockRange(second.get(), c.range));
        }
    }

    // A descriptor duplicated from the owner shares its open file description
    // and its locks; closing an unrelated open of the file keeps them.
    UniqueFd duplicate(::dup(first.get()));
    EXPECT_FALSE(tryLockRange(duplicate.get(), RangeLockKind::exclusive, {0, 10}));
    openReadWrite(path).reset();
    EXPECT_EQ(tryLockRange(second.get(), RangeLockKind::exclusive, {0, 10}), kBusy);

    // Shared locks coexist; an exclusive one waits for both to go.
    ASSERT_FALSE(unlockRange(first.get(), {0, 10}));
    ASSERT_FALSE(tryLockRange(first.get(), RangeLockKind::shared, {0, 10}));
    EXPECT_FALSE(tryLockRange(second.get(), RangeLockKind::shared, {0, 10}));
    EXPECT_EQ(lockRange(first.get(), RangeLockKind::exclusive, {0, 10}, 30ms), std::errc::timed_out);
    ASSERT_FALSE(unlockRange(second.get(), {0, 10}));
    EXPECT_FALSE(lockRange(first.get(), RangeLockKind::exclusive, {0, 10}, 30ms));
}

TEST(FileLockTest, LockHeldByAnotherProcessBlocksUntilReleasedOrKilled) {
    TempDir folder;
    const auto path = folder / "shared.bin";
    const auto release = folder / "release";
    const auto finish = folder / "finish";
    auto child = ChildProcess::start("holdRangeLock", {path.string(), release.string(), finish.string()});
    ASSERT_EQ(child.readLine(), "locked");
    auto mine = openReadWrite(path);
    EXPECT_EQ(tryLockRange(mine.get(), RangeLockKind::shared, {50, 1}), kBusy);
    EXPECT_EQ(lockRange(mine.get(), RangeLockKind::exclusive, {0, 0}, 80ms), std::errc::timed_out);
    EXPECT_FALSE(tryLockRange(mine.get(), RangeLockKind::exclusive, {100, 10}));

    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        test::writeWholeFile(release, "");
    });
    EXPECT_FALSE(lockRange(mine.get(), RangeLockKind::exclusive, {0, 100}, 20s));
    releaser.join();
    EXPECT_EQ(child.readLine(), "unlocked");
    ASSERT_FALSE(unlockRange(mine.get(), {0, 0}));
    test::writeWholeFile(finish, "");
    EXPECT_EQ(child.wait(), 0);

    auto killed = ChildProcess::start("holdRangeLock", {path.string()});
    ASSERT_EQ(killed.readLine(), "locked");
    EXPECT_EQ(tryLockRange(mine.get(), RangeLockKind::exclusive, {0, 1}), kBusy);
    ::kill(killed.pid(), SIGKILL);
    killed.wait();
    EXPECT_FALSE(lockRangeBlocking(mine.get(), RangeLockKind::exclusive, {0, 1}));
}

TEST(FileLockTest, BadRangesAndDescriptorsAreErrors) {
    TempDir folder;
    auto fd = openReadWrite(folder / "f");
    constexpr std::uint64_t kHuge = 1ULL << 63;
    const ByteRange bad[] = {{kHuge, 0}, {0, kHuge}, {kHuge - 10, 20}};
    for (const auto range : bad) {
        EXPECT_EQ(tryLockRange(fd.get(), RangeLockKind::exclusive, range), std::errc::invalid_argument);
        std::error_code error;
        EXPECT_FALSE(rangeHasConflictingLock(fd.get(), RangeLockKind::shared, range, error));
        EXPECT_EQ(error, std::errc::invalid_argument);
    }
    EXPECT_FALSE(tryLockRange(fd.get(), RangeLockKind::exclusive, {kHuge - 10, 9}));
    EXPECT_EQ(tryLockRange(-1, RangeLockKind::exclusive, {0, 1}), std::errc::bad_file_descriptor);
    EXPECT_EQ(lockRange(-1, RangeLockKind::exclusive, {0, 1}, 1s), std::errc::bad_file_descriptor);

    UniqueFd readOnly(::open((folder / "f").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(tryLockRange(readOnly.get(), RangeLockKind::exclusive, {0, 1}), std::errc::bad_file_descriptor)
        << "an exclusive lock needs a descriptor open for writing";
}

}  // namespace
}  // namespace morvi::platform
