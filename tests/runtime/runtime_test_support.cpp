#include "tests/runtime/runtime_test_support.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>


namespace morvi::test {
namespace {

std::mutex g_clockMutex;
application::LogClockReading g_pinned;

application::LogClockReading pinnedReading() {
  std::lock_guard lock(g_clockMutex);
  return g_pinned;
}

}  // namespace

PinnedLogClock::PinnedLogClock(application::LocalTimeReading local,
                               std::chrono::system_clock::time_point now) {
  set(local, now);
  application::setLogClock(&pinnedReading);
}

PinnedLogClock::~PinnedLogClock() { application::setLogClock(nullptr); }

void PinnedLogClock::set(application::LocalTimeReading local, std::chrono::system_clock::time_point now) {
  std::lock_guard lock(g_clockMutex);
  g_pinned.local = local;
  g_pinned.now = now;
}

application::LocalTimeReading localTime(int year, int month, int day, int hour, int minute, int second,
                                        int millisecond, long offsetMinutes) {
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

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(readText(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace morvi::test
