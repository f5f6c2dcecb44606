#include "geometry/ids/stable_id_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <locale>
#include <string>

namespace morvi::geometry {
namespace {

TEST(StableIdText, WritesBothWordsAsPlainUnsignedDecimals) {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(stableIdText(StableId<SketchEntityIdTag>(9, 1)), "9:1");
    EXPECT_EQ(stableIdText(StableId<FaceIdTag>(top, 0)), "18446744073709551615:0");
    EXPECT_EQ(stableIdText(StableId<FaceIdTag>(1000000, top - 1)), "1000000:18446744073709551614");
    std::string text = "profile-v1/";
    appendStableIdText(text, StableId<SketchEntityIdTag>(5, 12));
    EXPECT_EQ(text, "profile-v1/5:12");
}

// Groups digits in threes with a dot, as some locales do.
struct GroupingPunctuation : std::numpunct<char> {
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(StableIdText, IgnoresTheGlobalLocale) {
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GroupingPunctuation));
    const std::string text = stableIdText(StableId<FaceIdTag>(1234567, 7654321));
    std::locale::global(previous);
    EXPECT_EQ(text, "1234567:7654321");
}

}  // namespace
}  // namespace morvi::geometry
