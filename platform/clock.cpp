#include "platform/clock.h"

#include <time.h>

namespace morvi::platform {
namespace {

// Seconds between 1601-01-01 and 1970-01-01, both UTC.
constexpr std::int64_t kFileTimeEpochOffsetSeconds = 11644473600LL;

struct SplitInstant {
    time_t seconds;
    int millisecond;
};

SplitInstant splitInstant(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(when.time_since_epoch()).count();
    // Floor division, so that instants before 1970 keep a millisecond in 0..999.
    std::int64_t seconds = sinceEpoch / 1000;
    std::int64_t millis = sinceEpoch % 1000;
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    return {static_cast<time_t>(seconds), static_cast<int>(millis)};
}

BrokenDownTime fromTm(const tm& parts, int millisecond, long offset) {
    BrokenDownTime result;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    result.dayOfWeek = parts.tm_wday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    result.millisecond = millisecond;
    result.utcOffsetSeconds = offset;
    return result;
}

}  // namespace

std::uint64_t monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t tickCount64() { return monotonicNanoseconds() / 1'000'000ULL; }

BrokenDownTime localTime(std::chrono::system_clock::time_point when) {
    const auto split = splitInstant(when);
    tm parts{};
    if (::localtime_r(&split.seconds, &parts) == nullptr) return utcTime(when);
    return fromTm(parts, split.millisecond, parts.tm_gmtoff);
}

BrokenDownTime utcTime(std::chrono::system_clock::time_point when) {
    const auto split = splitInstant(when);
    tm parts{};
    if (::gmtime_r(&split.seconds, &parts) == nullptr) return {};
    return fromTm(parts, split.millisecond, 0);
}

BrokenDownTime localTimeNow() { return localTime(std::chrono::system_clock::now()); }
BrokenDownTime utcTimeNow() { return utcTime(std::chrono::system_clock::now()); }

std::uint64_t fileTime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto ticks = duration_cast<nanoseconds>(when.time_since_epoch()).count() / 100;
    const std::int64_t total = ticks + kFileTimeEpochOffsetSeconds * 10'000'000LL;
    return total < 0 ? 0 : static_cast<std::uint64_t>(total);
}

std::uint64_t fileTimeNow() { return fileTime(std::chrono::system_clock::now()); }

}  // namespace morvi::platform
