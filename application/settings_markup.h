#pragma once
// The small markup reader of the settings file: start tags found by name,
// attribute values found inside them, the five predefined entities undone.
// Plain byte searches: no text can make it fail, only read as absent.

#include <optional>
#include <string>
#include <string_view>

namespace morvi::settings {

// The text from the first "<" + name up to and including the next ">"; the
// empty text when either is missing. The name is matched as a prefix.
std::string_view findStartTag(std::string_view text, std::string_view elementName);

// The bytes after the first name + `="` in the tag up to the next double
// quote, unescaped; none when the name or the closing quote is missing.
std::optional<std::string> attributeValue(std::string_view startTag, std::string_view name);

// Replaces &quot; &apos; &lt; &gt; and &amp;, in that order, each pass over
// the whole text.
std::string unescapeMarkup(std::string_view text);

// The value as strtoll reads it in base 10 (leading blanks, a sign, digits,
// anything after ignored); none when no number is there or it overflows.
std::optional<long long> readInteger(std::string_view text);

}  // namespace morvi::settings
