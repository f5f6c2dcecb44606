#pragma once
// Shared helpers of the runtime tests: a pinned clock for the log, and
// whole-file readers and writers (scoped environment variables come along).

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/log_clock.h"
#include "tests/support/scoped_variable.h"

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

application::LocalTimeReading localTime(int year, int month, int day, int hour = 12, int minute = 0,
                                        int second = 0, int millisecond = 0, long offsetMinutes = 0);

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);
std::vector<std::string> readLines(const std::filesystem::path& path);

}  // namespace morvi::test
