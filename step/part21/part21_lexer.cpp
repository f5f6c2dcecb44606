#include "step/part21/part21_lexer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "step/part21/step_diagnostic.h"
#include "step/part21/utf8_sequence.h"

namespace morvi::step {
namespace {

bool isLexerSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) { return isAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
unsigned hexValue(unsigned char c) {
    if (isAsciiDigit(c)) return c - '0';
    if (c >= 'a') return c - 'a' + 10;
    return c - 'A' + 10;
}
char upperAscii(unsigned char c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c); }

bool failLexer(StepDiagnostic& diagnostic, StepDiagnosticCode code, const char* message, const Part21Position& begin,
               const Part21Position& end) {
    diagnostic = StepDiagnostic{code, 1, message, Part21Range{begin, end}, 0, std::nullopt};
    return false;
}

}  // namespace

bool appendUtf8(std::uint32_t codePoint, std::string& text) {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return false;
    if (codePoint < 0x80) {
        text.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    return true;
}

Part21Lexer::Part21Lexer(const char* data, std::size_t size, const Part21Limits& limits)
    : data_(data), size_(size), limits_(limits) {}

unsigned char Part21Lexer::peek(std::size_t ahead) const noexcept {
    const std::uint64_t at = position_.offset + ahead;
    return at < size_ ? static_cast<unsigned char>(data_[at]) : 0;
}

void Part21Lexer::advanceColumns(std::size_t count) noexcept {
    position_.offset += count;
    position_.column += count;
}

void Part21Lexer::advanceOverByte() noexcept {
    if (peek() == '\n') {
        ++position_.offset;
        ++position_.line;
        position_.column = 1;
        return;
    }
    advanceColumns(1);
}

bool Part21Lexer::checkTokenLimit(std::uint64_t tokenStart, StepDiagnostic& diagnostic) const {
    if (position_.offset - tokenStart <= limits_.maxTokenBytes) return true;
    return failLexer(diagnostic, StepDiagnosticCode::tokenLimitExceeded, "Part 21 token exceeds configured byte limit",
                     Part21Position{tokenStart, position_.line, position_.column}, position_);
}

bool Part21Lexer::next(Part21Token& token, StepDiagnostic& diagnostic) {
    if (size_ > limits_.maxInputBytes)
        return failLexer(diagnostic, StepDiagnosticCode::inputLimitExceeded,
                         "Part 21 input exceeds configured byte limit", position_, position_);
    while (!atEnd()) {
        const unsigned char c = peek();
        if (isLexerSpace(c)) {
            advanceOverByte();
        } else if (c == '/' && peek(1) == '*') {
            if (!skipComment(diagnostic)) return false;
        } else {
            break;
        }
    }
    token.text.clear();
    token.integer = 0;
    token.real = 0.0;
    token.instanceId = 0;
    token.range.begin = position_;
    if (atEnd()) {
        token.kind = Part21TokenKind::endOfInput;
        token.range.end = position_;
        return true;
    }
    const unsigned char c = peek();
    bool produced = true;
    if (isAsciiLetter(c) || c == '_') {
        readKeyword(token);
        produced = checkTokenLimit(token.range.begin.offset, diagnostic);
    } else if (c == '#') {
        produced = readInstanceId(token, diagnostic);
    } else if (c == '+' || c == '-' || isAsciiDigit(c)) {
        produced = readNumber(token, diagnostic);
    } else if (c == '\'') {
        produced = readString(token, diagnostic);
    } else if (c == '.') {
        produced = readEnumeration(token, diagnostic);
    } else if (c == '"') {
        produced = readBinary(token, diagnostic);
    } else {
        Part21TokenKind kind;
        switch (c) {
            case '$':
                kind = Part21TokenKind::dollar;
                break;
            case '*':
                kind = Part21TokenKind::asterisk;
                break;
            case '=':
                kind = Part21TokenKind::equals;
                break;
            case ';':
                kind = Part21TokenKind::semicolon;
                break;
            case ',':
                kind = Part21TokenKind::comma;
                break;
            case '(':
                kind = Part21TokenKind::leftParenthesis;
                break;
            case ')':
                kind = Part21TokenKind::rightParenthesis;
                break;
            default: {
                // White space, line feeds included, was skipped above.
                const Part21Position begin = position_;
                advanceColumns(1);
                return failLexer(diagnostic, StepDiagnosticCode::unexpectedCharacter,
                                 "Unexpected character in Part 21 input", begin, position_);
            }
        }
        token.kind = kind;
        advanceColumns(1);
    }
    token.range.end = position_;
    return produced;
}

bool Part21Lexer::skipComment(StepDiagnostic& diagnostic) {
    const Part21Position start = position_;
    advanceColumns(2);
    while (true) {
        if (atEnd())
            return failLexer(diagnostic, StepDiagnosticCode::unterminatedComment, "Unterminated Part 21 comment", start,
                             position_);
        const unsigned char c = peek();
        if (c == '*' && peek(1) == '/') {
            advanceColumns(2);
            return true;
        }
        advanceOverByte();
        if (!checkTokenLimit(start.offset, diagnostic)) return false;
    }
}

void Part21Lexer::readKeyword(Part21Token& token) {
    std::size_t length = 0;
    while (true) {
        const unsigned char c = peek(length);
        if (!(isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '-') || position_.offset + length >= size_) break;
        ++length;
    }
    token.text.resize(length);
    const char* source = data_ + position_.offset;
    for (std::size_t i = 0; i < length; ++i) token.text[i] = upperAscii(static_cast<unsigned char>(source[i]));
    token.kind = Part21TokenKind::keyword;
    advanceColumns(length);
}

bool Part21Lexer::readInstanceId(Part21Token& token, StepDiagnostic& diagnostic) {
    const Part21Position start = position_;
    advanceColumns(1);
    const Part21Position afterMarker = position_;
    std::uint64_t value = 0;
    bool overflow = false;
    while (!atEnd() && isAsciiDigit(peek())) {
        const std::uint64_t digit = peek() - '0';
        if (value > (UINT64_MAX - digit) / 10) overflow = true;
        value = value * 10 + digit;
        advanceColumns(1);
    }
    if (position_.offset == afterMarker.offset)
        return failLexer(diagnostic, StepDiagnosticCode::malformedToken, "Instance marker must be followed by digits",
                         start, afterMarker);
    if (!checkTokenLimit(start.offset, diagnostic)) return false;
    if (overflow || value == 0)
        return failLexer(diagnostic, StepDiagnosticCode::malformedToken,
                         "STEP instance ID must be a positive 64-bit integer", start, position_);
    token.kind = Part21TokenKind::instanceId;
    token.instanceId = value;
    return true;
}

bool Part21Lexer::readNumber(Part21Token& token, StepDiagnostic& diagnostic) {
    const Part21Position start = position_;
    const auto fail = [&](StepDiagnosticCode code, const char* message) {
        return failLexer(diagnostic, code, message, start, position_);
    };
    if (peek() == '+' || peek() == '-') advanceColumns(1);
    const std::uint64_t integerStart = position_.offset;
    while (!atEnd() && isAsciiDigit(peek())) advanceColumns(1);
    if (position_.offset == integerStart)
        return fail(StepDiagnosticCode::invalidNumber, "Number requires an integer part");
    bool isReal = false;
    if (!atEnd() && peek() == '.') {
        isReal = true;
        advanceColumns(1);
        while (!atEnd() && isAsciiDigit(peek())) advanceColumns(1);
    }
    const std::uint64_t mantissaEnd = position_.offset;
    if (!atEnd() && (peek() == 'E' || peek() == 'e')) {
        isReal = true;
        advanceColumns(1);
        if (!atEnd() && (peek() == '+' || peek() == '-')) advanceColumns(1);
        const std::uint64_t exponentStart = position_.offset;
        while (!atEnd() && isAsciiDigit(peek())) advanceColumns(1);
        if (position_.offset == exponentStart)
            return fail(StepDiagnosticCode::invalidNumber, "Real exponent requires digits");
    }
    if (!atEnd() && (isAsciiLetter(peek()) || peek() == '_' || peek() == '.'))
        return fail(StepDiagnosticCode::invalidNumber, "Malformed Part 21 number");
    if (!checkTokenLimit(start.offset, diagnostic)) return false;

    const char* first = data_ + start.offset;
    const char* last = data_ + position_.offset;
    if (*first == '+') ++first;
    if (!isReal) {
        const bool negative = *first == '-';
        std::uint64_t magnitude = 0;
        bool overflow = false;
        for (const char* p = negative ? first + 1 : first; p != last; ++p) {
            const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
            if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
            magnitude = magnitude * 10 + digit;
        }
        const std::uint64_t largest = negative ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 63) - 1;
        if (overflow || magnitude > largest)
            return fail(StepDiagnosticCode::invalidNumber, "Integer is outside the signed 64-bit range");
        if (magnitude > limits_.maxIntegerMagnitude)
            return fail(StepDiagnosticCode::numericLimitExceeded,
                        "Part 21 integer exceeds configured absolute magnitude limit");
        token.kind = Part21TokenKind::integer;
        token.integer = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
        return true;
    }
    double value = 0.0;
    const std::from_chars_result converted = std::from_chars(first, last, value, std::chars_format::general);
    // A nonzero mantissa that comes out as zero has underflowed.
    const auto underflowed = [&]() {
        return value == 0.0 && std::any_of(first, data_ + mantissaEnd, [](char c) { return c >= '1' && c <= '9'; });
    };
    if (converted.ec != std::errc() || converted.ptr != last || underflowed())
        return fail(StepDiagnosticCode::invalidNumber, "Real is outside the supported finite range");
    if (!std::isfinite(value))
        return fail(StepDiagnosticCode::nonFiniteNumber, "Non-finite Part 21 real is not supported");
    const double limit = limits_.maxRealMagnitude;
    if (!std::isfinite(limit) || !(limit > 0.0) || limit < std::fabs(value))
        return fail(StepDiagnosticCode::numericLimitExceeded,
                    "Part 21 real exceeds configured absolute magnitude limit");
    token.kind = Part21TokenKind::real;
    token.real = value;
    return true;
}

