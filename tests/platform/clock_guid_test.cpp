#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/computer_name.h"
#include "platform/guid.h"
#include "tests/support/child_process.h"

namespace morvi::platform {
namespace {

using namespace std::chrono;
using test::ChildProcess;

system_clock::time_point instant(std::int64_t unixMilliseconds) {
    return system_clock::time_point(milliseconds(unixMilliseconds));
}

std::string describe(const BrokenDownTime& t) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d w%d %02d:%02d:%02d.%03d %+ld", t.year, t.month, t.day, t.dayOfWeek,
                  t.hour, t.minute, t.second, t.millisecond, t.utcOffsetSeconds);
    return text;
}

// Prints the local time of the instant args[0] (Unix milliseconds) as the
// child's time zone (set through TZ by the parent) sees it.
MORVI_TEST_CHILD(printLocalTime) {
    test::childSay(describe(localTime(instant(std::stoll(args.at(0))))));
    return 0;
}

TEST(ClockTest, MonotonicClocksAgreeAndNeverGoBack) {
    const auto nanosBefore = monotonicNanoseconds();
    const auto ticks = tickCount64();
    const auto nanosAfter = monotonicNanoseconds();
    EXPECT_LE(nanosBefore / 1'000'000, ticks);
    EXPECT_LE(ticks, nanosAfter / 1'000'000);
    auto previous = monotonicNanoseconds();
    for (int i = 0; i < 1000; ++i) {
        const auto now = monotonicNanoseconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(ClockTest, UtcBreakdownOfKnownInstants) {
    const struct {
        std::int64_t unixMilliseconds;
        const char* expected;
    } cases[] = {
        {0, "1970-01-01 w4 00:00:00.000 +0"},
        {-1, "1969-12-31 w3 23:59:59.999 +0"},
        {1709210096789, "2024-02-29 w4 12:34:56.789 +0"},
        {951782400000, "2000-02-29 w2 00:00:00.000 +0"},
        {4102444799999, "2099-12-31 w4 23:59:59.999 +0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(utcTime(instant(c.unixMilliseconds))), c.expected) << c.unixMilliseconds;
    }
    const auto now = utcTimeNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_EQ(now.utcOffsetSeconds, 0);
}

TEST(ClockTest, LocalBreakdownCarriesTheZonesOffset) {
    // POSIX TZ strings count west as positive: "IST-5:30" is UTC+05:30.
    const struct {
        const char* zone;
        const char* expected;
    } cases[] = {
        {"TZ=UTC0", "2024-02-29 w4 12:34:56.789 +0"},
        {"TZ=IST-5:30", "2024-02-29 w4 18:04:56.789 +19800"},
        {"TZ=HST10", "2024-02-29 w4 02:34:56.789 -36000"},
        {"TZ=NZST-12NZDT,M9.5.0,M4.1.0/3", "2024-03-01 w5 01:34:56.789 +46800"},
    };
    for (const auto& c : cases) {
        auto child = ChildProcess::start("printLocalTime", {"1709210096789"}, {c.zone});
        EXPECT_EQ(child.readLine(), c.expected) << c.zone;
        EXPECT_EQ(child.wait(), 0);
    }
}

TEST(ClockTest, FileTimeCountsHundredNanosecondsFrom1601) {
    EXPECT_EQ(fileTime(instant(0)), 116444736000000000ULL);
    EXPECT_EQ(fileTime(instant(1)), 116444736000010000ULL);
    EXPECT_EQ(fileTime(system_clock::time_point(nanoseconds(150))), 116444736000000001ULL);
    EXPECT_EQ(fileTime(instant(-2208988800000LL)), 94354848000000000ULL) << "1900-01-01";
    // The clock's earliest instant (in 1677) neither wraps nor goes negative.
    const auto earliest = fileTime(system_clock::time_point::min());
    EXPECT_GT(earliest, 0u);
    EXPECT_LT(earliest, fileTime(instant(-2208988800000LL)));
    const auto before = fileTimeNow();
    EXPECT_GT(before, fileTime(instant(1700000000000)));
    EXPECT_LE(before, fileTimeNow());
}

TEST(GuidTest, RandomGuidsCarryVersionAndVariantAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const auto guid = newGuid();
        ASSERT_TRUE(guid);
        EXPECT_EQ(guid->bytes[6] >> 4, 4);
        EXPECT_EQ(guid->bytes[8] >> 6, 2);
        const auto text = guid->toString();
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_TRUE(seen.insert(text).second) << "repeated " << text;
        EXPECT_EQ(parseGuid(text), guid);
    }
}

TEST(GuidTest, TextFormIsCanonicalAndParsingIsStrict) {
    Guid guid;
    for (std::size_t i = 0; i < guid.bytes.size(); ++i) guid.bytes[i] = static_cast<std::uint8_t>(i * 17);
    EXPECT_EQ(guid.toString(), "00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(parseGuid("00112233-4455-6677-8899-AABBCCDDEEFF"), guid);
    for (const char* bad : {"", "00112233-4455-6677-8899-aabbccddeef", "00112233-4455-6677-8899-aabbccddeeff0",
                            "001122334-455-6677-8899-aabbccddeeff", "00112233-4455-6677-8899_aabbccddeeff",
                            "0011223g-4455-6677-8899-aabbccddeeff", "{0112233-4455-6677-8899-aabbccddeef}",
                            "00112233-4455-6677-8899-aabbccddee-f"}) {
        EXPECT_EQ(parseGuid(bad), std::nullopt) << bad;
    }
}

TEST(ComputerNameTest, MatchesTheHostName) {
    char expected[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(::gethostname(expected, sizeof expected - 1), 0);
    EXPECT_EQ(computerName(), expected);
    EXPECT_FALSE(computerName().empty());
}

}  // namespace
}  // namespace morvi::platform
