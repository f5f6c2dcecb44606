#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "step/part21/part21_limits.h"
#include "step/part21/part21_position.h"

namespace morvi::step {

struct StepDiagnostic;

enum class Part21TokenKind : std::uint32_t {
    endOfInput = 0,
    keyword = 1,
    instanceId = 2,
    integer = 3,
    real = 4,
    string = 5,
    enumeration = 6,
    binary = 7,
    dollar = 8,
    asterisk = 9,
    equals = 10,
    semicolon = 11,
    comma = 12,
    leftParenthesis = 13,
    rightParenthesis = 14,
};

struct Part21Token {
    Part21TokenKind kind = Part21TokenKind::endOfInput;
    // Keywords and enumerations upper case, strings decoded to UTF-8,
    // binaries as upper-case digits; empty for the other kinds.
    std::string text;
    std::int64_t integer = 0;
    double real = 0.0;
    std::uint64_t instanceId = 0;
    Part21Range range;
};

// Cuts exchange-structure text into tokens under the byte and magnitude
// limits. The input is borrowed: the caller keeps it alive.
class Part21Lexer {
public:
    Part21Lexer(const char* data, std::size_t size, const Part21Limits& limits);

    // True with the next token; false with the one diagnostic filled (its
    // section and instance left for the parser), after which the caller stops.
    bool next(Part21Token& token, StepDiagnostic& diagnostic);

    [[nodiscard]] const Part21Position& position() const noexcept { return position_; }

private:
    bool skipComment(StepDiagnostic& diagnostic);
    bool checkTokenLimit(std::uint64_t tokenStart, StepDiagnostic& diagnostic) const;
    void readKeyword(Part21Token& token);
    bool readInstanceId(Part21Token& token, StepDiagnostic& diagnostic);
    bool readNumber(Part21Token& token, StepDiagnostic& diagnostic);
    bool readString(Part21Token& token, StepDiagnostic& diagnostic);
    bool readEnumeration(Part21Token& token, StepDiagnostic& diagnostic);
    bool readBinary(Part21Token& token, StepDiagnostic& diagnostic);

    // Moves over bytes known to hold no line feed.
    void advanceColumns(std::size_t count) noexcept;
    // Moves over one byte, a line feed starting the next line.
    void advanceOverByte() noexcept;
    [[nodiscard]] bool atEnd() const noexcept { return position_.offset >= size_; }
    [[nodiscard]] unsigned char peek(std::size_t ahead = 0) const noexcept;

    const char* data_;
    std::size_t size_;
    Part21Limits limits_;
    Part21Position position_;
};

// Appends the UTF-8 form of a code point; false (nothing appended) for
// surrogates and values above 0x10FFFF.
bool appendUtf8(std::uint32_t codePoint, std::string& text);

}  // namespace morvi::step
