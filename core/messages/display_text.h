#pragma once
// The text a status line shows: the catalogue's event code before a known
// warning or error. Results are cached per thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace morvi::messages {

// Display text of a status text and its optional key, resolved with
// information as the default severity. Each thread keeps its last 32 distinct
// requests, first in first out; a hit does not refresh an entry.
std::string displayText(std::string_view text, std::string_view key);

// Inspection of the calling thread's cache, for diagnostics: whether the pair
// is held, and how many entries are held.
bool isDisplayTextCached(std::string_view text, std::string_view key);
std::size_t displayTextCacheSize();

}  // namespace morvi::messages
