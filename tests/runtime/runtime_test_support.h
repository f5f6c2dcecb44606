#pragma once
// Shared helpers of the runtime tests: a pinned clock for the log (whole-file
// readers and writers and scoped environment variables come along).

#include <chrono>

#include "runtime/log/log_clock.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/text_file.h"

namespace morvi::test {

// Pins the log's clock to a local date and time; the reading's instant is the
// real present unless given. Restores the system clock at the end of the scope.
class PinnedLogClock {
public:
    explicit PinnedLogClock(application::LocalTimeReading local,
                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    ~PinnedLogClock();
    PinnedLogClock(const PinnedLogClock&) = delete;
    PinnedLogClock& operator=(const PinnedLogClock&) = delete;
    void set(application::LocalTimeReading local, std::chrono::system_clock::time_point now);
};

application::LocalTimeReading localTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0,
                                        int millisecond = 0, long offsetMinutes = 0);

}  // namespace morvi::test
