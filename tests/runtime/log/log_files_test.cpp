#include "runtime/log/log_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace morvi::application {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

void makeFile(const fs::path& path, std::uintmax_t size) {
    std::ofstream(path, std::ios::binary).put('x');
    fs::resize_file(path, size);  // sparse: a 5 MiB file costs nothing
}

void setAge(const fs::path& path, std::chrono::system_clock::time_point now, std::chrono::minutes age) {
    const auto written = now - age;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(written));
}

TEST(LogFileNames, PatternMatchesOnlyTheDaySeries) {
    struct NameCase {
        const char* name;
        bool matches;
    };
    const std::vector<NameCase> cases = {
        {"MorviCAD-2026-03-01.log", true},           {"MorviCAD-2026-03-01.log.1", true},
        {"MorviCAD-2026-03-01.log.42", true},        {"MorviCAD-2026-03-01.log.999", true},
        {"MorviCAD-2026-03-01.log.1000", false},     {"MorviCAD-2026-3-01.log", false},
        {"MorviCAD-2026-03-1.log", false},           {"MorviCAD-2026-03-01.log.", false},
        {"MorviCAD-2026-03-01.log.1a", false},       {"MorviCAD-2026-03-01.log.-1", false},
        {"MorviCAD-2026-03-0a.log", false},          {"MorviCAD-2026_03-01.log", false},
        {"morvicad-2026-03-01.log", false},          {"MorviCAD-2026-03-01.txt", false},
        {"MorviCAD-2026-03-01.logx", false},         {"xMorviCAD-2026-03-01.log", false},
        {"MorviCAD-2026-03-01.log.\xd9\xa1", false}, {"", false},
    };
    for (const NameCase& c : cases) EXPECT_EQ(isLogFileName(c.name), c.matches) << c.name;

    EXPECT_EQ(logFileName("2026-03-01"), "MorviCAD-2026-03-01.log");
    EXPECT_EQ(logFilePath("/l", "2026-03-01", 0), fs::path("/l/MorviCAD-2026-03-01.log"));
    EXPECT_EQ(logFilePath("/l", "2026-03-01", 999), fs::path("/l/MorviCAD-2026-03-01.log.999"));
}

TEST(LogFileNames, RetentionTakesOnlyTheOfferedValues) {
    for (int days : {1, 7, 14, 30, 90}) EXPECT_EQ(normaliseRetentionDays(days), days);
    for (int days : {0, -7, 2, 10, 31, 365}) EXPECT_EQ(normaliseRetentionDays(days), 14) << days;
}

TEST(ChooseLogFile, TakesTheFirstFileWithRoomForTheLine) {
    test::TempDir dir;
    const std::string day = "2026-03-01";
    const fs::path first = logFilePath(dir.path(), day, 0);
    const fs::path second = logFilePath(dir.path(), day, 1);
    EXPECT_EQ(chooseLogFile(dir.path(), day, 100), first) << "a missing file is chosen at once";

    makeFile(first, kLogFileCapBytes - 10);
    EXPECT_EQ(chooseLogFile(dir.path(), day, 10), first);
    EXPECT_EQ(chooseLogFile(dir.path(), day, 11), second);
    makeFile(second, 20);
    EXPECT_EQ(chooseLogFile(dir.path(), day, 11), second);
    EXPECT_EQ(chooseLogFile(dir.path(), day, 5), first) << "a short line goes back to the earlier file";

    makeFile(first, kLogFileCapBytes + 1);
    EXPECT_EQ(chooseLogFile(dir.path(), day, 0), second) << "a file over the cap takes nothing";
}

TEST(ChooseLogFile, PassesOverUnreadableEntriesAndGivesUpWhenAllAreFull) {
    test::TempDir dir;
    const std::string day = "2026-03-01";
    fs::create_directory(logFilePath(dir.path(), day, 0));
    EXPECT_EQ(chooseLogFile(dir.path(), day, 1), logFilePath(dir.path(), day, 1));

    for (int suffix = 1; suffix <= kLogMaxSuffix; ++suffix) {
        makeFile(logFilePath(dir.path(), day, suffix), kLogFileCapBytes);
    }
    EXPECT_EQ(chooseLogFile(dir.path(), day, 1), std::nullopt);
    EXPECT_EQ(chooseLogFile(dir.path(), day, 0), logFilePath(dir.path(), day, 1)) << "a full file takes an empty line";
}

