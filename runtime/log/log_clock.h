#pragma once
// The time source of the application log. Tests pin it to fixed readings; the
// process uses the system clock and the local time zone.

#include <chrono>
#include <string>

namespace morvi::application {

struct LocalTimeReading {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    // Offset of local time from UTC, east positive.
    long utcOffsetMinutes = 0;
};

struct LogClockReading {
    LocalTimeReading local;
    std::chrono::system_clock::time_point now;
};

using LogClockFn = LogClockReading (*)();

// Replaces the log's time source; null restores the system clock.
void setLogClock(LogClockFn clock);
LogClockReading readLogClock();
LogClockReading systemLogClock();

// "2026-03-01T14:05:09.042+01:00"
std::string formatLogTime(const LocalTimeReading& time);
// "2026-03-01"
std::string logDayStamp(const LocalTimeReading& time);

}  // namespace morvi::application
