#include "runtime/log/log_catalogue_slot.h"

#include <atomic>

namespace morvi::application {
namespace {
std::atomic<LogCatalogueResolveFn> g_resolve{nullptr};
std::atomic<LogEventCodeFn> g_eventCode{nullptr};
}  // namespace

void setLogCatalogueResolver(LogCatalogueResolveFn resolve, LogEventCodeFn eventCode) {
    g_eventCode.store(eventCode, std::memory_order_release);
    g_resolve.store(resolve, std::memory_order_release);
}

LogCatalogueResolveFn logCatalogueResolver() { return g_resolve.load(std::memory_order_acquire); }

LogEventCodeFn logEventCodeLookup() { return g_eventCode.load(std::memory_order_acquire); }

}  // namespace morvi::application
