#include "runtime/log/event_log.h"

#include <cstdio>
#include <unistd.h>

#include "platform/clock.h"
#include "runtime/log/log_catalogue_slot.h"

namespace morvi::application {
namespace {

bool isControlByte(unsigned char c) { return c < 32 || c == 127; }

// Length of the UTF-8 character starting at `at`, or 1 when the bytes there do
// not form a well-shaped sequence (such bytes are copied one by one).
std::size_t utf8UnitLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 1 || at + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

std::string cutAtCharacter(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t length = utf8UnitLength(text, end);
        if (end + length > limit) break;
        end += length;
    }
    return std::string(text.substr(0, end));
}

}  // namespace

std::string clipEventText(std::string_view text, std::size_t limit, std::string_view fallback) {
    std::string out;
    out.reserve(text.size() < limit ? text.size() : limit);
    bool previousWasControl = false;
    std::size_t at = 0;
    while (at < text.size() && out.size() < limit) {
        if (isControlByte(static_cast<unsigned char>(text[at]))) {
            if (!out.empty() && !previousWasControl) out.push_back(' ');
            previousWasControl = true;
            ++at;
            continue;
        }
        previousWasControl = false;
        const std::size_t length = utf8UnitLength(text, at);
        if (out.size() + length > limit) break;
        out.append(text.substr(at, length));
        at += length;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.empty()) return cutAtCharacter(fallback, limit);
    return out;
}

std::string eventCodeText(const EventLogRecord& record) {
    if (record.catalogueNumber == 0) return {};
    const LogEventCodeFn lookup = logEventCodeLookup();
    if (lookup == nullptr) return {};
    return lookup(record.catalogueNumber);
}

std::size_t eventLogRecordBytes(const EventLogRecord& record) {
    std::size_t bytes = record.time.size() + record.category.size() + record.message.size();
    for (const auto& [key, value] : record.fields) bytes += key.size() + value.size();
    return bytes;
}

std::string formatLogLine(const EventLogRecord& record, std::string_view runId) {
    std::string line;
    line.reserve(record.time.size() + record.category.size() + record.message.size() + runId.size() + 40);
    line += record.time;
    line += " [";
    line += logLevelName(record.level);
    line += "] [";
    line += record.category;
    line += "] [run=";
    line += runId;
    line += "] ";
    const std::string code = eventCodeText(record);
    if (!code.empty()) {
        line += code;
        line += ' ';
    }
    line += record.message;
    for (const auto& [key, value] : record.fields) {
        line += " | ";
        line += key;
        line += '=';
        line += value;
    }
    line += '\n';
    return line;
}

std::string makeRunId() {
    char text[64];
    std::snprintf(text, sizeof text, "%llx-%llx", static_cast<unsigned long long>(::getpid()),
                  static_cast<unsigned long long>(platform::monotonicNanoseconds()));
    return text;
}

EventLogRecord EventLog::append(std::string_view time, bool uncatalogued, LogLevel level, std::string_view category,
                                std::string_view message,
                                const std::vector<std::pair<std::string, std::string>>& fields, std::string_view key) {
    EventLogRecord record;
    record.sequence = nextSequence_++;
    record.time = clipEventText(time, kEventTimeBytes, "time unavailable");
    record.uncatalogued = uncatalogued;
    record.level = normaliseLogLevel(level);
    record.category = clipEventText(category, kEventCategoryBytes, "Application");
    record.message = clipEventText(message, limits_.maxMessageBytes, "Event unavailable");

    if (!uncatalogued) {
        if (const LogCatalogueResolveFn resolve = logCatalogueResolver()) {
            LogCatalogueResolution resolved = resolve(record.message, key, static_cast<int>(record.level));
            if (resolved.recordNumber != 0) {
                record.catalogueNumber = resolved.recordNumber;
                record.level = normaliseLogLevel(static_cast<LogLevel>(resolved.severity));
                record.message = clipEventText(resolved.message, limits_.maxMessageBytes, "Event unavailable");
            }
        }
    }

    for (std::size_t i = 0; i < fields.size() && i < limits_.maxFields; ++i) {
        std::string fieldKey = clipEventText(fields[i].first, limits_.maxKeyBytes, "");
        std::string fieldValue = clipEventText(fields[i].second, limits_.maxValueBytes, "");
        if (fieldKey.empty() || fieldValue.empty()) continue;
        record.fields.emplace_back(std::move(fieldKey), std::move(fieldValue));
    }

    totalBytes_ += eventLogRecordBytes(record);
    records_.push_back(record);
    while (records_.size() > limits_.maxRecords || totalBytes_ > limits_.maxBytes) {
        totalBytes_ -= eventLogRecordBytes(records_.front());
        records_.pop_front();
    }
    return record;
}

std::vector<EventLogRecord> EventLog::snapshot() const {
    return std::vector<EventLogRecord>(records_.begin(), records_.end());
}

}  // namespace morvi::application
