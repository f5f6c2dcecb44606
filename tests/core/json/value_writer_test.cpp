#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/json/parser.h"
#include "core/json/writer.h"

namespace morvi::ai::json {
namespace {

TEST(JsonValueTest, AccessorsFallBackOnNullAndKindMismatch) {
    const Value number(2.5);
    const Value text("abc");
    EXPECT_EQ(asNumber(&number, 7), 2.5);
    EXPECT_EQ(asNumber(&text, 7), 7);
    EXPECT_EQ(asNumber(nullptr, 7), 7);
    EXPECT_TRUE(asBool(nullptr, true));
    EXPECT_FALSE(asBool(&number, false));
    EXPECT_EQ(asString(&text), "abc");
    EXPECT_TRUE(asString(&number).empty());
    EXPECT_TRUE(asArray(&text).empty());
    EXPECT_TRUE(asObject(nullptr).empty());
    EXPECT_EQ(&asString(nullptr), &asString(&number));  // one shared empty string
    EXPECT_EQ(at(&text, 0), nullptr);
    EXPECT_EQ(member(&text, "a"), nullptr);
    EXPECT_EQ(member(nullptr, "a"), nullptr);

    const Value list(Array{Value(1), Value("two")});
    EXPECT_EQ(asString(at(&list, 1)), "two");
    EXPECT_EQ(at(&list, 2), nullptr);
    Object members;
    members["key"] = Value(true);
    const Value object(std::move(members));
    EXPECT_TRUE(asBool(member(&object, "key"), false));
    EXPECT_EQ(member(&object, "ke"), nullptr);
    EXPECT_EQ(member(&object, std::string_view("key\0", 4)), nullptr);
}

TEST(JsonValueTest, KindsCopiesAndMoves) {
    EXPECT_EQ(static_cast<int>(Value().kind()), 0);
    EXPECT_EQ(static_cast<int>(Value(false).kind()), 1);
    EXPECT_EQ(static_cast<int>(Value(3).kind()), 2);
    EXPECT_EQ(static_cast<int>(Value("s").kind()), 3);
    EXPECT_EQ(static_cast<int>(Value(Array{}).kind()), 4);
    EXPECT_EQ(static_cast<int>(Value(Object{}).kind()), 5);

    Value original(Array{Value("a"), Value(Array{Value(1)})});
    Value copy = original;
    copy.array()->push_back(Value(2));
    EXPECT_EQ(asArray(&original).size(), 2u) << "copies are deep";

    Value moved = std::move(original);
    EXPECT_TRUE(original.isArray());  // NOLINT(bugprone-use-after-move): the kind stays
    EXPECT_TRUE(asArray(&original).empty());
    EXPECT_EQ(asArray(&moved).size(), 2u);

    Value text("long enough to live on the heap, not in the small buffer");
    Value target;
    target = std::move(text);
    EXPECT_TRUE(text.isString());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(asString(&text).empty());
}

TEST(JsonWriterTest, WritesCompactSortedText) {
    Object members;
    members["b"] = Value(1);
    members["a"] = Value(Array{Value(true), Value(), Value(std::string("x\x01", 2))});
    EXPECT_EQ(serialize(Value(std::move(members))), "{\"a\":[true,null,\"x\\u0001\"],\"b\":1}");

    Object bytewise;  // unsigned byte order: 'Z' < 'a' < 0xC3
    bytewise["\xC3\xA9"] = Value(3);
    bytewise["a"] = Value(2);
    bytewise["Z"] = Value(1);
    bytewise["ab"] = Value(4);
    EXPECT_EQ(serialize(Value(std::move(bytewise))), "{\"Z\":1,\"a\":2,\"ab\":4,\"\xC3\xA9\":3}");
}

TEST(JsonWriterTest, EscapesStrings) {
    std::string out;
    writeString(std::string("q\"b\\s/\b\f\n\r\t\x1f\x7f\xC3\xA9\0", 16), out);
    EXPECT_EQ(out, std::string("\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u001f\x7f\xC3\xA9\\u0000\""));
}

TEST(JsonWriterTest, FormatsNumbersAtTheGivenPrecision) {
    struct Case {
        double value;
        int precision;
        const char* text;
    };
    const Case cases[] = {
        {0.1, 15, "0.1"},
        {1e20, 15, "1e+20"},
        {1e-5, 15, "1e-05"},
        {0.0001, 15, "0.0001"},
        {123456789012345678.0, 15, "1.23456789012346e+17"},
        {3.0, 15, "3"},
        {-0.0, 15, "-0"},
        {2.5, 1, "2"},
        {0.1, 40, "0.10000000000000001"},
        {0.1, 0, "0.1"},
        {123.0, -5, "1e+02"},
        {1.0 / 3.0, 17, "0.33333333333333331"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serialize(Value(c.value), c.precision), c.text) << c.value << " at " << c.precision;
    }
}

TEST(JsonWriterTest, NumbersMatchTheClassicGeneralConversionAtEveryPrecision) {
    std::mt19937_64 rng(99);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  0.5,
                                  0.1,
                                  1e-5,
                                  9.5,
                                  99999.5,
                                  0.000123456,
                                  1e15,
                                  1e16,
                                  1e21,
                                  1e22,
                                  1e23,
                                  123456.0,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  0.30000000000000004,
                                  9.999999999999999e14,
                                  999999999999999.9};
    for (int i = 0; i < 4000; ++i) {
        const std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) values.push_back(d);
        // Short decimals are the common case: integers and a few decimals.
        values.push_back(static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) /
                         std::pow(10.0, static_cast<double>(rng() % 8)));
    }
    for (double d : values) {
        for (int precision = 1; precision <= 17; ++precision) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*g", precision, d);  // the test runs in the "C" locale
            ASSERT_EQ(serialize(Value(d), precision), expected) << "precision " << precision;
        }
    }
}

