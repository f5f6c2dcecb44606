#pragma once
// Clocks: a monotonic clock for intervals and the wall clock broken down in
// local time (with its offset from UTC) or in UTC.

#include <chrono>
#include <cstdint>

namespace morvi::platform {

// Nanoseconds of CLOCK_MONOTONIC: never goes back, not related to the date.
std::uint64_t monotonicNanoseconds();
// Milliseconds of the same clock; the stand-in for the system's tick count.
std::uint64_t tickCount64();

struct BrokenDownTime {
    int year = 1970;
    int month = 1;      // 1 to 12
    int day = 1;        // 1 to 31
    int dayOfWeek = 4;  // 0 Sunday to 6 Saturday
    int hour = 0;
    int minute = 0;
    int second = 0;             // 0 to 60 (a leap second)
    int millisecond = 0;        // 0 to 999
    long utcOffsetSeconds = 0;  // local time minus UTC; 0 for UTC
};

// The given instant in the process's time zone (localtime_r and tm_gmtoff).
// The zone comes from TZ as the process started, not from the environment map.
BrokenDownTime localTime(std::chrono::system_clock::time_point when);
BrokenDownTime utcTime(std::chrono::system_clock::time_point when);
BrokenDownTime localTimeNow();
BrokenDownTime utcTimeNow();

// 100-nanosecond ticks since 1601-01-01 00:00 UTC ("file time").
std::uint64_t fileTime(std::chrono::system_clock::time_point when);
std::uint64_t fileTimeNow();

}  // namespace morvi::platform
