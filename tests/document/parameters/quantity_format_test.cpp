#include "document/parameters/quantity_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/document/fixtures/failure_text.h"

namespace morvi::document {
namespace {

using geometry::LengthUnit;

double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

TEST(QuantityFormatTest, NumberLayout) {
    const struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {100, "100"},
        {10000, "10000"},
        {100000, "1e+05"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {123400000, "123400000"},
        {1234000000, "1.234e+09"},
        {0.0001234, "0.0001234"},
        {-0.0, "-0"},
        {0.0, "0"},
        {-2.5, "-2.5"},
        {1e100, "1e+100"},
        {1.5e-300, "1.5e-300"},
        {5e-324, "5e-324"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {fromBits(0x7FF8000000000000ULL), "nan"},
        {fromBits(0xFFF8000000000000ULL), "-nan(ind)"},
        {fromBits(0xFFF8000000000001ULL), "-nan"},
        {fromBits(0x7FF0000000000001ULL), "nan(snan)"},
        {fromBits(0xFFF0000000000001ULL), "-nan(snan)"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.text;
}

// The layout rule is the shortest of fixed and scientific notation, which is
// what std::to_chars writes without a format; every text reads back to the
// same bits.
TEST(QuantityFormatTest, AgreesWithShortestRoundTripOverRandomDoubles) {
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    char buffer[64];
    for (int i = 0; i < 1000000; ++i) {
        double value = 0.0;
        switch (i % 3) {
            case 0:
                value = fromBits(random());
                break;  // every finite double is possible
            case 1:
                value = mantissa(random) * std::pow(10.0, exponent(random));
                break;
            default:
                value = std::round(mantissa(random) * 1000.0) / std::pow(10.0, i % 7);
                break;
        }
        if (!std::isfinite(value)) continue;
        const std::string text = formatNumber(value);
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
        ASSERT_EQ(text, std::string(buffer, written.ptr)) << std::bit_cast<std::uint64_t>(value);
        double back = 0.0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(read.ptr, text.data() + text.size());
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
    }
}

TEST(QuantityFormatTest, QuantitiesWithUnits) {
    EXPECT_EQ(formatQuantity(25.4, QuantityKind::length, LengthUnit::inches), "1 in");
    EXPECT_EQ(formatQuantity(12.7, QuantityKind::length, LengthUnit::inches), "0.5 in");
    EXPECT_EQ(formatQuantity(1, QuantityKind::length, LengthUnit::inches), "1 mm");
    EXPECT_EQ(formatQuantity(10, QuantityKind::length, LengthUnit::inches), "0.3937007874015748 in");
    EXPECT_EQ(formatQuantity(0.1, QuantityKind::length, LengthUnit::metres), "1e-04 m");
    EXPECT_EQ(formatQuantity(5, QuantityKind::length, LengthUnit::millimetres), "5 mm");
    EXPECT_EQ(formatQuantity(90, QuantityKind::angle, LengthUnit::inches), "90 deg");
    EXPECT_EQ(formatQuantity(12, QuantityKind::number, LengthUnit::inches), "12");
    EXPECT_EQ(formatQuantity(3, static_cast<QuantityKind>(9), LengthUnit::metres), "0.003 m");
    EXPECT_STREQ(lengthUnitSymbol(LengthUnit::millimetres), "mm");
    EXPECT_STREQ(lengthUnitSymbol(LengthUnit::metres), "m");
    EXPECT_STREQ(lengthUnitSymbol(LengthUnit::inches), "in");
    EXPECT_STREQ(lengthUnitSymbol(static_cast<LengthUnit>(9)), "mm");
    EXPECT_EQ(testing::failureText([&] { (void)formatQuantity(1, QuantityKind::length, static_cast<LengthUnit>(3)); }),
              "Unknown length unit");
    EXPECT_EQ(formatQuantity(1, QuantityKind::angle, static_cast<LengthUnit>(3)), "1 deg");
}

}  // namespace
}  // namespace morvi::document
