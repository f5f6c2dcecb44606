#include "document/text/scalar_text.h"

#include <gtest/gtest.h>

#include <string>

namespace morvi::document {
namespace {

TEST(ScalarTextTest, CountsScalarValuesOfWellFormedUtf8Only) {
    const struct Case {
        const char* name;
        std::string text;
        std::optional<std::size_t> count;
    } cases[] = {
        {"empty", "", 0},
        {"ascii", "Bracket", 7},
        {"two-byte", "\xC3\xA9t\xC3\xA9", 3},       // été
        {"three-byte", "\xE2\x82\xAC", 1},          // euro sign
        {"four-byte", "\xF0\x9F\x94\xA9", 1},       // U+1F529
        {"largest scalar", "\xF4\x8F\xBF\xBF", 1},  // U+10FFFF
        {"NUL is a scalar value", std::string("a\0b", 3), 3},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"overlong C1", "\xC1\xBF", std::nullopt},
        {"overlong three-byte", "\xE0\x80\xAF", std::nullopt},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", std::nullopt},
        {"high surrogate", "\xED\xA0\x80", std::nullopt},
        {"low surrogate", "\xED\xBF\xBF", std::nullopt},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"F5 lead", "\xF5\x80\x80\x80", std::nullopt},
        {"lone continuation", "a\x80", std::nullopt},
        {"cut off", "ab\xE2\x82", std::nullopt},
        {"bad continuation", "\xE2\x28\xA1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scalarValueCount(c.text), c.count) << c.name;
        const auto values = decodeScalarValues(c.text);
        ASSERT_EQ(values.has_value(), c.count.has_value()) << c.name;
        if (values) {
            EXPECT_EQ(values->size(), *c.count) << c.name;
        }
    }
    EXPECT_EQ(*decodeScalarValues("\xF0\x9F\x94\xA9z"), (std::u32string{U'\U0001F529', U'z'}));
}

TEST(ScalarTextTest, LimitsCountCharactersNotBytes) {
    std::string sixtyFour;
    for (int i = 0; i < 64; ++i) sixtyFour += "\xC3\xA9";  // 128 bytes
    EXPECT_TRUE(scalarLengthWithin(sixtyFour, 1, 64));
    EXPECT_FALSE(scalarLengthWithin(sixtyFour + "x", 1, 64));
    EXPECT_FALSE(scalarLengthWithin("", 1, 64));
    EXPECT_TRUE(scalarLengthWithin("", 0, 64));
    EXPECT_FALSE(scalarLengthWithin("\xED\xA0\x80", 0, 64));
}

}  // namespace
}  // namespace morvi::document
