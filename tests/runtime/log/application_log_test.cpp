#include "runtime/log/application_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "runtime/log/log_catalogue_slot.h"
#include "runtime/log/log_clock.h"
#include "runtime/log/log_files.h"
#include "tests/runtime/runtime_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace morvi::application {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits (bounded) until the writer has put the text into the file; the writer
// is asynchronous by design.
bool waitForText(const fs::path& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (test::readText(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Drains whatever earlier tests left queued into a scratch folder, then points
// the log at a fresh data folder with a pinned clock. The log is stopped again
// at the end.
class ApplicationLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            test::TempDir scratch;
            test::ScopedVariable scratchData("LOCALAPPDATA", scratch.path().string());
            startLog();
            stopLog();
        }
        configureLog("information", 14);
    }
    void TearDown() override {
        stopLog();
        configureLog("information", 14);
    }

    fs::path dayFile(int suffix = 0) const { return logFilePath(logsFolder(), "2026-03-01", suffix); }
    fs::path logsFolder() const { return data_.path() / "MorviCAD" / "logs"; }
    std::string lineFor(LogLevel level, const std::string& category, const std::string& message) const {
        EventLogRecord record;
        record.time = "2026-03-01T12:00:00.000+01:00";
        record.level = level;
        record.category = category;
        record.message = message;
        return formatLogLine(record, logRunId());
    }

    test::TempDir data_;
    test::ScopedVariable localAppData_{"LOCALAPPDATA", data_.path().string()};
    test::PinnedLogClock clock_{test::localTime(2026, 3, 1, 12, 0, 0, 0, 60)};
};

TEST_F(ApplicationLogTest, FoldersAndFilesFollowTheDataFolder) {
    EXPECT_EQ(logFolder(), logsFolder());
    EXPECT_EQ(currentLogFile(), dayFile(0));
    EXPECT_EQ(previousLogFile(), dayFile(1));
    ASSERT_TRUE(startLog());
    EXPECT_TRUE(fs::is_directory(logsFolder()));
    EXPECT_EQ(currentLogFile(), dayFile(0));
    EXPECT_TRUE(startLog()) << "starting a running log changes nothing";
}

TEST_F(ApplicationLogTest, WritesEachEntryAsOneLineAndEndsTheRun) {
    ASSERT_TRUE(startLog());
    writeLog(LogLevel::information, "lifecycle", "Process started; architecture=x64", true);
    writeLog(static_cast<LogLevel>(7), "startup", "odd level\r\nsecond part", true);
    const std::string runId = logRunId();
    stopLog();

    const auto lines = test::readLines(dayFile());
    ASSERT_GE(lines.size(), 3u);
    const std::string prefix = "2026-03-01T12:00:00.000+01:00 [information] ";
    EXPECT_EQ(lines[lines.size() - 3] + "\n",
              lineFor(LogLevel::information, "lifecycle", "Process started; architecture=x64"));
    EXPECT_EQ(lines[lines.size() - 2], prefix + "[startup] [run=" + runId + "] odd level second part");
    EXPECT_EQ(lines.back(), prefix + "[lifecycle] [run=" + runId + "] Application run ended");
    EXPECT_EQ(test::readText(dayFile()).find('\r'), std::string::npos);
}

TEST_F(ApplicationLogTest, EntriesBelowTheFileLevelStayInMemoryOnly) {
    configureLog("warning", 14);
    ASSERT_TRUE(startLog());
    writeLog(LogLevel::information, "test", "quiet entry", true);
    writeLog(LogLevel::warning, "test", "loud entry", true);
    writeLog(LogLevel::verbose, "test", "chatty entry", true);
    stopLog();

    const auto snapshot = eventLogSnapshot();
    ASSERT_GE(snapshot.size(), 4u);
    const auto end = snapshot.end();
    EXPECT_EQ((end - 4)->message, "quiet entry");
    EXPECT_EQ((end - 3)->message, "loud entry");
    EXPECT_EQ((end - 2)->message, "chatty entry");
    EXPECT_LT((end - 4)->sequence, (end - 3)->sequence);
    EXPECT_EQ(snapshot.back().message, "Application run ended");

    const std::string file = test::readText(dayFile());
    EXPECT_NE(file.find("loud entry"), std::string::npos);
    EXPECT_EQ(file.find("quiet entry"), std::string::npos);
    EXPECT_EQ(file.find("chatty entry"), std::string::npos);
    EXPECT_EQ(file.find("Application run ended"), std::string::npos) << "information is below warning";
}