bool Part21Lexer::readString(Part21Token& token, StepDiagnostic& diagnostic) {
    const Part21Position start = position_;
    std::string& text = token.text;
    const auto fail = [&](StepDiagnosticCode code, const char* message) {
        return failLexer(diagnostic, code, message, start, position_);
    };
    const auto withinStringLimit = [&]() {
        return text.size() <= limits_.maxStringBytes ||
               fail(StepDiagnosticCode::stringLimitExceeded, "Decoded Part 21 string exceeds configured byte limit");
    };
    advanceColumns(1);
    while (true) {
        if (!checkTokenLimit(start.offset, diagnostic)) return false;
        if (atEnd()) return fail(StepDiagnosticCode::unterminatedString, "Unterminated Part 21 string");
        const unsigned char c = peek();
        if (c == '\'') {
            if (peek(1) == '\'' && position_.offset + 1 < size_) {
                advanceColumns(2);
                text.push_back('\'');
                if (!withinStringLimit()) return false;
                continue;
            }
            advanceColumns(1);
            if (!withinStringLimit()) return false;
            token.kind = Part21TokenKind::string;
            return true;
        }
        if (c == '\\') {
            const unsigned char second = peek(1);
            const unsigned char third = peek(2);
            if (second == '\\') {
                advanceColumns(2);
                text.push_back('\\');
                continue;
            }
            if (second == 'X' && third == '\\') {
                advanceColumns(3);
                if (!isHexDigit(peek()) || !isHexDigit(peek(1)) || position_.offset + 2 > size_)
                    return fail(StepDiagnosticCode::invalidEncoding, "Invalid \\X\\ string escape");
                appendUtf8(hexValue(peek()) * 16 + hexValue(peek(1)), text);
                advanceColumns(2);
                continue;
            }
            if (second == 'X' && (third == '2' || third == '4') && peek(3) == '\\') {
                const std::size_t digits = third == '2' ? 4 : 8;
                advanceColumns(4);
                bool empty = true;
                while (true) {
                    if (peek() == '\\' && peek(1) == 'X' && peek(2) == '0' && peek(3) == '\\' &&
                        position_.offset + 4 <= size_) {
                        if (empty)
                            return fail(StepDiagnosticCode::invalidEncoding, "Unicode string escape cannot be empty");
                        advanceColumns(4);
                        break;
                    }
                    std::uint32_t codePoint = 0;
                    for (std::size_t i = 0; i < digits; ++i) {
                        if (atEnd())
                            return fail(StepDiagnosticCode::invalidEncoding, "Unterminated Unicode string escape");
                        if (!isHexDigit(peek()))
                            return fail(StepDiagnosticCode::invalidEncoding, "Unicode escape contains a non-hex digit");
                        codePoint = codePoint * 16 + hexValue(peek());
                        advanceColumns(1);
                    }
                    if (!appendUtf8(codePoint, text))
                        return fail(StepDiagnosticCode::invalidEncoding,
                                    "Unicode escape contains an invalid code point");
                    empty = false;
                }
                continue;
            }
            return fail(StepDiagnosticCode::invalidEncoding, "Unsupported or malformed Part 21 string escape");
        }
        if (c < 0x20 && c != '\t')
            return fail(StepDiagnosticCode::invalidEncoding, "Control character is invalid in a Part 21 string");
        if (c >= 0x80) {
            std::uint32_t codePoint = 0;
            const std::size_t length = decodeUtf8Sequence(
                reinterpret_cast<const unsigned char*>(data_ + position_.offset), size_ - position_.offset, codePoint);
            if (length == 0) return fail(StepDiagnosticCode::invalidEncoding, "Invalid UTF-8 in Part 21 string");
            text.append(data_ + position_.offset, length);
            advanceColumns(length);
        } else {
            // Plain bytes up to the next one that needs a decision go in one step.
            std::size_t run = 1;
            while (true) {
                const unsigned char b = peek(run);
                if (position_.offset + run >= size_ || b == '\'' || b == '\\' || b < 0x20 || b >= 0x80) break;
                if (position_.offset + run - start.offset >= limits_.maxTokenBytes) break;
                if (text.size() + run > limits_.maxStringBytes) break;
                ++run;
            }
            text.append(data_ + position_.offset, run);
            advanceColumns(run);
        }
        if (!withinStringLimit()) return false;
    }
}

