#include "document/holes/hole_tables.h"

#include <gtest/gtest.h>

#include "document/holes/hole_names.h"
#include "tests/document/holes/hole_standard_names.h"

namespace morvi::document {
namespace {

using hole_test::custom;
using hole_test::inch;
using hole_test::iso;

TEST(HoleNamesTest, TextsAndParsing) {
    EXPECT_FALSE(parseHoleKind(""));
    EXPECT_FALSE(parseHoleKind("Tapped"));
    EXPECT_FALSE(parseHoleKind(" tapped"));
    EXPECT_EQ(parseHoleKind("tapped"), HoleKind::tapped);
    EXPECT_EQ(parseHoleFit("normal"), HoleFit::normal);
    EXPECT_EQ(parseHoleExtent("through_all"), HoleExtent::throughAll);
    EXPECT_EQ(parseHoleBottom("flat"), HoleBottom::flat);
    EXPECT_EQ(parseHoleStandard("unified_inch"), inch);
    EXPECT_EQ(holeFitName(static_cast<HoleFit>(7)), "normal");
    EXPECT_EQ(holeKindName(static_cast<HoleKind>(9)), "simple");
    EXPECT_EQ(holeStandardName(static_cast<HoleStandard>(5)), "custom");
    EXPECT_EQ(holeExtentName(static_cast<HoleExtent>(2)), "blind");
    EXPECT_EQ(holeBottomName(static_cast<HoleBottom>(4)), "point_118");
    EXPECT_EQ(holeBottomAngle(static_cast<HoleBottom>(4)), 118.0);
    EXPECT_EQ(holeBottomAngle(HoleBottom::flat), 0.0);
    EXPECT_EQ(holeTableRevision(iso), 1U);
    EXPECT_EQ(holeTableRevision(inch), 1U);
    EXPECT_EQ(holeTableRevision(custom), 0U);
}

TEST(HoleTablesTest, SizeAndDesignationResolution) {
    EXPECT_EQ(holeClearanceSize(iso, "M10x1.25"), "M10");
    EXPECT_EQ(holeClearanceSize(iso, "m10"), std::nullopt);
    EXPECT_EQ(holeClearanceSize(inch, "M10"), std::nullopt);
    EXPECT_EQ(holeClearanceSize(custom, "M10"), std::nullopt);
    EXPECT_EQ(holeClearanceSize(inch, "1/4-28 UNF"), "1/4");
    EXPECT_EQ(holeThreadDesignation(iso, "M12"), "M12x1.75");
    EXPECT_EQ(holeThreadDesignation(iso, "M12x1.25"), "M12x1.25");
    EXPECT_EQ(holeThreadDesignation(inch, "No. 10"), "10-24 UNC");
    EXPECT_EQ(holeThreadDesignation(iso, "M7"), std::nullopt);
    EXPECT_EQ(holeNominalDiameter(inch, "1/4-28 UNF"), 6.35);
    EXPECT_EQ(holeNominalDiameter(iso, "M2.5"), 2.5);
    EXPECT_EQ(holeNominalDiameter(custom, "M2.5"), std::nullopt);
}

TEST(HoleTablesTest, Rows) {
    EXPECT_FALSE(lookupHoleTableEntry(iso, HoleKind::tapped, "M8", HoleFit::close));
    const auto fine = lookupHoleTableEntry(iso, HoleKind::tapped, "M8x1", HoleFit::loose);
    ASSERT_TRUE(fine && fine->thread);
    EXPECT_EQ(fine->boreDiameter, 7.0);
    EXPECT_EQ(fine->thread->pitch, 1.0);
    EXPECT_EQ(fine->thread->threadsPerInch, 0.0);
    EXPECT_EQ(fine->thread->toleranceClass, "6H");
    EXPECT_EQ(fine->thread->tapDrillLabel, "7.0");
    EXPECT_EQ(fine->tableRevision, 1U);

    EXPECT_FALSE(lookupHoleTableEntry(iso, HoleKind::countersink, "M24", HoleFit::normal));
    const auto sink = lookupHoleTableEntry(iso, HoleKind::countersink, "M6", HoleFit::normal);
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->boreDiameter, 6.6);
    EXPECT_EQ(sink->countersinkDiameter, 13.44);
    EXPECT_EQ(sink->countersinkAngle, 90.0);
    EXPECT_EQ(sink->counterboreDiameter, 0.0);
    EXPECT_FALSE(sink->thread);

