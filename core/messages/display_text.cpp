#include "core/messages/display_text.h"

#include <deque>
#include <utility>

#include "core/messages/message_lookup.h"

namespace morvi::messages {
namespace {

constexpr std::size_t kDisplayCacheCapacity = 32;

struct DisplayCacheEntry {
  std::string cacheKey;
  std::string display;
};

// Thread-local, so panels on different threads never contend for a lock.
std::deque<DisplayCacheEntry>& threadDisplayCache() {
  thread_local std::deque<DisplayCacheEntry> cache;
  return cache;
}

std::string makeCacheKey(std::string_view text, std::string_view key) {
  std::string cacheKey;
  cacheKey.reserve(key.size() + 1 + text.size());
  cacheKey.append(key).push_back('\n');
  cacheKey.append(text);
  return cacheKey;
}

}  // namespace

std::string displayText(std::string_view text, std::string_view key) {
  if (trimMessageText(text).empty()) return std::string(text);

  std::string cacheKey = makeCacheKey(text, key);
  auto& cache = threadDisplayCache();
  for (const DisplayCacheEntry& entry : cache) {
    if (entry.cacheKey == cacheKey) return entry.display;
  }

  std::string display = resolveMessage(text, key, 1).displayText();
  if (cache.size() >= kDisplayCacheCapacity) cache.pop_front();
  cache.push_back({std::move(cacheKey), display});
  return display;
}

bool isDisplayTextCached(std::string_view text, std::string_view key) {
  const std::string cacheKey = makeCacheKey(text, key);
  for (const DisplayCacheEntry& entry : threadDisplayCache()) {
    if (entry.cacheKey == cacheKey) return true;
  }
  return false;
}

std::size_t displayTextCacheSize() { return threadDisplayCache().size(); }

}  // namespace morvi::messages
