#include "application/select_helper/select_helper_filter.h"

#include <gtest/gtest.h>

namespace morvi::application {
namespace {

SelectHelperFilterKind kindOf(int value) { return static_cast<SelectHelperFilterKind>(value); }

TEST(SelectHelperFilterTest, KindNames) {
    const char* const names[] = {"face", "edge", "body", "sketch", "origin", "axis", "part", "assembly"};
    for (int value = 0; value < 8; ++value) EXPECT_EQ(selectHelperFilterKindName(kindOf(value)), names[value]);
    EXPECT_EQ(selectHelperFilterKindName(kindOf(8)), "geometry");
    EXPECT_EQ(selectHelperFilterKindName(kindOf(-1)), "geometry");
}

TEST(SelectHelperFilterTest, TheExplodeFilterTakesPartsAssembliesAndAxesOnly) {
    const SelectHelperFilter explode = explodeSelectHelperFilter();
    EXPECT_TRUE(explode.enabled);
    EXPECT_EQ(explode.allows, (std::vector{SelectHelperFilterKind::part, SelectHelperFilterKind::assembly,
                                           SelectHelperFilterKind::axis}));
    EXPECT_EQ(explode.emptyMessage, "Nothing here the explode can take: a part, an assembly or an axis");
    const SelectHelperFilter open;
    for (int value = -2; value < 10; ++value) {
        EXPECT_EQ(explode.passes(kindOf(value)), value >= 5 && value <= 7) << value;
        EXPECT_TRUE(open.passes(kindOf(value))) << value;
    }
}

}  // namespace
}  // namespace morvi::application
