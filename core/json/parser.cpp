#include "core/json/parser.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace morvi::ai::json {
namespace {

class Reader {
public:
    explicit Reader(Parser& state) : s_(state) {}

    bool parseValue(Value& out);
    void skipWhitespace() {
        const std::string_view t = s_.text;
        std::size_t p = s_.position;
        while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '\n' || t[p] == '\r')) ++p;
        s_.position = p;
    }
    bool fail(const char* message) {
        if (s_.error.empty()) {
            s_.error = message;
            s_.error += " at byte ";
            s_.error += std::to_string(s_.position);
        }
        return false;
    }
    bool atEnd() const { return s_.position >= s_.text.size(); }
    unsigned char peek() const { return static_cast<unsigned char>(s_.text[s_.position]); }

private:
    bool parseLiteral(std::string_view word, Value&& literal, Value& out);
    bool parseNumber(Value& out);
    bool parseString(std::string& out);
    bool parseUnicodeEscape(std::string& out);
    bool readHex4(std::uint32_t& unit);
    bool parseArray(Value& out);
    bool parseObject(Value& out);
    bool enterNested();

    Parser& s_;
};

bool Reader::parseValue(Value& out) {
    if (atEnd()) return fail("expected a JSON value");
    switch (peek()) {
        case '"': {
            out = Value(std::string());
            return parseString(*out.string());
        }
        case '[':
            return parseArray(out);
        case '{':
            return parseObject(out);
        case 'n':
            return parseLiteral("null", Value(), out);
        case 't':
            return parseLiteral("true", Value(true), out);
        case 'f':
            return parseLiteral("false", Value(false), out);
        default:
            return parseNumber(out);
    }
}

bool Reader::parseLiteral(std::string_view word, Value&& literal, Value& out) {
    if (s_.text.substr(s_.position, word.size()) != word) return fail("invalid JSON literal");
    s_.position += word.size();
    out = std::move(literal);
    return true;
}

// Out-of-range from from_chars covers both overflow and underflow; underflow
// is valid JSON, so the classic-locale strtod settles which one it was.
double convertOutOfRange(std::string_view digits) {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(digits);
    return strtod_l(copy.c_str(), nullptr, classic);
}

// Numbers with at most 15 significant digits and a decimal scale within
// 10^22: both the digits and the power of ten are exact doubles, so one
// multiplication or division gives the correctly rounded value, the same as
// the full conversion. The text has already passed the grammar.
bool fastDecimal(std::string_view text, double& value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) ++i;
    std::uint64_t digits = 0;
    int count = 0;
    int scale = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
        if (digits != 0) ++count;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
            if (digits != 0) ++count;
            --scale;
        }
    }
    if (i != text.size() || count > 15 || scale < -22) return false;
    const double magnitude = scale == 0 ? static_cast<double>(digits) : static_cast<double>(digits) / kPowers[-scale];
    value = negative ? -magnitude : magnitude;
    return true;
}

bool Reader::parseNumber(Value& out) {
    const std::string_view t = s_.text;
    const std::size_t start = s_.position;
    std::size_t p = start;
    auto isDigit = [&](std::size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
    if (p < t.size() && t[p] == '-') ++p;
    if (!isDigit(p)) {
        s_.position = p;
        return fail("invalid number");
    }
    if (t[p] == '0') {
        ++p;
    } else {
        while (isDigit(p)) ++p;
    }
    if (p < t.size() && t[p] == '.') {
        ++p;
        if (!isDigit(p)) {
            s_.position = p;
            return fail("invalid number fraction");
        }
        while (isDigit(p)) ++p;
    }
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
        if (!isDigit(p)) {
            s_.position = p;
            return fail("invalid number exponent");
        }
        while (isDigit(p)) ++p;
    }
    s_.position = p;
    double value = 0;
    if (fastDecimal(t.substr(start, p - start), value)) {
        out = Value(value);
        return true;
    }
    // from_chars refuses a leading '+', never sees one here, and ignores locale.
    const char* first = t.data() + start;
    const char* last = t.data() + p;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        value = convertOutOfRange(t.substr(start, p - start));
    } else if (result.ec != std::errc() || result.ptr != last) {
        return fail("invalid number");
    }
    if (!std::isfinite(value)) return fail("invalid number");
    out = Value(value);
    return true;
}