    const auto bore = lookupHoleTableEntry(iso, HoleKind::counterbore, "M6", HoleFit::close);
    ASSERT_TRUE(bore);
    EXPECT_EQ(bore->boreDiameter, 6.4);
    EXPECT_EQ(bore->counterboreDiameter, 11.0);
    EXPECT_EQ(bore->counterboreDepth, 6.4);

    const auto inchBore = lookupHoleTableEntry(inch, HoleKind::counterbore, "1/4", HoleFit::normal);
    ASSERT_TRUE(inchBore);
    EXPECT_DOUBLE_EQ(inchBore->boreDiameter, 7.1374);
    EXPECT_DOUBLE_EQ(inchBore->counterboreDiameter, 11.1125);
    EXPECT_DOUBLE_EQ(inchBore->counterboreDepth, 6.35);
    const auto inchSink = lookupHoleTableEntry(inch, HoleKind::countersink, "1/4", HoleFit::normal);
    ASSERT_TRUE(inchSink);
    EXPECT_DOUBLE_EQ(inchSink->countersinkDiameter, 13.4874);
    EXPECT_EQ(inchSink->countersinkAngle, 82.0);
    EXPECT_FALSE(lookupHoleTableEntry(inch, HoleKind::countersink, "9/16", HoleFit::normal));

    const auto tap = lookupHoleTableEntry(inch, HoleKind::tapped, "1/4-20 UNC", HoleFit::close);
    ASSERT_TRUE(tap && tap->thread);
    EXPECT_DOUBLE_EQ(tap->boreDiameter, 5.1054);
    EXPECT_DOUBLE_EQ(tap->thread->majorDiameter, 6.35);
    EXPECT_DOUBLE_EQ(tap->thread->pitch, 1.27);
    EXPECT_EQ(tap->thread->threadsPerInch, 20.0);
    EXPECT_EQ(tap->thread->toleranceClass, "2B");
    EXPECT_EQ(tap->thread->tapDrillLabel, "No. 7");
    EXPECT_FALSE(lookupHoleTableEntry(custom, HoleKind::simple, "M6", HoleFit::normal));
}

TEST(HoleTablesTest, SizeLists) {
    const auto tapped = listHoleSizes(iso, HoleKind::tapped);
    ASSERT_EQ(tapped.size(), 28U);
    EXPECT_EQ(tapped.front(), (HoleSizeOption{"M1.6x0.35", 1.6}));
    const auto inchSimple = listHoleSizes(inch, HoleKind::simple);
    ASSERT_EQ(inchSimple.size(), 17U);
    EXPECT_EQ(inchSimple.front().size, "No. 2");
    EXPECT_DOUBLE_EQ(inchSimple.front().nominalDiameter, 2.1844);
    EXPECT_EQ(listHoleSizes(inch, HoleKind::tapped).size(), 34U);
    const auto metricSink = listHoleSizes(iso, HoleKind::countersink);
    ASSERT_EQ(metricSink.size(), 10U);
    EXPECT_EQ(metricSink.front().size, "M3");
    EXPECT_EQ(metricSink.back().size, "M20");
    EXPECT_EQ(listHoleSizes(inch, HoleKind::countersink).size(), 16U);
    EXPECT_TRUE(listHoleSizes(custom, HoleKind::simple).empty());
    // Every thread's coarse designation resolves back to its size.
    for (const auto& option : tapped) {
        const auto size = holeClearanceSize(iso, option.size);
        ASSERT_TRUE(size) << option.size;
        EXPECT_TRUE(lookupHoleTableEntry(iso, HoleKind::simple, *size, HoleFit::normal)) << *size;
    }
}

}  // namespace
}  // namespace morvi::document
