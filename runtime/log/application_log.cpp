#include "runtime/log/application_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>

#include "platform/named_mutex.h"
#include "runtime/log/log_clock.h"
#include "runtime/log/log_files.h"
#include "runtime/settings/settings_platform.h"

namespace morvi::application {
namespace fs = std::filesystem;
namespace {

struct QueuedLine {
  std::string line;
  LogLevel level = LogLevel::information;
};

// Lock order: `mutex` before `fileMutex`; the writer appends holding neither.
struct LogState {
  std::mutex mutex;
  std::condition_variable_any wake;
  EventLog events;
  LogLevel minimum = LogLevel::information;
  int retentionDays = 14;
  std::string runId;
  std::deque<QueuedLine> queue;
  bool running = false;
  fs::path folder;
  std::jthread writer;

  std::mutex fileMutex;
  fs::path currentFile;
  std::string currentStamp;
};

// Never destroyed: code running during static destruction may still log.
LogState& logState() {
  static LogState* state = new LogState;
  return *state;
}

bool isLowPriority(LogLevel level) {
  return level == LogLevel::verbose || level == LogLevel::information;
}

void enqueueLocked(LogState& state, std::string line, LogLevel level) {
  if (state.queue.size() >= kLogQueueCapacity) {
    auto victim = state.queue.begin();
    while (victim != state.queue.end() && !isLowPriority(victim->level)) ++victim;
    if (victim != state.queue.end()) {
      state.queue.erase(victim);
    } else if (isLowPriority(level)) {
      return;
    } else {
      state.queue.pop_front();
    }
  }
  state.queue.push_back({std::move(line), level});
  state.wake.notify_one();
}

void pruneLogFiles() {
  LogState& state = logState();
  fs::path folder;
  int retention = 14;
  {
    std::lock_guard lock(state.mutex);
    folder = state.folder;
    retention = state.retentionDays;
  }
  if (folder.empty()) folder = logFolder();
  fs::path current;
  {
    std::lock_guard lock(state.fileMutex);
    current = state.currentFile;
  }
  pruneLogFolder(folder, current, retention, readLogClock().now);
}

// Takes the file to append to for today's stamp; returns the path and whether
// the day changed since the previous choice.
std::pair<fs::path, bool> takeLogFile(LogState& state, const fs::path& folder,
                                      std::size_t lineLength) {
  const std::string stamp = logDayStamp(readLogClock().local);
  std::lock_guard lock(state.fileMutex);
  const bool dayChanged = stamp != state.currentStamp;
  if (auto chosen = chooseLogFile(folder, stamp, lineLength)) {
    state.currentFile = *chosen;
    state.currentStamp = stamp;
  }
  return {state.currentFile, dayChanged};
}

bool writeWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void appendLogEntry(platform::NamedMutex& appendMutex, const fs::path& folder,
                    const std::string& line, LogLevel level) {
  LogState& state = logState();
  if (!appendMutex.valid()) appendMutex = platform::NamedMutex::create(kLogAppendMutexName, false);
  // The append goes on after a time-out or without the mutex: losing the
  // line would be worse than an interleaved choice of file.
  std::optional<platform::NamedMutexOwnership> ownership;
  if (appendMutex.valid()) ownership.emplace(appendMutex, std::chrono::milliseconds(2000));

  const auto [path, dayChanged] = takeLogFile(state, folder, line.size());
  const int fd = path.empty() ? -1
                              : ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0 && writeWhole(fd, line) && level >= LogLevel::warning) ::fdatasync(fd);
  ownership.reset();
  if (dayChanged) pruneLogFiles();
  if (fd >= 0) ::close(fd);
}

void logWriterLoop(std::stop_token stop, fs::path folder) {
  LogState& state = logState();
  platform::NamedMutex appendMutex;
  for (;;) {
    QueuedLine next;
    {
      std::unique_lock lock(state.mutex);
      state.wake.wait(lock, stop, [&] { return !state.queue.empty() || !state.running; });
      if (state.queue.empty()) return;
      next = std::move(state.queue.front());
      state.queue.pop_front();
    }
    appendLogEntry(appendMutex, folder, next.line, next.level);
  }
}

}  // namespace

void writeLog(LogLevel level, std::string_view category, std::string_view message,
              bool uncatalogued, std::string_view key) {
  try {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    const std::string time = formatLogTime(readLogClock().local);
    const EventLogRecord record = state.events.append(time, uncatalogued, normaliseLogLevel(level),
                                                      category, message, {}, key);
    if (!logLevelPasses(state.minimum, record.level)) return;
    if (state.runId.empty()) state.runId = makeRunId();
    enqueueLocked(state, formatLogLine(record, state.runId), record.level);
  } catch (...) {
    // The log reports nothing to its callers, not even its own failure.
  }
}

std::vector<EventLogRecord> eventLogSnapshot() {
  try {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    return state.events.snapshot();
  } catch (...) {
    return {};
  }
}

void enqueueLogLine(std::string line, LogLevel level) {
  LogState& state = logState();
  std::lock_guard lock(state.mutex);
  enqueueLocked(state, std::move(line), normaliseLogLevel(level));
}

bool startLog() {
  LogState& state = logState();
  {
    std::lock_guard lock(state.mutex);
    if (state.running) return true;
    try {
      const fs::path folder = logFolder();
      std::error_code error;
      fs::create_directories(folder, error);
      if (error) return false;
      state.folder = folder;
      state.runId = makeRunId();
      {
        const std::string stamp = logDayStamp(readLogClock().local);
        std::lock_guard fileLock(state.fileMutex);
        state.currentFile.clear();
        state.currentStamp.clear();
        if (auto chosen = chooseLogFile(folder, stamp, 0)) {
          state.currentFile = *chosen;
          state.currentStamp = stamp;
        }
      }
      state.running = true;
      state.writer = std::jthread(logWriterLoop, folder);
    } catch (...) {
      state.running = false;
      return false;
    }
  }
  pruneLogFiles();
  return true;
}

void stopLog() {
  writeLog(LogLevel::information, "lifecycle", "Application run ended", true);
  LogState& state = logState();
  std::jthread writer;
  {
    std::lock_guard lock(state.mutex);
    state.running = false;
    state.wake.notify_all();
    writer = std::move(state.writer);
  }
  if (writer.joinable()) writer.join();
  std::lock_guard fileLock(state.fileMutex);
  state.currentFile.clear();
  state.currentStamp.clear();
}

void configureLog(std::string_view levelName, int retentionDays) {
  LogState& state = logState();
  {
    std::lock_guard lock(state.mutex);
    state.minimum = logLevelFromName(levelName);
    state.retentionDays = normaliseRetentionDays(retentionDays);
  }
  pruneLogFiles();
}

int logRetentionDays() {
  LogState& state = logState();
  std::lock_guard lock(state.mutex);
  return state.retentionDays;
}

LogLevel logFileLevel() {
  LogState& state = logState();
  std::lock_guard lock(state.mutex);
  return state.minimum;
}

std::string logRunId() {
  LogState& state = logState();
  std::lock_guard lock(state.mutex);
  return state.runId;
}

fs::path logFolder() { return platform::settingsPlatform().dataFolder() / "logs"; }

fs::path currentLogFile() {
  LogState& state = logState();
  {
    std::lock_guard lock(state.fileMutex);
    if (!state.currentFile.empty()) return state.currentFile;
  }
  return logFilePath(logFolder(), logDayStamp(readLogClock().local), 0);
}

fs::path previousLogFile() {
  return logFilePath(logFolder(), logDayStamp(readLogClock().local), 1);
}

}  // namespace morvi::application