std::atomic<int> g_eventCodeLookups{0};

LogCatalogueResolution resolveForLogTest(std::string_view message, std::string_view key, int severity) {
    LogCatalogueResolution resolution;
    resolution.severity = severity;
    if (message == "combine_target_missing" || key == "boolean.combine_target_missing") {
        resolution.recordNumber = 3009;
        resolution.severity = 3;
        resolution.message = "Combine target body is missing";
    } else if (message == "session_restored") {
        resolution.recordNumber = 12;
        resolution.severity = 1;
        resolution.message = "Session restored";
    }
    return resolution;
}

std::string eventCodeForLogTest(std::uint16_t number) {
    ++g_eventCodeLookups;
    return number == 3009 ? "E3009" : number == 12 ? "I0012" : "";
}

TEST_F(ApplicationLogTest, CataloguedEntriesCarryTheirCodeAndOnlyPassingEntriesAreFormatted) {
    setLogCatalogueResolver(&resolveForLogTest, &eventCodeForLogTest);
    configureLog("warning", 14);
    ASSERT_TRUE(startLog());
    g_eventCodeLookups = 0;
    writeLog(LogLevel::information, "session", "session_restored");
    EXPECT_EQ(g_eventCodeLookups.load(), 0) << "an entry below the file level is never formatted";
    writeLog(LogLevel::information, "command", "combine_target_missing");
    writeLog(LogLevel::warning, "command", "Target missing while combining", false, "boolean.combine_target_missing");
    writeLog(LogLevel::warning, "command", "combine_target_missing", true);
    EXPECT_GT(g_eventCodeLookups.load(), 0);
    const auto snapshot = eventLogSnapshot();
    setLogCatalogueResolver(nullptr, nullptr);
    stopLog();

    ASSERT_GE(snapshot.size(), 4u);
    EXPECT_EQ(snapshot[snapshot.size() - 4].catalogueNumber, 12) << "resolved even though not written";
    const std::string prefix = "2026-03-01T12:00:00.000+01:00 [error] [command] [run=" + logRunId() + "] ";
    const auto lines = test::readLines(dayFile());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], prefix + "E3009 Combine target body is missing");
    EXPECT_EQ(lines[1], prefix + "E3009 Combine target body is missing") << "found by its key";
    EXPECT_EQ(lines[2],
              "2026-03-01T12:00:00.000+01:00 [warning] [command] [run=" + logRunId() + "] combine_target_missing");
    EXPECT_EQ(test::readText(dayFile()).find("Session restored"), std::string::npos);
}

TEST_F(ApplicationLogTest, ConfigurationTakesOnlyKnownValues) {
    configureLog("Warning", 10);
    EXPECT_EQ(logFileLevel(), LogLevel::information);
    EXPECT_EQ(logRetentionDays(), 14);
    configureLog("error", 90);
    EXPECT_EQ(logFileLevel(), LogLevel::error);
    EXPECT_EQ(logRetentionDays(), 90);
    configureLog("verbose", 1);
    EXPECT_EQ(logFileLevel(), LogLevel::verbose);
    EXPECT_EQ(logRetentionDays(), 1);
}

TEST_F(ApplicationLogTest, StoppingWritesEveryQueuedLineInOrder) {
    ASSERT_TRUE(startLog());
    for (int i = 0; i < 100; ++i) writeLog(LogLevel::information, "test", "queued " + std::to_string(i), true);
    stopLog();

    const auto lines = test::readLines(dayFile());
    std::vector<int> seen;
    for (const std::string& line : lines) {
        const auto at = line.find("] queued ");
        if (at != std::string::npos) seen.push_back(std::stoi(line.substr(at + 9)));
    }
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i) expected[i] = i;
    EXPECT_EQ(seen, expected);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Application run ended"), std::string::npos);
}