TEST(PruneLogFolder, DeletesByAgeButKeepsTheCurrentFileAndForeignNames) {
    test::TempDir dir;
    const auto now = std::chrono::system_clock::now();
    const fs::path expired = dir / "MorviCAD-2026-02-20.log";
    const fs::path young = dir / "MorviCAD-2026-02-21.log.3";
    const fs::path current = dir / "MorviCAD-2026-02-19.log";
    const fs::path longSuffix = dir / "MorviCAD-2026-02-19.log.1000";
    const fs::path shortMonth = dir / "MorviCAD-2026-2-19.log";
    const fs::path linked = dir / "MorviCAD-2026-02-18.log";
    const fs::path linkTarget = dir / "target.txt";
    fs::create_directory(dir / "booleans");
    const fs::path nested = dir / "booleans" / "MorviCAD-2026-01-01.log";
    for (const fs::path& path : {expired, young, current, longSuffix, shortMonth, nested, linkTarget}) {
        makeFile(path, 100);
        setAge(path, now, std::chrono::hours(24 * 60));
    }
    fs::create_symlink(linkTarget, linked);
    setAge(expired, now, std::chrono::hours(7 * 24) + 1min);
    setAge(young, now, std::chrono::hours(6 * 24 + 23));

    pruneLogFolder(dir.path(), current, 7, now);

    EXPECT_FALSE(fs::exists(expired)) << "7 days and a minute is past a retention of 7";
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(current)) << "the current file is kept however old";
    EXPECT_TRUE(fs::exists(longSuffix));
    EXPECT_TRUE(fs::exists(shortMonth));
    EXPECT_TRUE(fs::exists(nested)) << "sub-folders are not walked";
    EXPECT_TRUE(fs::is_symlink(linked)) << "links are skipped";
    EXPECT_TRUE(fs::exists(linkTarget));
}

TEST(PruneLogFolder, DeletesOldestFilesBeyondTheTotalCap) {
    test::TempDir dir;
    const auto now = std::chrono::system_clock::now();
    std::vector<fs::path> files;
    for (int i = 0; i < 24; ++i) {  // 120 MiB, all within the retention
        const fs::path path = logFilePath(dir.path(), "2026-03-01", i);
        makeFile(path, kLogFileCapBytes);
        setAge(path, now, std::chrono::minutes(60 * 24 - i * 10));  // suffix 0 is the oldest
        files.push_back(path);
    }
    const fs::path current = files[1];
    pruneLogFolder(dir.path(), current, 14, now);

    EXPECT_FALSE(fs::exists(files[0]));
    EXPECT_TRUE(fs::exists(files[1])) << "the current file is skipped, not deleted";
    for (int i = 2; i <= 4; ++i) EXPECT_FALSE(fs::exists(files[i])) << i;
    for (int i = 5; i < 24; ++i) EXPECT_TRUE(fs::exists(files[i])) << i;
    std::uintmax_t total = 0;
    for (const fs::path& path : files) total += fs::exists(path) ? fs::file_size(path) : 0;
    EXPECT_EQ(total, kLogTotalCapBytes) << "deletion stops as soon as the total is within the cap";
}

TEST(PruneLogFolder, KeepsAnOversizedCurrentFileAlone) {
    test::TempDir dir;
    const auto now = std::chrono::system_clock::now();
    const fs::path current = dir / "MorviCAD-2026-03-01.log";
    const fs::path other = dir / "MorviCAD-2026-03-01.log.1";
    makeFile(current, kLogTotalCapBytes + 1000);
    makeFile(other, 10);
    setAge(current, now, 120min);
    setAge(other, now, 60min);
    pruneLogFolder(dir.path(), current, 14, now);
    EXPECT_TRUE(fs::exists(current));
    EXPECT_FALSE(fs::exists(other));

    pruneLogFolder(dir / "missing", current, 14, now);  // a missing folder is no error
}

}  // namespace
}  // namespace morvi::application