bool Part21Lexer::readEnumeration(Part21Token& token, StepDiagnostic& diagnostic) {
    const Part21Position start = position_;
    advanceColumns(1);
    if (atEnd() || !(isAsciiLetter(peek()) || peek() == '_'))
        return failLexer(diagnostic, StepDiagnosticCode::malformedToken, "Enumeration requires a name", start,
                         position_);
    const std::uint64_t nameStart = position_.offset;
    while (!atEnd() && (isAsciiLetter(peek()) || isAsciiDigit(peek()) || peek() == '_')) advanceColumns(1);
    const std::uint64_t nameEnd = position_.offset;
    if (atEnd() || peek() != '.')
        return failLexer(diagnostic, StepDiagnosticCode::malformedToken, "Enumeration is missing its closing period",
                         start, position_);
    advanceColumns(1);
    if (!checkTokenLimit(start.offset, diagnostic)) return false;
    token.text.resize(nameEnd - nameStart);
    for (std::uint64_t i = nameStart; i < nameEnd; ++i)
        token.text[i - nameStart] = upperAscii(static_cast<unsigned char>(data_[i]));
    token.kind = Part21TokenKind::enumeration;
    return true;
}

bool Part21Lexer::readBinary(Part21Token& token, StepDiagnostic& diagnostic) {
    const Part21Position start = position_;
    advanceColumns(1);
    while (!atEnd() && isHexDigit(peek())) {
        token.text.push_back(upperAscii(peek()));
        advanceColumns(1);
        if (!checkTokenLimit(start.offset, diagnostic)) return false;
    }
    if (atEnd())
        return failLexer(diagnostic, StepDiagnosticCode::unterminatedString, "Unterminated Part 21 binary value", start,
                         position_);
    if (peek() != '"')
        return failLexer(diagnostic, StepDiagnosticCode::malformedToken, "Binary value contains a non-hex digit", start,
                         position_);
    advanceColumns(1);
    if (token.text.empty() || token.text[0] < '0' || token.text[0] > '3')
        return failLexer(diagnostic, StepDiagnosticCode::malformedToken,
                         "Binary value must begin with unused-bit count 0 through 3", start, position_);
    token.kind = Part21TokenKind::binary;
    return true;
}

}  // namespace morvi::step
