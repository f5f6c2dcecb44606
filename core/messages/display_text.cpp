#include "core/messages/display_text.h"

#include <deque>
#include <utility>

#include "core/messages/message_lookup.h"

namespace morvi::messages {
namespace {

constexpr std::size_t kDisplayCacheCapacity = 32;

// The key and the text are kept apart rather than joined with a line feed:
// a joined form would let ("a\nb", "c") and ("a", "b\nc") share one entry.
struct DisplayCacheEntry {
    std::string key;
    std::string text;
    std::string display;

    bool holds(std::string_view wantedText, std::string_view wantedKey) const {
        return key == wantedKey && text == wantedText;
    }
};

// Thread-local, so panels on different threads never contend for a lock.
std::deque<DisplayCacheEntry>& threadDisplayCache() {
    thread_local std::deque<DisplayCacheEntry> cache;
    return cache;
}

}  // namespace

std::string displayText(std::string_view text, std::string_view key) {
    if (trimMessageText(text).empty()) return std::string(text);

    auto& cache = threadDisplayCache();
    for (const DisplayCacheEntry& entry : cache) {
        if (entry.holds(text, key)) return entry.display;
    }

    std::string display = resolveMessage(text, key, 1).displayText();
    if (cache.size() >= kDisplayCacheCapacity) cache.pop_front();
    cache.push_back({std::string(key), std::string(text), display});
    return display;
}

bool isDisplayTextCached(std::string_view text, std::string_view key) {
    for (const DisplayCacheEntry& entry : threadDisplayCache()) {
        if (entry.holds(text, key)) return true;
    }
    return false;
}

std::size_t displayTextCacheSize() { return threadDisplayCache().size(); }

}  // namespace morvi::messages
