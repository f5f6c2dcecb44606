#pragma once
// The bounded in-memory event log that keeps every application log entry, the
// cleaning of entry texts and the line format of the log files.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/log/log_level.h"

namespace morvi::application {

struct EventLogRecord {
    std::uint64_t sequence = 0;
    std::string time;
    bool uncatalogued = false;
    LogLevel level = LogLevel::information;
    std::string category;
    std::string message;
    std::vector<std::pair<std::string, std::string>> fields;
    std::uint16_t catalogueNumber = 0;
};

struct EventLogLimits {
    std::size_t maxRecords = 2048;
    std::size_t maxBytes = 2097152;
    std::size_t maxMessageBytes = 512;
    std::size_t maxFields = 12;
    std::size_t maxKeyBytes = 64;
    std::size_t maxValueBytes = 256;
};

inline constexpr std::size_t kEventTimeBytes = 64;
inline constexpr std::size_t kEventCategoryBytes = 64;

// Copies at most `limit` bytes of `text`: runs of control bytes become one
// blank (none at the start), trailing blanks are dropped, and an empty result
// is replaced by the fallback. A multi-byte UTF-8 character that does not fit
// whole is left out rather than split.
std::string clipEventText(std::string_view text, std::size_t limit, std::string_view fallback);

// The event code of the record's catalogue entry ("E0101"), or empty when the
// record has no catalogue number or no catalogue is installed.
std::string eventCodeText(const EventLogRecord& record);

// Byte size of a record as the event log counts it.
std::size_t eventLogRecordBytes(const EventLogRecord& record);

// One line of a log file, ending in a line feed.
std::string formatLogLine(const EventLogRecord& record, std::string_view runId);

// The process id and the monotonic clock in nanoseconds, both in lower-case
// hexadecimal, joined by a hyphen.
std::string makeRunId();

// Not thread-safe: the application log guards it with its own mutex.
class EventLog {
public:
    explicit EventLog(EventLogLimits limits = {}) : limits_(limits) {}

    // Cleans, resolves and keeps one entry; returns a copy of the kept record.
    EventLogRecord append(std::string_view time, bool uncatalogued, LogLevel level, std::string_view category,
                          std::string_view message, const std::vector<std::pair<std::string, std::string>>& fields,
                          std::string_view key);

    std::vector<EventLogRecord> snapshot() const;
    const EventLogLimits& limits() const { return limits_; }
    std::size_t size() const { return records_.size(); }
    std::size_t totalBytes() const { return totalBytes_; }

private:
    EventLogLimits limits_;
    std::deque<EventLogRecord> records_;
    std::size_t totalBytes_ = 0;
    std::uint64_t nextSequence_ = 1;
};

}  // namespace morvi::application
