#pragma once
// The process-wide application log: every entry goes to the in-memory event
// log and, at or above the file level, through a queue to the writer thread,
// which appends it to the day's log file.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/log/event_log.h"
#include "runtime/log/log_level.h"

namespace morvi::application {

// The one way entries enter the log. Never throws and never touches the disk.
void writeLog(LogLevel level, std::string_view category, std::string_view message, bool uncatalogued = false,
              std::string_view key = {});

// Copies of the kept entries, oldest first; empty when the copy fails.
std::vector<EventLogRecord> eventLogSnapshot();

// Creates the log folder, chooses today's file, starts the writer and prunes.
// False when the folder cannot be created or the writer cannot start. Without
// the folder the writer puts the lines on standard error, after one line
// there saying why; so does an append that finds no file of the day's series
// it can open. Starting a running log does nothing and answers true.
bool startLog();
// Logs "Application run ended", lets the writer write every queued line and
// waits for it to end.
void stopLog();
// Sets the minimum file level ("error", "warning", "verbose", else
// information) and the retention (1, 7, 14, 30 or 90 days, else 14), then prunes.
void configureLog(std::string_view levelName, int retentionDays);

int logRetentionDays();
LogLevel logFileLevel();
// The run identifier made when the log last started; empty before.
std::string logRunId();

// The "logs" folder inside the data folder.
std::filesystem::path logFolder();
// The file chosen for appending; before any choice, today's first file.
std::filesystem::path currentLogFile();
// Today's file with suffix 1.
std::filesystem::path previousLogFile();

// Queues one formatted line for the writer; when the queue is full, waiting
// verbose and information lines are given up before warnings and errors.
void enqueueLogLine(std::string line, LogLevel level);

inline constexpr std::size_t kLogQueueCapacity = 4096;
inline constexpr std::string_view kLogAppendMutexName = "Local\\MorviCAD.ApplicationLog.Append";

}  // namespace morvi::application