// The shortest form reads back to the same double, no classic conversion with
// fewer digits does, and the layout is the 15-digit one.
TEST(JsonWriterTest, ShortestNumbersReadBackExactlyWithTheFewestDigits) {
    std::mt19937_64 rng(7);
    std::vector<double> values = {0.0,
                                  1.0,
                                  0.1,
                                  360000000.0,
                                  62.0 / 255.0,
                                  1e15,
                                  1e-5,
                                  1e-4,
                                  123456789012345.0,
                                  5e-324,
                                  1.7976931348623157e308,
                                  -0.30000000000000004};
    for (int i = 0; i < 3000; ++i) {
        const std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) values.push_back(d);
        values.push_back(static_cast<double>(rng() % 256) / 255.0);
    }
    for (double d : values) {
        const std::string text = serializeShortest(Value(d));
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
        int fewest = 1;
        for (; fewest < 17; ++fewest) {
            char shorter[64];
            std::snprintf(shorter, sizeof shorter, "%.*g", fewest, d);
            if (std::strtod(shorter, nullptr) == d) break;
        }
        std::string digits;
        for (char c : text.substr(0, text.find('e'))) {
            if (c >= '0' && c <= '9') digits += c;
        }
        digits.erase(0, digits.find_first_not_of('0'));
        digits.erase(digits.find_last_not_of('0') + 1);
        if (d != 0.0) {
            ASSERT_EQ(static_cast<int>(digits.size()), fewest) << text;
        }
        const int exponent = d == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(d))));
        ASSERT_EQ(text.find('e') != std::string::npos, exponent < -4 || exponent >= 15) << text;
    }
    EXPECT_EQ(serializeShortest(Value(360000000.0)), "360000000");
    EXPECT_EQ(serializeShortest(Value(158.0 / 255.0)), "0.6196078431372549");
    EXPECT_EQ(serializeShortest(Value(1e15)), "1e+15");
    EXPECT_EQ(serializeShortest(Value(Array{Value(0.5), Value(nullptr)})), "[0.5,null]");
}

TEST(JsonWriterTest, NonFiniteNumbersBecomeNullSoTheTextParses) {
    const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::signaling_NaN()};
    for (double d : values) {
        const std::string text = serialize(Value(Array{Value(d), Value(1)}));
        EXPECT_EQ(text, "[null,1]");
        EXPECT_TRUE(parse(text).value.has_value());
    }
}

TEST(JsonWriterTest, ParsedTextWritesBackAndReparsesToTheSameValue) {
    const char* texts[] = {
        "{\"agent\":{\"tools\":[{\"name\":\"extrude\",\"depth\":12.5,\"flip\":false}],\"note\":\"\\u00e9\\n\"}}",
        "[1e-300,-2.2250738585072014e-308,1.7976931348623157e+308,0,-0]",
        "\"\\u0000\\u001f\\\"\"",
    };
    for (const char* text : texts) {
        const auto first = parse(text);
        ASSERT_TRUE(first.value) << first.error;
        const std::string written = serialize(*first.value, 17);
        const auto second = parse(written);
        ASSERT_TRUE(second.value) << written << ": " << second.error;
        EXPECT_EQ(*second.value, *first.value) << written;
    }
}

}  // namespace
}  // namespace morvi::ai::json
