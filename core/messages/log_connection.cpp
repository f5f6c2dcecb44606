#include "core/messages/log_connection.h"

#include <exception>

#include "core/messages/message_lookup.h"
#include "runtime/log/log_catalogue_slot.h"

namespace morvi::messages {
namespace {

// The log calls these from any thread and must never see an exception: a
// failed resolution leaves the entry as it was logged.
application::LogCatalogueResolution resolveForLog(std::string_view message, std::string_view key, int defaultSeverity) {
    application::LogCatalogueResolution resolution;
    resolution.severity = defaultSeverity;
    try {
        CataloguedMessage resolved = resolveMessage(message, key, defaultSeverity);
        if (resolved.record == nullptr) return resolution;
        resolution.message = std::move(resolved.text);
        resolution.severity = resolved.severity;
        resolution.recordNumber = resolved.record->number;
    } catch (const std::exception&) {
        return application::LogCatalogueResolution{0, defaultSeverity, {}};
    }
    return resolution;
}

std::string eventCodeForLog(std::uint16_t recordNumber) {
    try {
        const CatalogueRecord* record = findByNumber(recordNumber);
        return record != nullptr ? eventCode(*record) : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

void connectApplicationLog() { application::setLogCatalogueResolver(&resolveForLog, &eventCodeForLog); }

void disconnectApplicationLog() { application::setLogCatalogueResolver(nullptr, nullptr); }

}  // namespace morvi::messages
