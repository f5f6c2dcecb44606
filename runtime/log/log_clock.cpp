#include "runtime/log/log_clock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"

namespace morvi::application {
namespace {
std::atomic<LogClockFn> g_clock{nullptr};
}  // namespace

void setLogClock(LogClockFn clock) { g_clock.store(clock, std::memory_order_release); }

LogClockReading readLogClock() {
    const LogClockFn clock = g_clock.load(std::memory_order_acquire);
    return clock != nullptr ? clock() : systemLogClock();
}

LogClockReading systemLogClock() {
    LogClockReading reading;
    reading.now = std::chrono::system_clock::now();
    const platform::BrokenDownTime local = platform::localTime(reading.now);
    reading.local.year = local.year;
    reading.local.month = local.month;
    reading.local.day = local.day;
    reading.local.hour = local.hour;
    reading.local.minute = local.minute;
    reading.local.second = local.second;
    reading.local.millisecond = local.millisecond;
    reading.local.utcOffsetMinutes = local.utcOffsetSeconds / 60;
    return reading;
}

std::string formatLogTime(const LocalTimeReading& time) {
    const long offset = time.utcOffsetMinutes;
    const char sign = offset >= 0 ? '+' : '-';
    const long magnitude = std::labs(offset);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03u%c%02ld:%02ld",
                  static_cast<unsigned>(time.year), static_cast<unsigned>(time.month), static_cast<unsigned>(time.day),
                  static_cast<unsigned>(time.hour), static_cast<unsigned>(time.minute),
                  static_cast<unsigned>(time.second), static_cast<unsigned>(time.millisecond), sign, magnitude / 60,
                  magnitude % 60);
    return text;
}

std::string logDayStamp(const LocalTimeReading& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", static_cast<unsigned>(time.year),
                  static_cast<unsigned>(time.month), static_cast<unsigned>(time.day));
    return text;
}

}  // namespace morvi::application