bool Reader::readHex4(std::uint32_t& unit) {
    const std::string_view t = s_.text;
    if (t.size() - s_.position < 4) {
        return fail("unfinished unicode escape");
    }
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = t[s_.position++];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return fail("invalid unicode escape");
        }
        unit = (unit << 4) | digit;
    }
    return true;
}

void appendUtf8(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Position is just after the 'u'.
bool Reader::parseUnicodeEscape(std::string& out) {
    std::uint32_t unit = 0;
    if (!readHex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("unexpected low surrogate");
    if (unit < 0xD800 || unit > 0xDBFF) {
        appendUtf8(unit, out);
        return true;
    }
    const std::string_view t = s_.text;
    if (t.size() - s_.position < 2 || t[s_.position] != '\\' || t[s_.position + 1] != 'u') {
        return fail("high surrogate without low surrogate");
    }
    s_.position += 2;
    std::uint32_t low = 0;
    if (!readHex4(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return fail("invalid low surrogate");
    appendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
    return true;
}

bool Reader::parseString(std::string& out) {
    const std::string_view t = s_.text;
    std::size_t p = s_.position + 1;  // past the opening quotation mark
    for (;;) {
        const std::size_t runStart = p;
        while (p < t.size()) {
            const auto c = static_cast<unsigned char>(t[p]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++p;
        }
        out.append(t.data() + runStart, p - runStart);
        if (p >= t.size()) {
            s_.position = p;
            return fail("unfinished string");
        }
        const auto c = static_cast<unsigned char>(t[p]);
        if (c == '"') {
            s_.position = p + 1;
            return true;
        }
        if (c < 0x20) {
            s_.position = p + 1;
            return fail("control character in string");
        }
        // A backslash.
        if (p + 1 >= t.size()) {
            s_.position = t.size();
            return fail("unfinished string escape");
        }
        const char e = t[p + 1];
        p += 2;
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                s_.position = p;
                if (!parseUnicodeEscape(out)) return false;
                p = s_.position;
                break;
            default:
                s_.position = p;
                return fail("invalid string escape");
        }
    }
}

bool Reader::enterNested() {
    if (s_.depth >= kMaxNestingDepth) return fail("nesting too deep");
    ++s_.depth;
    return true;
}

// Arrays and objects are built in place inside `out`: every element is
// parsed straight into its final slot, with no temporary values to move.
bool Reader::parseArray(Value& out) {
    if (!enterNested()) return false;
    ++s_.position;
    out = Value(Array());
    Array& items = *out.array();
    skipWhitespace();
    if (!atEnd() && peek() == ']') {
        ++s_.position;
        --s_.depth;
        return true;
    }
    for (;;) {
        skipWhitespace();
        if (!parseValue(items.emplace_back())) return false;
        skipWhitespace();
        if (!atEnd() && peek() == ']') {
            ++s_.position;
            break;
        }
        if (atEnd() || peek() != ',') return fail("expected ',' or ']' in array");
        ++s_.position;
    }
    --s_.depth;
    return true;
}

bool Reader::parseObject(Value& out) {
    if (!enterNested()) return false;
    ++s_.position;
    out = Value(Object());
    Object& members = *out.object();
    skipWhitespace();
    if (!atEnd() && peek() == '}') {
        ++s_.position;
        --s_.depth;
        return true;
    }
    std::string key;
    for (;;) {
        skipWhitespace();
        if (atEnd() || peek() != '"') return fail("expected a string");
        key.clear();
        if (!parseString(key)) return false;
        skipWhitespace();
        if (atEnd() || peek() != ':') return fail("expected ':' in object");
        ++s_.position;
        skipWhitespace();
        // A later member with the same name replaces the earlier one.
        Value& slot = members[key];
        slot = Value();
        if (!parseValue(slot)) return false;
        skipWhitespace();
        if (!atEnd() && peek() == '}') {
            ++s_.position;
            break;
        }
        if (atEnd() || peek() != ',') return fail("expected ',' or '}' in object");
        ++s_.position;
    }
    --s_.depth;
    return true;
}

}  // namespace

ParseResult parse(std::string_view text) {
    Parser state;
    state.text = text;
    Reader reader(state);
    ParseResult result;
    Value value;
    reader.skipWhitespace();
    bool ok = reader.parseValue(value);
    if (ok) {
        reader.skipWhitespace();
        if (!reader.atEnd()) ok = reader.fail("unexpected trailing data");
    }
    if (!ok) {
        result.error = std::move(state.error);
        return result;
    }
    result.value = std::move(value);
    return result;
}

}  // namespace morvi::ai::json
