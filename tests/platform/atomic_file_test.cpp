#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/file_lock.h"
#include "tests/platform/platform_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace morvi::platform {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::readWholeFile;
using test::TempDir;
using test::writeWholeFile;

const std::string kOldContent(256 * 1024, 'a');
const std::string kNewContent(384 * 1024, 'b');

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Rewrites args[0] atomically, alternating two contents, until killed.
MORVI_TEST_CHILD(rewriteForever) {
    test::childSay("writing");
    for (int round = 0;; ++round) {
        if (writeFileAtomically(args.at(0), round % 2 == 0 ? kNewContent : kOldContent)) return 2;
    }
}

// Locks the whole of args[0], says "locked" and holds until killed.
MORVI_TEST_CHILD(lockWholeFile) {
    UniqueFd fd(::open(args.at(0).c_str(), O_RDWR | O_CLOEXEC));
    if (!fd || lockRangeBlocking(fd.get(), RangeLockKind::exclusive, {0, 0})) return 2;
    test::childSay("locked");
    for (;;) ::pause();
}

// Creates args[0], holds it under the lock a live writer holds its temporary
// with, says "holding" and waits until killed.
MORVI_TEST_CHILD(holdTemporaryFile) {
    UniqueFd fd(::open(args.at(0).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd || ::flock(fd.get(), LOCK_EX) != 0) return 2;
    test::childSay("holding");
    for (;;) ::pause();
}

TEST(AtomicFileTest, WritesNewFilesWithTheirModeAndLeavesNoTemporaryBehind) {
    TempDir folder;
    const auto target = folder / "settings.json";
    ASSERT_FALSE(writeFileAtomically(target, "{}", {.mode = 0600}));
    EXPECT_EQ(readWholeFile(target), "{}");
    EXPECT_EQ(test::permissionBits(target), 0600u);
    ASSERT_FALSE(writeFileAtomically(target, "{\"a\":1}", {.mode = 0640}));
    EXPECT_EQ(readWholeFile(target), "{\"a\":1}");
    EXPECT_EQ(test::permissionBits(target), 0640u) << "the replacement is a new file";
    ASSERT_FALSE(writeFileAtomically(target, ""));
    EXPECT_EQ(readWholeFile(target), "");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"settings.json"});

    const std::filesystem::path bad[] = {folder / "missing" / "x", folder / "", folder / ".."};
    for (const auto& path : bad) {
        EXPECT_TRUE(writeFileAtomically(path, "x")) << path;
    }
    EXPECT_EQ(writeFileAtomically(folder / "missing" / "x", "x"), std::errc::no_such_file_or_directory);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"settings.json"});
}

TEST(AtomicFileTest, RefusesToReplaceWhenAsked) {
    TempDir folder;
    const auto target = folder / "report.txt";
    ASSERT_FALSE(writeFileAtomically(target, "first", {.replaceExisting = false}));
    EXPECT_EQ(writeFileAtomically(target, "second", {.replaceExisting = false}), std::errc::file_exists);
    EXPECT_EQ(readWholeFile(target), "first");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"report.txt"});

    // A dangling link counts as taken too, and is not followed.
    std::filesystem::create_symlink(folder / "nowhere", folder / "link");
    EXPECT_EQ(writeFileAtomically(folder / "link", "x", {.replaceExisting = false}), std::errc::file_exists);
    EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));

    writeWholeFile(folder / "source", "moved");
    EXPECT_EQ(renameNoReplace(folder / "source", target), std::errc::file_exists);
    EXPECT_EQ(readWholeFile(target), "first");
    EXPECT_EQ(readWholeFile(folder / "source"), "moved");
    EXPECT_FALSE(renameNoReplace(folder / "source", folder / "fresh"));
    EXPECT_EQ(readWholeFile(folder / "fresh"), "moved");
    EXPECT_FALSE(std::filesystem::exists(folder / "source"));
}

