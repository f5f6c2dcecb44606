#include "tests/runtime/runtime_test_support.h"

#include <mutex>

namespace morvi::test {
namespace {

std::mutex g_clockMutex;
application::LogClockReading g_pinned;

application::LogClockReading pinnedReading() {
    std::lock_guard lock(g_clockMutex);
    return g_pinned;
}

}  // namespace

PinnedLogClock::PinnedLogClock(application::LocalTimeReading local, std::chrono::system_clock::time_point now) {
    set(local, now);
    application::setLogClock(&pinnedReading);
}

PinnedLogClock::~PinnedLogClock() { application::setLogClock(nullptr); }

void PinnedLogClock::set(application::LocalTimeReading local, std::chrono::system_clock::time_point now) {
    std::lock_guard lock(g_clockMutex);
    g_pinned.local = local;
    g_pinned.now = now;
}

application::LocalTimeReading localTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                                        long offsetMinutes) {
    application::LocalTimeReading time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    time.millisecond = millisecond;
    time.utcOffsetMinutes = offsetMinutes;
    return time;
}

}  // namespace morvi::test
