#include "core/json/parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/json/writer.h"

namespace morvi::ai::json {
namespace {

std::string errorOf(std::string_view text) {
    const ParseResult r = parse(text);
    EXPECT_FALSE(r.value.has_value()) << text;
    return r.error;
}

Value parsed(std::string_view text) {
    ParseResult r = parse(text);
    EXPECT_TRUE(r.value.has_value()) << text << ": " << r.error;
    EXPECT_TRUE(r.error.empty());
    return r.value ? std::move(*r.value) : Value();
}

double numberOf(std::string_view text, double fallback) {
    const Value v = parsed(text);
    return asNumber(&v, fallback);
}

std::string stringOf(std::string_view text) {
    const Value v = parsed(text);
    return asString(&v);
}

TEST(JsonParserTest, ReportsTheFirstErrorWithItsByteOffset) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"", "expected a JSON value at byte 0"},
        {"   ", "expected a JSON value at byte 3"},
        {"[1 2]", "expected ',' or ']' in array at byte 3"},
        {"[1,", "expected a JSON value at byte 3"},
        {"[1,]", "invalid number at byte 3"},
        {"[", "expected a JSON value at byte 1"},
        {"nul", "invalid JSON literal at byte 0"},
        {"tru", "invalid JSON literal at byte 0"},
        {"truex", "unexpected trailing data at byte 4"},
        {"-", "invalid number at byte 1"},
        {"+1", "invalid number at byte 0"},
        {".5", "invalid number at byte 0"},
        {"1.", "invalid number fraction at byte 2"},
        {"1.e5", "invalid number fraction at byte 2"},
        {"1e+", "invalid number exponent at byte 3"},
        {"1E", "invalid number exponent at byte 2"},
        {"1e400", "invalid number at byte 5"},
        {"-1e400", "invalid number at byte 6"},
        {"01", "unexpected trailing data at byte 1"},
        {"-01", "unexpected trailing data at byte 2"},
        {"{\"a\" 1}", "expected ':' in object at byte 5"},
        {"{\"a\":1,}", "expected a string at byte 7"},
        {"{1:2}", "expected a string at byte 1"},
        {"{\"a\":1 \"b\":2}", "expected ',' or '}' in object at byte 7"},
        {"{\"a\":1", "expected ',' or '}' in object at byte 6"},
        {"\"abc", "unfinished string at byte 4"},
        {"\"a\\", "unfinished string escape at byte 3"},
        {"\"a\\x\"", "invalid string escape at byte 4"},
        {"\"a\tb\"", "control character in string at byte 3"},
        {"\"\\u12\"", "unfinished unicode escape at byte 3"},
        {"\"\\u12G4\"", "invalid unicode escape at byte 6"},
        {"\"\\uD83D\"", "high surrogate without low surrogate at byte 7"},
        {"\"\\uD83Dx\"", "high surrogate without low surrogate at byte 7"},
        {"\"\\uD83D\\u0041\"", "invalid low surrogate at byte 13"},
        {"\"\\uDE00\"", "unexpected low surrogate at byte 7"},
        {"[] []", "unexpected trailing data at byte 3"},
        {"\v1", "invalid number at byte 0"},  // only four whitespace bytes are skipped
        {std::string("[1,\0]", 5), "invalid number at byte 3"},
        {"[\"a\", {\"b\": [nul]}]", "invalid JSON literal at byte 13"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

TEST(JsonParserTest, ParsesValuesOfEveryKind) {
    const Value v =
        parsed(" \t\r\n{\"n\":null,\"t\":true,\"f\":false,\"num\":-12.5e-1,\"s\":\"x\",\"a\":[1, 2],\"o\":{}} ");
    EXPECT_TRUE(member(&v, "n")->isNull());
    EXPECT_TRUE(asBool(member(&v, "t"), false));
    EXPECT_FALSE(asBool(member(&v, "f"), true));
    EXPECT_EQ(asNumber(member(&v, "num"), 0), -1.25);
    EXPECT_EQ(asString(member(&v, "s")), "x");
    EXPECT_EQ(asArray(member(&v, "a")).size(), 2u);
    EXPECT_EQ(asNumber(at(member(&v, "a"), 1), 0), 2.0);
    EXPECT_TRUE(member(&v, "o")->isObject());

    EXPECT_EQ(numberOf("0", 1), 0.0);
    EXPECT_TRUE(std::signbit(numberOf("-0", 1)));
    EXPECT_EQ(numberOf("1e-400", 1), 0.0);  // underflow is accepted
    EXPECT_EQ(numberOf("4.9e-324", 0), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(numberOf("1.7976931348623157e308", 0), std::numeric_limits<double>::max());
    EXPECT_EQ(numberOf("123456789012345678", 0), 123456789012345678.0);
}

TEST(JsonParserTest, DuplicateMembersKeepTheLastValue) {
    const Value v = parsed("{\"a\":1,\"a\":2}");
    EXPECT_EQ(asObject(&v).size(), 1u);
    EXPECT_EQ(asNumber(member(&v, "a"), 0), 2.0);
}

TEST(JsonParserTest, DecodesEscapesToBytes) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},
        {"\"\\u00e9\\u00E9\"", "\xC3\xA9\xC3\xA9"},
        {"\"\\u20AC\"", "\xE2\x82\xAC"},
        {"\"\\u0000\"", std::string(1, '\0')},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
        {"\"\xFF\xFE raw\"", "\xFF\xFE raw"},  // bytes from 0x80 up are copied unchecked
    };
    for (const Case& c : cases) EXPECT_EQ(stringOf(c.text), c.bytes) << c.text;
}

TEST(JsonParserTest, RefusesNestingBeyondTheLimitWithoutExhaustingTheStack) {
    const std::size_t depth = kMaxNestingDepth;
    const std::string ok = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_TRUE(parse(ok).value.has_value());
    const std::string tooDeep = std::string(depth + 1, '[') + std::string(depth + 1, ']');
    EXPECT_EQ(errorOf(tooDeep), "nesting too deep at byte " + std::to_string(depth));
    // Far beyond any stack: refused, not crashed.
    std::string objects;
    for (int i = 0; i < 200000; ++i) objects += "{\"a\":";
    EXPECT_EQ(errorOf(objects).rfind("nesting too deep", 0), 0u);
    EXPECT_EQ(errorOf(std::string(1000000, '[')).rfind("nesting too deep", 0), 0u);
}

}  // namespace
}  // namespace morvi::ai::json
