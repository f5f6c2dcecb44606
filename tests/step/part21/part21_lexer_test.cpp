// The lexer's tokens, escapes, numbers, positions and refusals, each case
// read as the first token of a short text.

#include "step/part21/part21_lexer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "step/part21/step_diagnostic.h"

namespace morvi::step {
namespace {

using namespace std::string_literals;

struct LexOutcome {
    bool produced = false;
    Part21Token token;
    StepDiagnostic diagnostic;
};

LexOutcome lexFirst(const std::string& text, const Part21Limits& limits = part21ExchangeLimits) {
    Part21Lexer lexer(text.data(), text.size(), limits);
    LexOutcome outcome;
    outcome.produced = lexer.next(outcome.token, outcome.diagnostic);
    return outcome;
}

std::vector<Part21Token> lexAll(const std::string& text) {
    Part21Lexer lexer(text.data(), text.size(), part21ExchangeLimits);
    std::vector<Part21Token> tokens;
    StepDiagnostic diagnostic;
    while (true) {
        Part21Token token;
        if (!lexer.next(token, diagnostic)) {
            ADD_FAILURE() << diagnostic.message;
            return tokens;
        }
        tokens.push_back(token);
        if (token.kind == Part21TokenKind::endOfInput) return tokens;
    }
}

TEST(Part21LexerTest, ReadsEveryTokenForm) {
    struct Case {
        std::string text;
        Part21TokenKind kind;
        std::string tokenText;
    };
    const Case cases[] = {
        {"iso-10303-21", Part21TokenKind::keyword, "ISO-10303-21"},
        {"_file_name2(", Part21TokenKind::keyword, "_FILE_NAME2"},
        {".t.", Part21TokenKind::enumeration, "T"},
        {".UNSPECIFIED.", Part21TokenKind::enumeration, "UNSPECIFIED"},
        {"._x1.", Part21TokenKind::enumeration, "_X1"},
        {"\"0FF\"", Part21TokenKind::binary, "0FF"},
        {"\"3abc\"", Part21TokenKind::binary, "3ABC"},
        {"'it''s'", Part21TokenKind::string, "it's"},
        {"'a\\\\b'", Part21TokenKind::string, "a\\b"},
        {"'\\X\\E9'", Part21TokenKind::string, "\xC3\xA9"},
        {"'\\X2\\00E9\\X0\\'", Part21TokenKind::string, "\xC3\xA9"},
        {"'\\X2\\00E900E8\\X0\\'", Part21TokenKind::string, "\xC3\xA9\xC3\xA8"},
        {"'\\X4\\0001F600\\X0\\'", Part21TokenKind::string, "\xF0\x9F\x98\x80"},
        {"'\\X\\00'", Part21TokenKind::string, "\0"s},
        {"'a\tb'", Part21TokenKind::string, "a\tb"},
        {"'\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80'", Part21TokenKind::string, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"''", Part21TokenKind::string, ""},
        {"$", Part21TokenKind::dollar, ""},
        {"*", Part21TokenKind::asterisk, ""},
        {"=", Part21TokenKind::equals, ""},
        {";", Part21TokenKind::semicolon, ""},
        {",", Part21TokenKind::comma, ""},
        {"(", Part21TokenKind::leftParenthesis, ""},
        {")", Part21TokenKind::rightParenthesis, ""},
        {"  /* a */ \r\n\t", Part21TokenKind::endOfInput, ""},
        {"", Part21TokenKind::endOfInput, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LexOutcome outcome = lexFirst(c.text);
        ASSERT_TRUE(outcome.produced) << outcome.diagnostic.message;
        EXPECT_EQ(outcome.token.kind, c.kind);
        EXPECT_EQ(outcome.token.text, c.tokenText);
    }
}

TEST(Part21LexerTest, ConvertsNumbersAndIdentifiers) {
    struct Case {
        std::string text;
        Part21TokenKind kind;
        double real;
        std::int64_t integer;
        std::uint64_t id;
    };
    const Case cases[] = {
        {"1E5", Part21TokenKind::real, 1e5, 0, 0},
        {"1.E5", Part21TokenKind::real, 1e5, 0, 0},
        {"1.", Part21TokenKind::real, 1.0, 0, 0},
        {"+2.5e-3", Part21TokenKind::real, 2.5e-3, 0, 0},
        {"-0.1", Part21TokenKind::real, -0.1, 0, 0},
        {"1E-310", Part21TokenKind::real, 1e-310, 0, 0},
        {"0.0E-999", Part21TokenKind::real, 0.0, 0, 0},
        {"1E100", Part21TokenKind::real, 1e100, 0, 0},
        {"12", Part21TokenKind::integer, 0, 12, 0},
        {"-0", Part21TokenKind::integer, 0, 0, 0},
        {"+7", Part21TokenKind::integer, 0, 7, 0},
        {"9223372036854775807", Part21TokenKind::integer, 0, std::numeric_limits<std::int64_t>::max(), 0},
        {"#0007", Part21TokenKind::instanceId, 0, 0, 7},
        {"#18446744073709551615", Part21TokenKind::instanceId, 0, 0, std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LexOutcome outcome = lexFirst(c.text);
        ASSERT_TRUE(outcome.produced) << outcome.diagnostic.message;
        EXPECT_EQ(outcome.token.kind, c.kind);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(outcome.token.real), std::bit_cast<std::uint64_t>(c.real));
        EXPECT_EQ(outcome.token.integer, c.integer);
        EXPECT_EQ(outcome.token.instanceId, c.id);
    }
}

TEST(Part21LexerTest, RefusesMalformedInputWithCodeMessageAndRange) {
    struct Case {
        std::string text;
        StepDiagnosticCode code;
        std::string message;
        std::uint64_t begin;
        std::uint64_t end;
    };
    using C = StepDiagnosticCode;
    const Case cases[] = {
        {"\xEF\xBB\xBFISO", C::unexpectedCharacter, "Unexpected character in Part 21 input", 0, 1},
        {"  !x", C::unexpectedCharacter, "Unexpected character in Part 21 input", 2, 3},
        {"/x", C::unexpectedCharacter, "Unexpected character in Part 21 input", 0, 1},
        {"/* open", C::unterminatedComment, "Unterminated Part 21 comment", 0, 7},
        {"#", C::malformedToken, "Instance marker must be followed by digits", 0, 1},
        {"#0", C::malformedToken, "STEP instance ID must be a positive 64-bit integer", 0, 2},
        {"#18446744073709551616", C::malformedToken, "STEP instance ID must be a positive 64-bit integer", 0, 21},
        {"+", C::invalidNumber, "Number requires an integer part", 0, 1},
        {"1E+", C::invalidNumber, "Real exponent requires digits", 0, 3},
        {"1.5.2", C::invalidNumber, "Malformed Part 21 number", 0, 3},
        {"12ABC", C::invalidNumber, "Malformed Part 21 number", 0, 2},
        {"1E309", C::invalidNumber, "Real is outside the supported finite range", 0, 5},
        {"1E-400", C::invalidNumber, "Real is outside the supported finite range", 0, 6},
        {"1E101", C::numericLimitExceeded, "Part 21 real exceeds configured absolute magnitude limit", 0, 5},
        {"9223372036854775808", C::invalidNumber, "Integer is outside the signed 64-bit range", 0, 19},
        {"-9223372036854775808", C::numericLimitExceeded, "Part 21 integer exceeds configured absolute magnitude limit",
         0, 20},
        {".5", C::malformedToken, "Enumeration requires a name", 0, 1},
        {".ABC", C::malformedToken, "Enumeration is missing its closing period", 0, 4},
        {"\"\"", C::malformedToken, "Binary value must begin with unused-bit count 0 through 3", 0, 2},
        {"\"4F\"", C::malformedToken, "Binary value must begin with unused-bit count 0 through 3", 0, 4},
        {"\"0G\"", C::malformedToken, "Binary value contains a non-hex digit", 0, 2},
        {"\"0F", C::unterminatedString, "Unterminated Part 21 binary value", 0, 3},
        {"'abc", C::unterminatedString, "Unterminated Part 21 string", 0, 4},
        {"'a\nb'", C::invalidEncoding, "Control character is invalid in a Part 21 string", 0, 2},
        {"'\xC0\x80'", C::invalidEncoding, "Invalid UTF-8 in Part 21 string", 0, 1},
        {"'\xE0\x80\x80'", C::invalidEncoding, "Invalid UTF-8 in Part 21 string", 0, 1},
        {"'\xED\xA0\x80'", C::invalidEncoding, "Invalid UTF-8 in Part 21 string", 0, 1},
        {"'\xF4\x90\x80\x80'", C::invalidEncoding, "Invalid UTF-8 in Part 21 string", 0, 1},
        {"'\xC3'", C::invalidEncoding, "Invalid UTF-8 in Part 21 string", 0, 1},
        {"'\\S\\a'", C::invalidEncoding, "Unsupported or malformed Part 21 string escape", 0, 1},
        {"'\\P\\'", C::invalidEncoding, "Unsupported or malformed Part 21 string escape", 0, 1},
        {"'\\X\\G0'", C::invalidEncoding, "Invalid \\X\\ string escape", 0, 4},
        {"'\\X2\\D800\\X0\\'", C::invalidEncoding, "Unicode escape contains an invalid code point", 0, 9},
        {"'\\X4\\00110000\\X0\\'", C::invalidEncoding, "Unicode escape contains an invalid code point", 0, 13},
        {"'\\X2\\\\X0\\'", C::invalidEncoding, "Unicode string escape cannot be empty", 0, 5},
        {"'\\X2\\00E", C::invalidEncoding, "Unterminated Unicode string escape", 0, 8},
        {"'\\X2\\00G9\\X0\\'", C::invalidEncoding, "Unicode escape contains a non-hex digit", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LexOutcome outcome = lexFirst(c.text);
        ASSERT_FALSE(outcome.produced);
        EXPECT_EQ(outcome.diagnostic.code, c.code);
        EXPECT_EQ(outcome.diagnostic.message, c.message);
        EXPECT_EQ(outcome.diagnostic.severity, 1u);
        EXPECT_EQ(outcome.diagnostic.range.begin.offset, c.begin);
        EXPECT_EQ(outcome.diagnostic.range.end.offset, c.end);
    }
}

TEST(Part21LexerTest, KeepsLinesAndByteColumns) {
    // A CR LF pair starts a new line; a two-byte character advances two columns.
    const std::vector<Part21Token> tokens = lexAll("A\r\n  'x\xC3\xA9y' B\n/* c\n */C");
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[1].range.begin, (Part21Position{5, 2, 3}));
    EXPECT_EQ(tokens[1].range.end, (Part21Position{11, 2, 9}));
    EXPECT_EQ(tokens[2].range.begin, (Part21Position{12, 2, 10}));
    EXPECT_EQ(tokens[3].range.begin, (Part21Position{22, 4, 4}));
    EXPECT_EQ(tokens[4].range.begin, (Part21Position{23, 4, 5}));
    EXPECT_EQ(tokens[4].range.end, tokens[4].range.begin);
}

// Each byte limit holds at N and refuses at N + 1, with the length that
// counts for that token form.
TEST(Part21LexerTest, EnforcesTheByteLimitsAtTheirEdges) {
    constexpr std::uint64_t limit = 16;
    Part21Limits limits = part21ExchangeLimits;
    limits.maxTokenBytes = limit;
    limits.maxStringBytes = limit;
    const auto repeat = [](char c, std::uint64_t n) { return std::string(static_cast<std::size_t>(n), c); };
    struct Case {
        std::string accepted;
        std::string refused;
        StepDiagnosticCode code;
    };
    using C = StepDiagnosticCode;
    const Case cases[] = {
        {repeat('K', limit), repeat('K', limit + 1), C::tokenLimitExceeded},
        {"#" + repeat('1', limit - 1), "#" + repeat('1', limit), C::tokenLimitExceeded},
        {repeat('1', limit), repeat('1', limit + 1), C::tokenLimitExceeded},
        {"." + repeat('E', limit - 2) + ".", "." + repeat('E', limit - 1) + ".", C::tokenLimitExceeded},
        // A string, or a binary, may be one byte longer; a comment two.
        {"'" + repeat('s', limit - 1) + "'", "'" + repeat('s', limit) + "'", C::tokenLimitExceeded},
        {"\"" + repeat('1', limit - 1) + "\"", "\"" + repeat('1', limit) + "\"", C::tokenLimitExceeded},
        {"/*" + repeat('c', limit - 2) + "*/", "/*" + repeat('c', limit - 1) + "*/", C::tokenLimitExceeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accepted);
        const LexOutcome accepted = lexFirst(c.accepted, limits);
        EXPECT_TRUE(accepted.produced) << accepted.diagnostic.message;
        const LexOutcome refused = lexFirst(c.refused, limits);
        ASSERT_FALSE(refused.produced);
        EXPECT_EQ(refused.diagnostic.code, c.code);
        EXPECT_EQ(refused.diagnostic.message, "Part 21 token exceeds configured byte limit");
        EXPECT_EQ(refused.diagnostic.range.begin.offset, 0u);
    }

    // The magnitudes: equal is allowed, the next value up is refused.
    Part21Limits magnitudes = part21ExchangeLimits;
    magnitudes.maxIntegerMagnitude = 100;
    magnitudes.maxRealMagnitude = 2.5;
    for (const char* accepted : {"100", "-100", "2.5", "-2.5E0"}) EXPECT_TRUE(lexFirst(accepted, magnitudes).produced);
    const struct {
        const char* text;
        const char* message;
    } beyond[] = {{"101", "Part 21 integer exceeds configured absolute magnitude limit"},
                  {"-101", "Part 21 integer exceeds configured absolute magnitude limit"},
                  {"2.5000000000000004", "Part 21 real exceeds configured absolute magnitude limit"},
                  {"-2.5000000000000004", "Part 21 real exceeds configured absolute magnitude limit"}};
    for (const auto& c : beyond) {
        const LexOutcome refused = lexFirst(c.text, magnitudes);
        ASSERT_FALSE(refused.produced) << c.text;
        EXPECT_EQ(refused.diagnostic.code, C::numericLimitExceeded);
        EXPECT_EQ(refused.diagnostic.message, c.message);
        EXPECT_EQ(refused.diagnostic.range.end.offset, std::string(c.text).size());
    }

    // The decoded string limit counts UTF-8 bytes after the escapes are undone.
    limits.maxTokenBytes = 1000;
    EXPECT_TRUE(lexFirst("'" + repeat('a', limit - 2) + "\\X\\E9'", limits).produced);
    const LexOutcome decodedTooLong = lexFirst("'" + repeat('a', limit - 1) + "\\X\\E9'", limits);
    ASSERT_FALSE(decodedTooLong.produced);
    EXPECT_EQ(decodedTooLong.diagnostic.code, C::stringLimitExceeded);
    EXPECT_EQ(decodedTooLong.diagnostic.message, "Decoded Part 21 string exceeds configured byte limit");

    // The whole input: N bytes are read, N + 1 refused at the first token.
    limits.maxInputBytes = limit;
    EXPECT_TRUE(lexFirst(repeat(' ', limit - 1) + "A", limits).produced);
    const LexOutcome tooLong = lexFirst(repeat(' ', limit) + "A", limits);
    ASSERT_FALSE(tooLong.produced);
    EXPECT_EQ(tooLong.diagnostic.code, C::inputLimitExceeded);
    EXPECT_EQ(tooLong.diagnostic.message, "Part 21 input exceeds configured byte limit");
    EXPECT_EQ(tooLong.diagnostic.range, noPart21Position);
}

TEST(Part21LexerTest, AppendsUtf8ForEveryCodePointClass) {
    struct Case {
        std::uint32_t codePoint;
        bool appended;
        std::string bytes;
    };
    const Case cases[] = {
        {0, true, "\0"s},
        {0x7F, true, "\x7F"},
        {0x80, true, "\xC2\x80"},
        {0x7FF, true, "\xDF\xBF"},
        {0x800, true, "\xE0\xA0\x80"},
        {0xFFFF, true, "\xEF\xBF\xBF"},
        {0x10000, true, "\xF0\x90\x80\x80"},
        {0x10FFFF, true, "\xF4\x8F\xBF\xBF"},
        {0xD800, false, ""},
        {0xDFFF, false, ""},
        {0x110000, false, ""},
    };
    for (const Case& c : cases) {
        std::string text = "x";
        EXPECT_EQ(appendUtf8(c.codePoint, text), c.appended) << c.codePoint;
        EXPECT_EQ(text, "x" + c.bytes) << c.codePoint;
    }
}

}  // namespace
}  // namespace morvi::step