TEST_F(ApplicationLogTest, FullDayFileContinuesInTheNumberedFile) {
    ASSERT_TRUE(startLog());
    const std::string fits = "line that fits exactly";
    const std::string tooLong = "long";
    const std::size_t fitsLength = lineFor(LogLevel::information, "test", fits).size();
    {
        std::ofstream(dayFile(), std::ios::binary | std::ios::app).put('\n');
        fs::resize_file(dayFile(), kLogFileCapBytes - fitsLength);
    }
    // Pad the long message so its line is exactly one byte over the room left.
    std::string padded =
        tooLong + std::string(fitsLength + 1 - lineFor(LogLevel::information, "test", tooLong).size(), '.');
    ASSERT_EQ(lineFor(LogLevel::information, "test", padded).size(), fitsLength + 1);

    writeLog(LogLevel::information, "test", padded, true);
    writeLog(LogLevel::information, "test", fits, true);
    writeLog(LogLevel::warning, "test", "after the first file is full", true);
    stopLog();

    EXPECT_EQ(fs::file_size(dayFile(0)), kLogFileCapBytes);
    const std::string first = test::readText(dayFile(0));
    EXPECT_EQ(first.substr(first.size() - fitsLength), lineFor(LogLevel::information, "test", fits));
    const auto continued = test::readLines(dayFile(1));
    ASSERT_GE(continued.size(), 3u);
    EXPECT_EQ(continued[0] + "\n", lineFor(LogLevel::information, "test", padded));
    EXPECT_NE(continued[1].find("after the first file is full"), std::string::npos);
    EXPECT_NE(continued.back().find("Application run ended"), std::string::npos);
}

TEST_F(ApplicationLogTest, FirstAppendOfANewDayUsesItsFileAndPrunes) {
    ASSERT_TRUE(startLog());
    writeLog(LogLevel::information, "test", "before midnight", true);
    ASSERT_TRUE(waitForText(dayFile(), "before midnight"));

    const fs::path stale = logsFolder() / "MorviCAD-2026-01-01.log";
    test::writeText(stale, "old\n");
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
    writeLog(LogLevel::information, "test", "same day", true);
    ASSERT_TRUE(waitForText(dayFile(), "same day"));
    EXPECT_TRUE(fs::exists(stale)) << "no pruning while the day is unchanged";

    clock_.set(test::localTime(2026, 3, 2, 0, 0, 1, 0, 60), std::chrono::system_clock::now());
    writeLog(LogLevel::information, "test", "after midnight", true);
    const fs::path nextDay = logFilePath(logsFolder(), "2026-03-02", 0);
    ASSERT_TRUE(waitForText(nextDay, "after midnight"));
    stopLog();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(test::readText(dayFile()).find("after midnight"), std::string::npos);
    EXPECT_TRUE(fs::exists(dayFile()));
}

TEST_F(ApplicationLogTest, AFolderThatCannotBeMadeKeepsEntriesInMemory) {
    test::writeText(data_.path() / "MorviCAD", "a file where the folder should be");
    EXPECT_FALSE(startLog());
    writeLog(LogLevel::error, "test", "kept in memory", true);
    const auto snapshot = eventLogSnapshot();
    ASSERT_FALSE(snapshot.empty());
    EXPECT_EQ(snapshot.back().message, "kept in memory");
    EXPECT_EQ(snapshot.back().level, LogLevel::error);
}

TEST_F(ApplicationLogTest, FullQueueGivesUpLowLevelLinesFirst) {
    // The log is stopped here: lines wait in the queue until it starts.
    for (int i = 0; i < 4096; ++i) enqueueLogLine("info " + std::to_string(i) + "\n", LogLevel::information);
    enqueueLogLine("first warning\n", LogLevel::warning);
    ASSERT_TRUE(startLog());
    ASSERT_TRUE(waitForText(dayFile(), "first warning"));  // stopping logs one more line
    stopLog();
    std::string file = test::readText(dayFile());
    EXPECT_EQ(file.find("info 0\n"), std::string::npos) << "the oldest information line made room";
    EXPECT_EQ(file.rfind("info 1\n", 0), 0u);
    EXPECT_NE(file.find("\ninfo 4095\n"), std::string::npos);
    EXPECT_NE(file.find("\nfirst warning\n"), std::string::npos);

    fs::remove(dayFile());
    for (int i = 0; i < 4096; ++i) enqueueLogLine("warn " + std::to_string(i) + "\n", LogLevel::warning);
    enqueueLogLine("late information\n", LogLevel::information);
    enqueueLogLine("late verbose\n", LogLevel::verbose);
    enqueueLogLine("late error\n", LogLevel::error);
    ASSERT_TRUE(startLog());
    ASSERT_TRUE(waitForText(dayFile(), "late error"));
    stopLog();
    file = test::readText(dayFile());
    EXPECT_EQ(file.find("late information"), std::string::npos);
    EXPECT_EQ(file.find("late verbose"), std::string::npos);
    EXPECT_EQ(file.rfind("warn 0\n", 0), std::string::npos) << "the oldest warning made room for the error";
    EXPECT_EQ(file.rfind("warn 1\n", 0), 0u);
    EXPECT_NE(file.find("\nlate error\n"), std::string::npos);
}

