#include "document/holes/hole_callout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/document/holes/hole_standard_names.h"

namespace morvi::document {
namespace {

using hole_test::custom;
using hole_test::inch;
using hole_test::iso;

HoleCallout isoHole(HoleKind type, const char* size = "M6", HoleFit fit = HoleFit::normal) {
    HoleCallout s = HoleCallout::forStandard(iso);
    EXPECT_TRUE(s.setType(type));
    EXPECT_TRUE(s.chooseSize(iso, size, fit));
    return s;
}

TEST(HoleCalloutTest, DefaultsPerStandard) {
    const HoleCallout metric = HoleCallout::forStandard(iso);
    EXPECT_EQ(metric.type, HoleKind::simple);
    EXPECT_EQ(metric.size, "M6");
    EXPECT_EQ(metric.boreDiameter, 6.6);
    EXPECT_EQ(metric.depth, 12.0);  // twice the nominal diameter
    EXPECT_EQ(metric.tableRevision, 1U);
    EXPECT_EQ(metric.overridden, 0U);
    const HoleCallout imperial = HoleCallout::forStandard(inch);
    EXPECT_EQ(imperial.size, "1/4");
    EXPECT_EQ(imperial.basisStandard, inch);
    EXPECT_DOUBLE_EQ(imperial.boreDiameter, 0.281 * 25.4);
    const HoleCallout free = HoleCallout::forStandard(custom);
    EXPECT_EQ(free.standard, custom);
    EXPECT_EQ(free.boreDiameter, 0.0);
    EXPECT_EQ(free.depth, 0.0);
    EXPECT_EQ(free.tableRevision, 0U);
}

TEST(HoleCalloutTest, SizeChangeReloadsAllButDepthOverrides) {
    HoleCallout s = isoHole(HoleKind::counterbore);
    ASSERT_TRUE(s.setDimension(2, 4.0));
    ASSERT_TRUE(s.setDimension(5, 30.0));
    ASSERT_TRUE(s.chooseSize(iso, "M8", HoleFit::normal));
    EXPECT_EQ(s.counterboreDepth, 8.6);
    EXPECT_FALSE(s.isOverridden(2));
    EXPECT_TRUE(s.isOverridden(5));
    EXPECT_EQ(s.depth, 30.0);
    // A refused size changes nothing.
    const HoleCallout before = s;
    EXPECT_FALSE(s.chooseSize(iso, "M7", HoleFit::normal));
    EXPECT_FALSE(s.chooseSize(custom, "M8", HoleFit::normal));
    EXPECT_EQ(s, before);
}

TEST(HoleCalloutTest, TypeSwitchKeepsOnlyOverridesTheNewTypeUses) {
    HoleCallout s = isoHole(HoleKind::counterbore);
    ASSERT_TRUE(s.setDimension(1, 12.5));
    ASSERT_TRUE(s.setDimension(0, 6.8));
    ASSERT_TRUE(s.setType(HoleKind::countersink));
    EXPECT_EQ(s.counterboreDiameter, 0.0);
    EXPECT_EQ(s.counterboreDepth, 0.0);
    EXPECT_EQ(s.countersinkDiameter, 13.44);
    EXPECT_EQ(s.countersinkAngle, 90.0);
    EXPECT_EQ(s.boreDiameter, 6.8);
    EXPECT_EQ(s.overridden, 1U);
    // A size the new type's table lacks refuses the switch.
    HoleCallout big = isoHole(HoleKind::simple, "M24");
    const HoleCallout before = big;
    EXPECT_FALSE(big.setType(HoleKind::countersink));
    EXPECT_EQ(big, before);
}

TEST(HoleCalloutTest, CustomAndBack) {
    HoleCallout s = isoHole(HoleKind::counterbore, "M10");
    ASSERT_TRUE(s.setDimension(5, 40.0));
    ASSERT_TRUE(s.setStandard(custom));
    EXPECT_EQ(s.basisStandard, iso);
    EXPECT_EQ(s.overridden, 7U | 32U);
    EXPECT_EQ(s.boreDiameter, 11.0);
    ASSERT_TRUE(s.setDimension(1, 19.0));
    ASSERT_TRUE(s.setStandard(iso));
    EXPECT_EQ(s.size, "M10");
    EXPECT_EQ(s.counterboreDiameter, 18.0);
    EXPECT_EQ(s.overridden, 32U);
    EXPECT_EQ(s.depth, 40.0);
    ASSERT_TRUE(s.setStandard(custom));
    ASSERT_TRUE(s.setStandard(inch));
    EXPECT_EQ(s.size, "1/4");
    EXPECT_EQ(s.standard, inch);
    // Custom types take every value as typed.
    ASSERT_TRUE(s.setStandard(custom));
    ASSERT_TRUE(s.setType(HoleKind::countersink));
    EXPECT_EQ(s.overridden & 25U, 25U);
}

TEST(HoleCalloutTest, ThreadsAndTheirDepths) {
    HoleCallout s = isoHole(HoleKind::tapped, "M6");
    ASSERT_TRUE(s.thread);
    EXPECT_EQ(s.size, "M6x1");
    EXPECT_EQ(s.thread->pitch, 1.0);
    EXPECT_EQ(s.thread->depth, 12.0);
    EXPECT_EQ(s.depth, 16.0);
    EXPECT_EQ(s.boreDiameter, 5.0);
    ASSERT_TRUE(s.setDimension(6, 10.0));
    ASSERT_TRUE(s.chooseSize(iso, "M6x1", HoleFit::close));
    EXPECT_EQ(s.thread->depth, 10.0);
    EXPECT_EQ(s.depth, 14.0);
    s.setThreadThroughAll(true);
    EXPECT_FALSE(s.isOverridden(6));
    ASSERT_TRUE(s.setDimension(6, 9.0));
    EXPECT_FALSE(s.thread->throughAll);
    EXPECT_TRUE(s.isOverridden(6));
    // Leaving the tapped type drops the thread and its override.
    ASSERT_TRUE(s.setType(HoleKind::simple));
    EXPECT_EQ(s.size, "M6");
    EXPECT_FALSE(s.thread);
    EXPECT_FALSE(s.isOverridden(6));
    EXPECT_FALSE(s.setDimension(6, 5.0));
    EXPECT_FALSE(s.setDimension(7, 5.0));
    EXPECT_EQ(s.dimension(6), std::nullopt);
    EXPECT_EQ(s.dimension(0), 6.4);  // close fit
    EXPECT_EQ(s.dimension(5), s.depth);
    s.setThreadThroughAll(true);  // no thread: nothing happens
    EXPECT_FALSE(s.thread);
}

TEST(HoleCalloutTest, DefaultThreadDepth) {
    EXPECT_EQ(defaultThreadDepth(6, 1), 12.0);
    EXPECT_EQ(defaultThreadDepth(5, 0.5), 10.0);  // an exact multiple is not rounded up
    EXPECT_DOUBLE_EQ(defaultThreadDepth(3, 0.7), 6.3);
    EXPECT_EQ(defaultThreadDepth(4, 0), 8.0);
    EXPECT_EQ(holeDimensionKey(0), "bore_diameter");
    EXPECT_EQ(holeDimensionKey(6), "thread_depth");
    EXPECT_EQ(holeDimensionKey(9), "depth");
}

TEST(HoleCalloutTest, LabelsAndDescriptions) {
    HoleCallout counterbore = isoHole(HoleKind::counterbore);
    EXPECT_EQ(holeDescription(counterbore, 4), "Counterbore M6 Normal, blind, 4 holes");
    ASSERT_TRUE(counterbore.setDimension(1, 12.0));
    EXPECT_EQ(holeSizeLabel(counterbore), "Custom (from M6, Normal)");
    HoleCallout tapped = isoHole(HoleKind::tapped);
    tapped.extent = HoleExtent::throughAll;
    EXPECT_EQ(holeDescription(tapped, 1), "Tapped M6x1, through all, 1 hole");
    ASSERT_TRUE(tapped.setDimension(0, 5.1));
    EXPECT_EQ(holeSizeLabel(tapped), "Custom (from M6x1)");
    HoleCallout simple = isoHole(HoleKind::simple, "M6", HoleFit::close);
    ASSERT_TRUE(simple.setStandard(custom));
    EXPECT_EQ(holeDescription(simple, 2), "Simple Custom (from M6, Close), blind, 2 holes");
    // An override of a value the type does not use keeps the table label.
    HoleCallout plain = isoHole(HoleKind::simple);
    ASSERT_TRUE(plain.setDimension(5, 3.0));
    EXPECT_EQ(holeSizeLabel(plain), "M6");
}

std::string problemOf(const HoleCallout& s) {
    const std::optional<HoleProblem> problem = resolveHoleSize(s);
    return problem ? problem->code + ": " + problem->message : "valid";
}

TEST(HoleCalloutTest, ChecksInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct Case {
        const char* name;
        HoleKind type;
        std::function<void(HoleCallout&)> edit;
        const char* expected;
    } cases[] = {
        {"table row", HoleKind::counterbore, [](HoleCallout&) {}, "valid"},
        {"unknown size", HoleKind::counterbore, [](HoleCallout& s) { s.size = "M7"; },
         "hole_size_unknown: The ISO metric table has no counterbore hole of size M7."},
        {"custom is not looked up", HoleKind::simple,
         [](HoleCallout& s) {
             s.standard = HoleStandard::custom;
             s.size = "anything";
         },
         "valid"},
        {"bore", HoleKind::simple, [](HoleCallout& s) { s.boreDiameter = 0; },
         "hole_dimension: The bore diameter must be greater than zero."},
        {"depth limit", HoleKind::simple, [](HoleCallout& s) { s.depth = 1000000; }, "valid"},
        {"depth above limit", HoleKind::simple, [](HoleCallout& s) { s.depth = 1000000.5; },
         "hole_dimension: The depth must be greater than zero and at most 1 000 000 mm."},
        {"depth nan", HoleKind::simple, [nan](HoleCallout& s) { s.depth = nan; },
         "hole_dimension: The depth must be greater than zero and at most 1 000 000 mm."},
        {"through all without depth", HoleKind::simple,
         [](HoleCallout& s) {
             s.extent = HoleExtent::throughAll;
             s.depth = 0;
         },
         "valid"},
        {"counterbore diameter", HoleKind::counterbore, [](HoleCallout& s) { s.counterboreDiameter = 6.6; },
         "hole_dimension: The counterbore diameter must be greater than the bore diameter 6.6 mm."},
        {"counterbore depth", HoleKind::counterbore, [](HoleCallout& s) { s.counterboreDepth = 0; },
         "hole_dimension: The counterbore depth must be greater than zero."},
        {"counterbore deeper than hole", HoleKind::counterbore, [](HoleCallout& s) { s.depth = 6.4; },
         "hole_dimension: The counterbore depth must be less than the depth 6.4 mm."},
        {"countersink diameter", HoleKind::countersink, [](HoleCallout& s) { s.countersinkDiameter = 6; },
         "hole_dimension: The countersink diameter must be greater than the bore diameter 6.6 mm."},
        {"countersink angle", HoleKind::countersink, [](HoleCallout& s) { s.countersinkAngle = 180; },
         "hole_dimension: The countersink angle must be greater than 0 and less than 180 degrees."},
        {"thread missing", HoleKind::tapped, [](HoleCallout& s) { s.thread.reset(); },
         "hole_dimension: A tapped hole needs its thread."},
        {"thread pitch", HoleKind::tapped, [](HoleCallout& s) { s.thread->pitch = 0; },
         "hole_dimension: The thread pitch must be greater than zero."},
        {"tap drill", HoleKind::tapped, [](HoleCallout& s) { s.boreDiameter = 6; },
         "hole_dimension: The tap drill 6 mm must be smaller than the thread's major diameter 6 mm."},
        {"thread through blind", HoleKind::tapped, [](HoleCallout& s) { s.thread->throughAll = true; },
         "hole_dimension: A thread through all needs a hole through all."},
        {"thread through all", HoleKind::tapped,
         [](HoleCallout& s) {
             s.thread->throughAll = true;
             s.thread->depth = 0;
             s.extent = HoleExtent::throughAll;
         },
         "valid"},
        {"thread depth", HoleKind::tapped, [](HoleCallout& s) { s.thread->depth = -1; },
         "hole_dimension: The thread depth must be greater than zero."},
        {"thread deeper than hole", HoleKind::tapped, [](HoleCallout& s) { s.thread->depth = 16.5; },
         "hole_dimension: The thread depth must be no greater than the depth 16 mm."},
    };
    for (const Case& c : cases) {
        HoleCallout s = isoHole(c.type);
        c.edit(s);
        EXPECT_EQ(problemOf(s), c.expected) << c.name;
    }
}

TEST(HoleCalloutTest, HoleNumbers) {
    EXPECT_EQ(formatHoleNumber(6.6), "6.6");
    EXPECT_EQ(formatHoleNumber(10), "10");
    EXPECT_EQ(formatHoleNumber(1.0 / 3.0), "0.333333333333");
    EXPECT_EQ(formatHoleNumber(25.4 * 0.281), "7.1374");
    EXPECT_EQ(formatHoleNumber(1e15), "1e+15");
}

}  // namespace
}  // namespace morvi::document
