#pragma once
// Conversion between the program's UTF-8 text and the UTF-16 of records that
// fix it. Ill-formed input (bad sequences, overlong forms, unpaired
// surrogates) converts to none rather than to replacement characters, so that
// a path never changes on its way through.

#include <optional>
#include <string>
#include <string_view>

namespace morvi::application {

std::optional<std::u16string> utf8ToUtf16(std::string_view text);
std::optional<std::string> utf16ToUtf8(std::u16string_view text);

}  // namespace morvi::application
