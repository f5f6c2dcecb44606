#include "core/json/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace morvi::ai::json {
namespace {

int clampPrecision(int precision) { return std::clamp(precision, 1, 17); }

// The %g layout of a decimal digit string (no trailing zeros) and its
// decimal exponent: fixed notation for exponents from -4 to below the
// precision, scientific with a signed exponent of at least two digits otherwise.
void appendGeneralLayout(bool negative, std::string_view digits, int exponent, int precision, std::string& out) {
    if (negative) out += '-';
    const auto k = static_cast<int>(digits.size());
    if (exponent < -4 || exponent >= precision) {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits.substr(1));
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
        return;
    }
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits);
        return;
    }
    if (k <= exponent + 1) {
        out.append(digits);
        out.append(static_cast<std::size_t>(exponent + 1 - k), '0');
        return;
    }
    out.append(digits.substr(0, static_cast<std::size_t>(exponent + 1)));
    out += '.';
    out.append(digits.substr(static_cast<std::size_t>(exponent + 1)));
}

// Internal precision of the shortest round-trip form; callers' precisions
// are clamped to 1..17 first.
constexpr int kShortestRoundTrip = 0;

// The shortest decimal digits that read back to d (no trailing zeros), with
// the sign and the decimal exponent of the first digit.
struct ShortestDigits {
    bool negative = false;
    char digits[24]{};
    std::size_t count = 0;
    int exponent = 0;
};

ShortestDigits shortestDigits(double d) {
    ShortestDigits shortest;
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    shortest.negative = text[0] == '-';
    const std::size_t e = text.find('e');
    for (std::size_t i = shortest.negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.') shortest.digits[shortest.count++] = text[i];
    }
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), shortest.exponent);
    return shortest;
}

// The shortest digits that read back to d, when there are at most `precision`
// of them, are exactly what rounding d to `precision` digits gives: up to 15
// digits the decimal grid is more than four units in the last place apart, so
// the shortest form (within half a unit of d) is the nearest grid point. That
// spares the much slower fixed-precision conversion for most numbers.
bool appendShortestIfExact(double d, int precision, std::string& out) {
    // Subnormals have fewer significant bits, so the argument needs normal numbers.
    if (precision > 15 || (d != 0 && std::fabs(d) < std::numeric_limits<double>::min())) return false;
    const ShortestDigits shortest = shortestDigits(d);
    if (shortest.count > static_cast<std::size_t>(precision)) return false;
    appendGeneralLayout(shortest.negative, std::string_view(shortest.digits, shortest.count), shortest.exponent,
                        precision, out);
    return true;
}

void writeNumber(double d, std::string& out, int precision) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    if (precision == kShortestRoundTrip) {
        // Laid out as the 15-digit form is: fixed for exponents -4 to 14.
        const ShortestDigits shortest = shortestDigits(d);
        appendGeneralLayout(shortest.negative, std::string_view(shortest.digits, shortest.count), shortest.exponent, 15,
                            out);
        return;
    }
    if (appendShortestIfExact(d, precision, out)) return;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, precision);
    out.append(buffer, result.ptr);
}

void writeValue(const Value& value, std::string& out, int precision) {
    switch (value.kind()) {
        case Kind::Null:
            out += "null";
            return;
        case Kind::Boolean:
            out += *value.boolean() ? "true" : "false";
            return;
        case Kind::Number:
            writeNumber(*value.number(), out, precision);
            return;
        case Kind::String:
            writeString(*value.string(), out);
            return;
        case Kind::Array: {
            out += '[';
            bool first = true;
            for (const Value& item : *value.array()) {
                if (!first) out += ',';
                first = false;
                writeValue(item, out, precision);
            }
            out += ']';
            return;
        }
        case Kind::Object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : *value.object()) {
                if (!first) out += ',';
                first = false;
                writeString(key, out);
                out += ':';
                writeValue(item, out, precision);
            }
            out += '}';
            return;
        }
    }
}

}  // namespace

void writeString(std::string_view bytes, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(bytes.data() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default: {
                const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                out.append(escape, 6);
            }
        }
    }
    out.append(bytes.data() + runStart, bytes.size() - runStart);
    out += '"';
}

void write(const Value& value, std::string& out, int precision) { writeValue(value, out, clampPrecision(precision)); }

std::string serialize(const Value& value, int precision) {
    std::string out;
    write(value, out, precision);
    return out;
}

std::string serialize(const Value& value) { return serialize(value, 15); }

std::string serializeShortest(const Value& value) {
    std::string out;
    writeValue(value, out, kShortestRoundTrip);
    return out;
}

}  // namespace morvi::ai::json
