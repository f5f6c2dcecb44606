#include "runtime/log/application_log.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <unistd.h>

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

    // Set once the process has said on standard error why its log is not
    // written to a file.
    std::atomic<bool> fallbackExplained{false};
};

// Never destroyed: code running during static destruction may still log.
LogState& logState() {
    static LogState* state = new LogState;
    return *state;
}

bool isLowPriority(LogLevel level) { return level == LogLevel::verbose || level == LogLevel::information; }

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

// Says once per process, on standard error, why log lines go there.
void explainFallback(LogState& state, const std::string& why) {
    if (state.fallbackExplained.exchange(true)) return;
    writeWhole(STDERR_FILENO,
               "MorviCAD: the application log is not written: " + why + "; its lines follow on standard error\n");
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

struct OpenedLogFile {
    int fd = -1;
    bool dayChanged = false;
    fs::path failed;  // the last file that could not be opened
    std::error_code error;
};

// Opens today's file for a line of the given length. A file of the series
// that exists but cannot be opened (read-only, say) is passed over for the
// next continuation file; one that cannot be created means the folder takes
// no file at all.
OpenedLogFile openLogFile(LogState& state, const fs::path& folder, std::size_t lineLength) {
    const std::string stamp = logDayStamp(readLogClock().local);
    std::lock_guard lock(state.fileMutex);
    OpenedLogFile opened;
    opened.dayChanged = stamp != state.currentStamp;
    for (int first = 0; first <= kLogMaxSuffix;) {
        const std::optional<int> suffix = chooseLogSuffix(folder, stamp, lineLength, first);
        if (suffix) {
            state.currentFile = logFilePath(folder, stamp, *suffix);
            state.currentStamp = stamp;
        } else if (first > 0) {
            break;
        }
        // With every file full the line goes to the current file past the cap.
        const fs::path path = state.currentFile;
        if (path.empty()) break;
        opened.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (opened.fd >= 0) return opened;
        opened.failed = path;
        opened.error = std::error_code(errno, std::generic_category());
        std::error_code ignored;
        if (!suffix || !fs::exists(fs::symlink_status(path, ignored))) break;
        first = *suffix + 1;
    }
    return opened;
}

void appendLogEntry(platform::NamedMutex& appendMutex, const fs::path& folder, const std::string& line,
                    LogLevel level) {
    LogState& state = logState();
    if (folder.empty()) {
        // The folder could not be made at start; standard error is all there is.
        writeWhole(STDERR_FILENO, line);
        return;
    }
    if (!appendMutex.valid()) appendMutex = platform::NamedMutex::create(kLogAppendMutexName, false);
    // The append goes on after a time-out or without the mutex: losing the
    // line would be worse than an interleaved choice of file.
    std::optional<platform::NamedMutexOwnership> ownership;
    if (appendMutex.valid()) ownership.emplace(appendMutex, std::chrono::milliseconds(2000));

    const OpenedLogFile opened = openLogFile(state, folder, line.size());
    if (opened.fd >= 0 && writeWhole(opened.fd, line) && level >= LogLevel::warning) ::fdatasync(opened.fd);
    ownership.reset();
    if (opened.dayChanged) pruneLogFiles();
    if (opened.fd >= 0) {
        ::close(opened.fd);
        return;
    }
    const std::string why = opened.failed.empty()
                                ? "no file of today's series in " + quoted(folder) + " can take it"
                                : quoted(opened.failed) + " cannot be opened (" + opened.error.message() + ")";
    explainFallback(state, why);
    writeWhole(STDERR_FILENO, line);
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

void writeLog(LogLevel level, std::string_view category, std::string_view message, bool uncatalogued,
              std::string_view key) {
    try {
        LogState& state = logState();
        std::lock_guard lock(state.mutex);
        const std::string time = formatLogTime(readLogClock().local);
        const EventLogRecord record =
            state.events.append(time, uncatalogued, normaliseLogLevel(level), category, message, {}, key);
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
    bool folderUsable = true;
    {
        std::lock_guard lock(state.mutex);
        if (state.running) return true;
        try {
            fs::path folder = logFolder();
            std::error_code error;
            fs::create_directories(folder, error);
            if (error) {
                explainFallback(state, "its folder " + quoted(folder) + " cannot be created (" + error.message() + ")");
                folder.clear();
                folderUsable = false;
            }
            state.folder = folder;
            state.runId = makeRunId();
            {
                const std::string stamp = logDayStamp(readLogClock().local);
                std::lock_guard fileLock(state.fileMutex);
                state.currentFile.clear();
                state.currentStamp.clear();
                if (auto chosen = folderUsable ? chooseLogFile(folder, stamp, 0) : std::nullopt) {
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
    return folderUsable;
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

fs::path previousLogFile() { return logFilePath(logFolder(), logDayStamp(readLogClock().local), 1); }

}  // namespace morvi::application