TEST_F(ApplicationLogTest, ConcurrentWritersProduceWholeOrderedLines) {
    ASSERT_TRUE(startLog());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                writeLog(LogLevel::information, "thread", "t" + std::to_string(t) + " n" + std::to_string(i), true);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    const auto snapshot = eventLogSnapshot();
    stopLog();

    for (std::size_t i = 1; i < snapshot.size(); ++i) {
        ASSERT_LT(snapshot[i - 1].sequence, snapshot[i].sequence);
    }
    std::map<int, int> nextOfThread;
    const std::string prefix = "2026-03-01T12:00:00.000+01:00 [information] [thread] [run=" + logRunId() + "] t";
    for (const std::string& line : test::readLines(dayFile())) {
        if (line.find("[thread]") == std::string::npos) continue;
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        const int thread = std::stoi(line.substr(prefix.size()));
        const int number = std::stoi(line.substr(line.find(" n") + 2));
        EXPECT_EQ(number, nextOfThread[thread]++) << "lines of one thread keep their order";
    }
    for (int t = 0; t < 4; ++t) EXPECT_EQ(nextOfThread[t], 200) << t;
}

// Each child appends its lines to the shared day file through its own writer.
MORVI_TEST_CHILD(appendLogLines) {
    const std::string tag = args.at(0);
    const int count = std::stoi(args.at(1));
    if (!startLog()) return 2;
    for (int i = 0; i < count; ++i) {
        writeLog(LogLevel::information, "shared",
                 tag + " " + std::to_string(i) + " " + std::string(400, tag[0]) + " end", true);
    }
    stopLog();
    return 0;
}

TEST(ApplicationLogProcesses, TwoProcessesShareTheDayFilesWithoutTornLines) {
    test::TempDir data;
    const fs::path logs = data / "MorviCAD" / "logs";
    fs::create_directories(logs);
    const std::string day = logDayStamp(systemLogClock().local);
    {
        // Start near the cap so that both processes roll over into ".1" together.
        std::ofstream seed(logFilePath(logs, day, 0), std::ios::binary);
        const std::string filler(99, 's');
        for (std::uintmax_t written = 0; written + 100 <= kLogFileCapBytes - 120000; written += 100)
            seed << filler << '\n';
    }
    const std::vector<std::string> env = {"LOCALAPPDATA=" + data.path().string()};
    auto a = test::ChildProcess::start("appendLogLines", {"A", "300"}, env);
    auto b = test::ChildProcess::start("appendLogLines", {"B", "300"}, env);
    ASSERT_EQ(a.wait(), 0);
    ASSERT_EQ(b.wait(), 0);

    std::map<char, std::set<int>> numbers;
    std::set<std::string> runIds;
    for (int suffix = 0; suffix <= 2; ++suffix) {
        const fs::path path = logFilePath(logs, day, suffix);
        if (!fs::exists(path)) continue;
        EXPECT_LE(fs::file_size(path), kLogFileCapBytes) << path;
        const std::string text = test::readText(path);
        ASSERT_EQ(text.back(), '\n');
        for (const std::string& line : test::readLines(path)) {
            if (line.find("[shared]") == std::string::npos) continue;
            const auto run = line.find("[run=");
            ASSERT_NE(run, std::string::npos) << line;
            const auto runEnd = line.find("] ", run);
            runIds.insert(line.substr(run + 5, runEnd - run - 5));
            const std::string message = line.substr(runEnd + 2);
            const char tag = message[0];
            ASSERT_TRUE(tag == 'A' || tag == 'B') << line;
            const int number = std::stoi(message.substr(2));
            EXPECT_EQ(message,
                      std::string(1, tag) + " " + std::to_string(number) + " " + std::string(400, tag) + " end");
            numbers[tag].insert(number);
        }
    }
    EXPECT_TRUE(fs::exists(logFilePath(logs, day, 1))) << "the lines should have crossed into the next file";
    EXPECT_EQ(runIds.size(), 2u);
    EXPECT_EQ(numbers['A'].size(), 300u);
    EXPECT_EQ(numbers['B'].size(), 300u);
}

