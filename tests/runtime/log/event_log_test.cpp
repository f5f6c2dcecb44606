#include "runtime/log/event_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "runtime/command_line/utf16_text.h"
#include "runtime/log/log_catalogue_slot.h"
#include "runtime/log/log_clock.h"
#include "tests/runtime/runtime_test_support.h"

namespace morvi::application {
namespace {

struct ClipCase {
    const char* label;
    std::string input;
    std::size_t limit;
    std::string fallback;
    std::string expected;
};

TEST(ClipEventText, CleansAndCutsAsTheLogStoresTexts) {
    const std::string euro = "\xE2\x82\xAC";      // three bytes
    const std::string eAcute = "\xC3\xA9";        // two bytes
    const std::string grin = "\xF0\x9F\x98\x80";  // four bytes
    const std::vector<ClipCase> cases = {
        {"long text cut at the limit", std::string(600, 'a'), 512, "Event unavailable", std::string(512, 'a')},
        {"only control bytes", "\x01\x02\x1f", 512, "Event unavailable", "Event unavailable"},
        {"only blanks", "    ", 512, "Event unavailable", "Event unavailable"},
        {"line break becomes one blank", "one\r\ntwo", 512, "x", "one two"},
        {"leading tab dropped", "\tstart", 512, "x", "start"},
        {"delete byte is a control byte",
         "a\x7f"
         "b",
         512, "x", "a b"},
        {"blank after a control run kept", "a\x7f b", 512, "x", "a  b"},
        {"trailing control run dropped", "end\n", 512, "x", "end"},
        {"trailing blanks dropped", "end   ", 512, "x", "end"},
        {"blank at the cut dropped", "abc d", 4, "x", "abc"},
        {"empty input takes the fallback cut", "", 5, "Application", "Appli"},
        {"zero limit", "text", 0, "fallback", ""},
        {"two-byte character does not fit", "abcd" + eAcute, 5, "x", "abcd"},
        {"two-byte character fits exactly", "abcd" + eAcute, 6, "x", "abcd" + eAcute},
        {"three-byte character at 512", std::string(511, 'a') + euro, 512, "x", std::string(511, 'a')},
        {"four-byte character does not fit", "ab" + grin + "c", 5, "x", "ab"},
        {"fallback cut at a character", "", 5, eAcute + eAcute + eAcute, eAcute + eAcute},
        {"stray bytes copied one by one",
         "a\xFF\x80"
         "b",
         10, "x",
         "a\xFF\x80"
         "b"},
        {"truncated sequence before the limit", "a\xE2\x82", 10, "x", "a\xE2\x82"},
    };
    for (const ClipCase& c : cases) {
        EXPECT_EQ(clipEventText(c.input, c.limit, c.fallback), c.expected) << c.label;
    }
}

TEST(ClipEventText, NeverSplitsACharacterOfLongMultiByteText) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "\xD0\x96\xE2\x82\xAC";  // five bytes a round
    for (std::size_t limit = 500; limit < 520; ++limit) {
        const std::string clipped = clipEventText(text, limit, "x");
        EXPECT_LE(clipped.size(), limit);
        EXPECT_GE(clipped.size() + 3, limit) << "cut more than one character short";
        EXPECT_TRUE(utf8ToUtf16(clipped).has_value()) << "limit " << limit;
    }
}

TEST(LogLevels, NamesFilteringAndParsing) {
    EXPECT_EQ(logLevelName(LogLevel::verbose), "verbose");
    EXPECT_EQ(logLevelName(LogLevel::warning), "warning");
    EXPECT_EQ(logLevelName(LogLevel::error), "error");
    EXPECT_EQ(logLevelName(static_cast<LogLevel>(7)), "information");
    EXPECT_EQ(logLevelName(static_cast<LogLevel>(-1)), "information");

    struct PassCase {
        int minimum;
        int level;
        bool passes;
    };
    const std::vector<PassCase> cases = {
        {0, 0, true},  {0, 3, true}, {0, 9, true},   {1, 0, false}, {1, 1, true},  {1, 9, true},
        {2, 1, false}, {2, 2, true}, {2, 3, true},   {2, 9, false}, {3, 2, false}, {3, 3, true},
        {5, 0, false}, {5, 1, true}, {-4, 0, false}, {-4, 2, true},
    };
    for (const PassCase& c : cases) {
        EXPECT_EQ(logLevelPasses(static_cast<LogLevel>(c.minimum), static_cast<LogLevel>(c.level)), c.passes)
            << "minimum " << c.minimum << " level " << c.level;
    }

    EXPECT_EQ(logLevelFromName("error"), LogLevel::error);
    EXPECT_EQ(logLevelFromName("warning"), LogLevel::warning);
    EXPECT_EQ(logLevelFromName("verbose"), LogLevel::verbose);
    EXPECT_EQ(logLevelFromName("Warning"), LogLevel::information);
    EXPECT_EQ(logLevelFromName("ERROR"), LogLevel::information);
    EXPECT_EQ(logLevelFromName(""), LogLevel::information);
}

TEST(LogTime, FormatsLocalTimeWithItsOffset) {
    using test::localTime;
    EXPECT_EQ(formatLogTime(localTime(2026, 3, 1, 14, 5, 9, 42, 60)), "2026-03-01T14:05:09.042+01:00");
    EXPECT_EQ(formatLogTime(localTime(2026, 3, 1, 0, 0, 0, 0, 0)), "2026-03-01T00:00:00.000+00:00");
    EXPECT_EQ(formatLogTime(localTime(2026, 12, 31, 23, 59, 59, 999, -300)), "2026-12-31T23:59:59.999-05:00");
    EXPECT_EQ(formatLogTime(localTime(2026, 1, 2, 3, 4, 5, 6, 330)), "2026-01-02T03:04:05.006+05:30");
    EXPECT_EQ(formatLogTime(localTime(2026, 1, 2, 3, 4, 5, 6, -30)), "2026-01-02T03:04:05.006-00:30");
    EXPECT_EQ(logDayStamp(localTime(2026, 3, 1)), "2026-03-01");
}

TEST(LogLine, HasTheExactFileShape) {
    EventLogRecord record;
    record.time = "2026-03-01T14:05:09.042+01:00";
    record.level = LogLevel::information;
    record.category = "lifecycle";
    record.message = "Process started; architecture=x64";
    EXPECT_EQ(formatLogLine(record, "4f2c-1b3a9e7d5c"),
              "2026-03-01T14:05:09.042+01:00 [information] [lifecycle] [run=4f2c-1b3a9e7d5c] "
              "Process started; architecture=x64\n");

    record.level = LogLevel::error;
    record.fields = {{"file", "a.mrv"}, {"size", "12"}};
    EXPECT_EQ(formatLogLine(record, "1-2"),
              "2026-03-01T14:05:09.042+01:00 [error] [lifecycle] [run=1-2] "
              "Process started; architecture=x64 | file=a.mrv | size=12\n");
}

TEST(RunId, IsProcessIdAndMonotonicClockInHex) {
    const std::string first = makeRunId();
    char pid[32];
    std::snprintf(pid, sizeof pid, "%x-", static_cast<unsigned>(::getpid()));
    ASSERT_EQ(first.rfind(pid, 0), 0u) << first;
    const std::string clock = first.substr(std::string(pid).size());
    ASSERT_FALSE(clock.empty());
    EXPECT_EQ(clock.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(clock.front(), '0');
    EXPECT_NE(makeRunId(), first);
}

// A small stand-in catalogue: one error record with a bare code, one
// information record found by key.
LogCatalogueResolution fakeResolve(std::string_view message, std::string_view key, int defaultSeverity) {
    LogCatalogueResolution resolution;
    if (message == "combine_target_missing") {
        resolution.recordNumber = 3009;
        resolution.severity = 3;
        resolution.message = "Combine target body is missing";
    } else if (key == "startup.ready") {
        resolution.recordNumber = 101;
        resolution.severity = 1;
        resolution.message = std::string(message);
    } else if (message == "noisy") {
        resolution.recordNumber = 7;
        resolution.severity = 2;
        resolution.message = "line one\nline two" + std::string(600, 'z');
    } else {
        resolution.severity = defaultSeverity;
    }
    return resolution;
}

std::string fakeEventCode(std::uint16_t number) {
    switch (number) {
        case 3009:
            return "E3009";
        case 101:
            return "I0101";
        case 7:
            return "W0007";
        default:
            return {};
    }
}

class EventLogCatalogue : public ::testing::Test {
protected:
    void SetUp() override { setLogCatalogueResolver(&fakeResolve, &fakeEventCode); }
    void TearDown() override { setLogCatalogueResolver(nullptr, nullptr); }
};

TEST_F(EventLogCatalogue, CatalogueRecordReplacesLevelMessageAndGivesTheCode) {
    EventLog log;
    const EventLogRecord resolved =
        log.append("t", false, LogLevel::information, "command", "combine_target_missing", {}, "");
    EXPECT_EQ(resolved.catalogueNumber, 3009);
    EXPECT_EQ(resolved.level, LogLevel::error);
    EXPECT_EQ(resolved.message, "Combine target body is missing");
    EXPECT_EQ(eventCodeText(resolved), "E3009");
    EXPECT_EQ(formatLogLine(resolved, "r"), "t [error] [command] [run=r] E3009 Combine target body is missing\n");

    const EventLogRecord byKey = log.append("t", false, LogLevel::warning, "startup", "Ready", {}, "startup.ready");
    EXPECT_EQ(byKey.catalogueNumber, 101);
    EXPECT_EQ(byKey.level, LogLevel::information);
    EXPECT_EQ(formatLogLine(byKey, "r"), "t [information] [startup] [run=r] I0101 Ready\n");

    const EventLogRecord noisy = log.append("t", false, LogLevel::information, "c", "noisy", {}, "");
    EXPECT_EQ(noisy.message, "line one line two" + std::string(512 - 17, 'z')) << "resolved text is cleaned again";
}

TEST_F(EventLogCatalogue, UncataloguedAndUnknownEntriesStayAsGiven) {
    EventLog log;
    const EventLogRecord bypassed =
        log.append("t", true, LogLevel::information, "command", "combine_target_missing", {}, "");
    EXPECT_EQ(bypassed.catalogueNumber, 0);
    EXPECT_EQ(bypassed.level, LogLevel::information);
    EXPECT_EQ(bypassed.message, "combine_target_missing");
    EXPECT_EQ(formatLogLine(bypassed, "r"), "t [information] [command] [run=r] combine_target_missing\n");

    const EventLogRecord unknown = log.append("t", false, LogLevel::warning, "c", "Something else", {}, "");
    EXPECT_EQ(unknown.catalogueNumber, 0);
    EXPECT_EQ(unknown.level, LogLevel::warning);
    EXPECT_EQ(eventCodeText(unknown), "");
}

TEST(EventLogWithoutCatalogue, EntriesAreKeptUnresolved) {
    setLogCatalogueResolver(nullptr, nullptr);
    EventLog log;
    const EventLogRecord record = log.append("t", false, LogLevel::error, "c", "combine_target_missing", {}, "");
    EXPECT_EQ(record.catalogueNumber, 0);
    EXPECT_EQ(record.level, LogLevel::error);
    EventLogRecord numbered = record;
    numbered.catalogueNumber = 3009;
    EXPECT_EQ(eventCodeText(numbered), "") << "no catalogue installed, no code";
}

TEST(EventLog, CleansEveryTextOfAnEntry) {
    EventLog log;
    const EventLogRecord first = log.append("", true, static_cast<LogLevel>(7), std::string(70, 'c'), "", {}, "");
    EXPECT_EQ(first.sequence, 1u);
    EXPECT_EQ(first.time, "time unavailable");
    EXPECT_EQ(first.level, LogLevel::information);
    EXPECT_EQ(first.category, std::string(64, 'c'));
    EXPECT_EQ(first.message, "Event unavailable");

    std::vector<std::pair<std::string, std::string>> fields;
    fields.emplace_back(std::string(80, 'k'), std::string(300, 'v'));
    fields.emplace_back("", "dropped: empty key");
    fields.emplace_back("dropped: control value", "\n\t");
    for (int i = 0; i < 12; ++i) fields.emplace_back("f" + std::to_string(i), "v");
    const EventLogRecord second = log.append("t", true, LogLevel::verbose, "", "m", fields, "");
    EXPECT_EQ(second.sequence, 2u);
    EXPECT_EQ(second.category, "Application");
    ASSERT_EQ(second.fields.size(), 10u) << "12 pairs considered, two of them empty after cleaning";
    EXPECT_EQ(second.fields[0].first, std::string(64, 'k'));
    EXPECT_EQ(second.fields[0].second, std::string(256, 'v'));
    EXPECT_EQ(second.fields[1].first, "f0");
    EXPECT_EQ(second.fields.back().first, "f8");
}

TEST(EventLog, The2049thRecordEvictsTheFirst) {
    EventLog log;
    for (int i = 1; i <= 2049; ++i) log.append("t", true, LogLevel::information, "c", std::to_string(i), {}, "");
    const auto records = log.snapshot();
    ASSERT_EQ(records.size(), 2048u);
    EXPECT_EQ(records.front().message, "2");
    EXPECT_EQ(records.front().sequence, 2u);
    EXPECT_EQ(records.back().message, "2049");
}

TEST(EventLog, LongRecordsEvictByBytesBeforeTheCountLimit) {
    EventLog log;
    std::vector<std::pair<std::string, std::string>> fields;
    for (int i = 0; i < 12; ++i) fields.emplace_back(std::string(63, 'k') + char('a' + i), std::string(256, 'v'));
    const std::string message(512, 'm');
    for (int i = 0; i < 700; ++i) log.append("t", true, LogLevel::information, "c", message, fields, "");

    const auto records = log.snapshot();
    EXPECT_LT(records.size(), 700u);
    EXPECT_EQ(records.back().sequence, 700u);
    std::size_t total = 0;
    for (const auto& record : records) total += eventLogRecordBytes(record);
    EXPECT_EQ(total, log.totalBytes());
    EXPECT_LE(total, log.limits().maxBytes);
    EXPECT_GT(total + eventLogRecordBytes(records.front()), log.limits().maxBytes) << "evicted more than needed";
    EXPECT_EQ(records.front().sequence, 700u - records.size() + 1) << "oldest records go first";
}

}  // namespace
}  // namespace morvi::application