TEST(AtomicFileTest, ReadersSeeOnlyWholeContentsWhileAnotherProcessRewrites) {
    TempDir folder;
    const auto target = folder / "model.mrv";
    ASSERT_FALSE(writeFileAtomically(target, kOldContent));
    auto writer = ChildProcess::start("rewriteForever", {target.string()});
    ASSERT_EQ(writer.readLine(), "writing");
    int sawOld = 0;
    int sawNew = 0;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while ((sawOld < 20 || sawNew < 20) && std::chrono::steady_clock::now() < until) {
        const auto content = readWholeFile(target);
        if (content == kOldContent) {
            ++sawOld;
        } else if (content == kNewContent) {
            ++sawNew;
        } else {
            ADD_FAILURE() << "partial content of " << content.size() << " bytes";
            break;
        }
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    // Killed in the middle of a write, the target is still one whole version.
    ::kill(writer.pid(), SIGKILL);
    writer.wait();
    const auto last = readWholeFile(target);
    EXPECT_TRUE(last == kOldContent || last == kNewContent) << last.size();
}

TEST(AtomicFileTest, NextWriteRemovesTemporariesThatKilledWritersLeft) {
    TempDir folder;
    const auto target = folder / "model.mrv";
    ASSERT_FALSE(writeFileAtomically(target, kOldContent));
    // Writers killed at random points; some leave a temporary, some do not.
    for (int round = 0; round < 12; ++round) {
        auto writer = ChildProcess::start("rewriteForever", {target.string()});
        ASSERT_EQ(writer.readLine(), "writing");
        std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
        ::kill(writer.pid(), SIGKILL);
        writer.wait();
    }
    // And two that are certainly there.
    writeWholeFile(folder / ".model.mrv.tmp-0123456789ab", kNewContent);
    writeWholeFile(folder / ".model.mrv.tmp-ffffffffffff", "");
    ASSERT_FALSE(writeFileAtomically(target, "whole"));
    EXPECT_EQ(readWholeFile(target), "whole");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"model.mrv"});
}

