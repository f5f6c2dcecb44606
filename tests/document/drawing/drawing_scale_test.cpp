#include "document/drawing/drawing_scale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace morvi::document {
namespace {

TEST(DrawingScaleTermTest, ReadsStrictTerms) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"1", 1},
        {"1000", 1000},
        {"  25 ", 25},
        {"0010", 10},
        {"999", 999},
        {"0", std::nullopt},
        {"0000", std::nullopt},
        {"1001", std::nullopt},
        {"9999", std::nullopt},
        {"12345", std::nullopt},
        {"+5", std::nullopt},
        {"-5", std::nullopt},
        {"5.0", std::nullopt},
        {"1 0", std::nullopt},
        {"\t5", std::nullopt},
        {"5\n", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"٣", std::nullopt},
        {std::string("5\0", 2), std::nullopt},
        {"  00001  ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseDrawingScaleTerm(c.text), c.value) << "text '" << c.text << "'";
}

TEST(DrawingScaleTermTest, LongPaddingIsForgivenButNotLongNumbers) {
    EXPECT_EQ(parseDrawingScaleTerm(std::string(10000, ' ') + "42" + std::string(10000, ' ')), 42U);
    EXPECT_EQ(parseDrawingScaleTerm(std::string(10000, '9')), std::nullopt);
}

}  // namespace
}  // namespace morvi::document