// Writes two lines through a log whose folder or files it cannot use, with
// its standard error in the file args[0]. As root every file is writable, so
// the child first becomes an ordinary user for whom the modes hold.
MORVI_TEST_CHILD(logWithoutUsableFiles) {
    const int errors = ::open(args.at(0).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (errors < 0 || ::dup2(errors, STDERR_FILENO) < 0) return 2;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                             ::setresuid(65534, 65534, 65534) != 0)) {
        return 3;
    }
    startLog();
    writeLog(LogLevel::warning, "test", "first line", true);
    writeLog(LogLevel::information, "test", "second line", true);
    stopLog();
    return 0;
}

TEST(ApplicationLogFallback, LinesGoToTheNextFileOrStandardErrorWithOneLineSayingWhy) {
    test::TempDir root;
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path data = root / "data";
    const fs::path logs = data / "MorviCAD" / "logs";
    const fs::path errors = root / "stderr.txt";
    const fs::perms open = fs::perms::all;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    const std::string day = logDayStamp(systemLogClock().local);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string unusable;  // the path the explanation names; empty when the log still reaches a file
        std::string reason;
    };
    const Case cases[] = {
        {"read-only day file",
         [&] {
             fs::create_directories(logs);
             fs::permissions(data, open);
             fs::permissions(data / "MorviCAD", open);
             fs::permissions(logs, open);
             test::writeText(logFilePath(logs, day, 0), "kept\n");
             fs::permissions(logFilePath(logs, day, 0),
                             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "", ""},
        {"read-only data folder",
         [&] {
             fs::create_directories(data / "MorviCAD");
             fs::permissions(data, readOnly);
             fs::permissions(data / "MorviCAD", readOnly);
         },
         "\"" + logs.string() + "\"", "Permission denied"},
        {"log folder not writable",
         [&] {
             fs::create_directories(logs);
             fs::permissions(data, readOnly);
             fs::permissions(data / "MorviCAD", readOnly);
             fs::permissions(logs, readOnly);
         },
         "\"" + logFilePath(logs, day, 0).string() + "\"", "Permission denied"},
        {"log folder is a file",
         [&] {
             fs::create_directories(data / "MorviCAD");
             test::writeText(logs, "not a folder");
             fs::permissions(data, open);
             fs::permissions(data / "MorviCAD", open);
         },
         "\"" + logs.string() + "\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        auto child =
            test::ChildProcess::start("logWithoutUsableFiles", {errors.string()}, {"LOCALAPPDATA=" + data.string()});
        ASSERT_EQ(child.wait(), 0);
        const std::vector<std::string> stderrLines = test::readLines(errors);
        if (c.unusable.empty()) {
            EXPECT_TRUE(stderrLines.empty()) << stderrLines.front();
            EXPECT_EQ(test::readText(logFilePath(logs, day, 0)), "kept\n");
            const auto continued = test::readLines(logFilePath(logs, day, 1));
            ASSERT_EQ(continued.size(), 3u);
            EXPECT_NE(continued[0].find("[warning] [test]"), std::string::npos) << continued[0];
            EXPECT_NE(continued[0].find("first line"), std::string::npos);
            EXPECT_NE(continued[1].find("second line"), std::string::npos);
            EXPECT_NE(continued[2].find("Application run ended"), std::string::npos);
        } else {
            ASSERT_EQ(stderrLines.size(), 4u);
            EXPECT_EQ(stderrLines[0].rfind("MorviCAD: the application log is not written: ", 0), 0u) << stderrLines[0];
            EXPECT_NE(stderrLines[0].find(c.unusable), std::string::npos) << stderrLines[0];
            EXPECT_NE(stderrLines[0].find(c.reason), std::string::npos) << stderrLines[0];
            EXPECT_NE(stderrLines[1].find("[warning] [test]"), std::string::npos) << stderrLines[1];
            EXPECT_NE(stderrLines[1].find("first line"), std::string::npos);
            EXPECT_NE(stderrLines[2].find("second line"), std::string::npos);
            EXPECT_NE(stderrLines[3].find("Application run ended"), std::string::npos);
        }
        // Modes back, so that the next case and the clean-up may change things.
        for (const fs::path& path : {data, data / "MorviCAD", logs}) {
            std::error_code ignored;
            if (fs::is_directory(path, ignored)) fs::permissions(path, open, ignored);
        }
        fs::remove_all(data);
    }
}

}  // namespace
}  // namespace morvi::application