TEST(AtomicFileTest, CleanUpTakesOnlyUnheldTemporariesOfTheSameTarget) {
    TempDir folder;
    const auto target = folder / "settings.json";
    const std::string held = ".settings.json.tmp-00000000beef";
    const std::string notHex = ".settings.json.tmp-00000000live";
    auto holder = ChildProcess::start("holdTemporaryFile", {(folder / held).string()});
    ASSERT_EQ(holder.readLine(), "holding");
    writeWholeFile(folder / "elsewhere", "kept");
    const std::vector<std::string> untouched = {
        ".other.json.tmp-0123456789ab",     // another target's
        ".settings.json.tmp-0123456789",    // too short
        ".settings.json.tmp-0123456789AB",  // not what the writer names
        "settings.json.tmp-0123456789ab",   // no leading dot
        notHex,                             // not hexadecimal
    };
    for (const auto& name : untouched) writeWholeFile(folder / name, "x");
    std::filesystem::create_symlink(folder / "elsewhere", folder / ".settings.json.tmp-aaaaaaaaaaaa");
    std::filesystem::create_directory(folder / ".settings.json.tmp-bbbbbbbbbbbb");
    ASSERT_EQ(::mkfifo((folder / ".settings.json.tmp-cccccccccccc").c_str(), 0600), 0);
    writeWholeFile(folder / ".settings.json.tmp-dddddddddddd", "stale");

    ASSERT_FALSE(writeFileAtomically(target, "{}"));
    std::vector<std::string> expected = untouched;
    expected.insert(expected.end(), {held, ".settings.json.tmp-aaaaaaaaaaaa", ".settings.json.tmp-bbbbbbbbbbbb",
                                     ".settings.json.tmp-cccccccccccc", "elsewhere", "settings.json"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(folder.path()), expected);
    EXPECT_EQ(readWholeFile(folder / "elsewhere"), "kept");

    // Once its writer is gone, the held one is stale too.
    ::kill(holder.pid(), SIGKILL);
    holder.wait();
    removeStaleTemporaries(target);
    EXPECT_FALSE(std::filesystem::exists(folder / held));
    removeStaleTemporaries(folder / "missing" / "x");  // nothing to look at is no error
}

TEST(AtomicFileTest, ConcurrentWritersNeverTakeEachOthersTemporaries) {
    TempDir folder;
    const auto target = folder / "shared.json";
    auto first = ChildProcess::start("rewriteForever", {target.string()});
    auto second = ChildProcess::start("rewriteForever", {target.string()});
    ASSERT_EQ(first.readLine(), "writing");
    ASSERT_EQ(second.readLine(), "writing");
    // Each write first clears stale temporaries; a rewriter whose temporary was
    // taken would fail its rename and exit with 2.
    for (int i = 0; i < 200; ++i) ASSERT_FALSE(writeFileAtomically(target, "parent")) << i;
    EXPECT_EQ(::waitpid(first.pid(), nullptr, WNOHANG), 0) << "the first writer failed";
    EXPECT_EQ(::waitpid(second.pid(), nullptr, WNOHANG), 0) << "the second writer failed";
    ::kill(first.pid(), SIGKILL);
    ::kill(second.pid(), SIGKILL);
    first.wait();
    second.wait();
}

TEST(AtomicFileTest, ReplaceFileMovesTheSourceOverTheTarget) {
    TempDir folder;
    const auto target = folder / "settings.json";
    const auto source = folder / "settings.json.tmp";
    writeWholeFile(target, "old");
    writeWholeFile(source, "new");
    ASSERT_FALSE(replaceFile(source, target));
    EXPECT_EQ(readWholeFile(target), "new");
    EXPECT_FALSE(std::filesystem::exists(source));

    writeWholeFile(source, "created");
    EXPECT_FALSE(replaceFile(source, folder / "absent.json")) << "a missing target is created";
    EXPECT_EQ(readWholeFile(folder / "absent.json"), "created");
}

TEST(AtomicFileTest, FailedReplaceFileDeletesTheSourceAndKeepsTheTarget) {
    TempDir folder;
    const auto target = folder / "target.json";
    const auto source = folder / "target.json.tmp";
    const auto directory = folder / "directory";
    std::filesystem::create_directories(directory / "inside");
    const struct {
        const char* what;
        std::filesystem::path target;
        std::errc error;
    } cases[] = {
        {"target is a folder", directory, std::errc::is_a_directory},
        {"target's folder is missing", folder / "missing" / "t.json", std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        writeWholeFile(source, "new");
        EXPECT_EQ(replaceFile(source, c.target), c.error) << c.what;
        EXPECT_FALSE(std::filesystem::exists(source)) << c.what;
    }
    EXPECT_TRUE(std::filesystem::exists(directory / "inside"));
    EXPECT_EQ(replaceFile(folder / "no-source", target), std::errc::no_such_file_or_directory);

    // Another process holds the target under a lock: the target is in use.
    writeWholeFile(target, "old");
    auto holder = ChildProcess::start("lockWholeFile", {target.string()});
    ASSERT_EQ(holder.readLine(), "locked");
    writeWholeFile(source, "new");
    EXPECT_EQ(replaceFile(source, target), std::errc::device_or_resource_busy);
    EXPECT_FALSE(std::filesystem::exists(source));
    EXPECT_EQ(readWholeFile(target), "old");
    ::kill(holder.pid(), SIGKILL);
    holder.wait();
    writeWholeFile(source, "new");
    EXPECT_FALSE(replaceFile(source, target));
    EXPECT_EQ(readWholeFile(target), "new");
}

TEST(AtomicFileTest, ExclusiveCreationNeverOpensAnExistingName) {
    TempDir folder;
    std::error_code error;
    auto fd = createFileExclusive(folder / "new", error, 0600);
    ASSERT_TRUE(fd) << error.message();
    EXPECT_FALSE(writeAll(fd.get(), "data"));
    EXPECT_FALSE(syncFile(fd.get()));
    EXPECT_EQ(test::permissionBits(folder / "new"), 0600u);

    std::filesystem::create_symlink(folder / "elsewhere", folder / "dangling");
    for (const auto* name : {"new", "dangling"}) {
        EXPECT_FALSE(createFileExclusive(folder / name, error)) << name;
        EXPECT_EQ(error, std::errc::file_exists) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
    EXPECT_EQ(readWholeFile(folder / "new"), "data");
    EXPECT_FALSE(syncFolder(folder.path()));
    EXPECT_EQ(syncFolder(folder / "new"), std::errc::not_a_directory);
    EXPECT_EQ(writeAll(-1, "x"), std::errc::bad_file_descriptor);
}

TEST(AtomicFileTest, FinalPathResolvesLinksAndDotsAndReportsMissingFiles) {
    TempDir folder;
    std::filesystem::create_directories(folder / "real" / "sub");
    writeWholeFile(folder / "real" / "file", "");
    std::filesystem::create_directory_symlink(folder / "real", folder / "alias");
    const auto canonicalRoot = std::filesystem::canonical(folder.path());
    std::error_code error;
    EXPECT_EQ(finalPath(folder / "alias" / "sub" / ".." / "file", error), canonicalRoot / "real" / "file");
    EXPECT_FALSE(error);

    for (const auto& missing : {folder / "alias" / "nothing", std::filesystem::path()}) {
        EXPECT_TRUE(finalPath(missing, error).empty());
        EXPECT_EQ(error, std::errc::no_such_file_or_directory) << missing;
    }
    std::filesystem::create_symlink(folder / "loop", folder / "loop");
    EXPECT_TRUE(finalPath(folder / "loop", error).empty());
    EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels);
}

}  // namespace
}  // namespace morvi::platform
