#include "document/solids/taper_number_text.h"

#include <charconv>

namespace morvi::document {

std::string formatTaperNumber(double value) {
    // to_chars never consults the locale; general form at a precision of 4 is
    // the classic "%.4g".
    char buffer[32];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 4);
    return std::string(buffer, written.ptr);
}

}  // namespace morvi::document
