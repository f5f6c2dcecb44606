#include "document/holes/hole_cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/messages/catalogue.h"
#include "core/messages/message_lookup.h"
#include "document/holes/hole_callout.h"
#include "document/holes/hole_section_profile.h"
#include "document/holes/hole_tool_body.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/features/coded_error.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::topology {
namespace hole_cut_test {

using document::HoleBottom;
using document::HoleCallout;
using document::HoleExtent;
using document::HoleKind;
using geometry::Point3;
using geometry::Vector3;
using std::numbers::pi;

constexpr std::uint64_t kNamespace = 900;
const geometry::GeometryTolerance kTolerance{};

HoleCallout bore(double diameter, double depth, HoleBottom bottom = HoleBottom::flat) {
    HoleCallout hole;
    hole.standard = document::HoleStandard::custom;
    hole.boreDiameter = diameter;
    hole.depth = depth;
    hole.bottom = bottom;
    return hole;
}

HoleCallout counterbore(double diameter, double depth, double outer, double outerDepth, HoleBottom bottom) {
    HoleCallout hole = bore(diameter, depth, bottom);
    hole.type = HoleKind::counterbore;
    hole.counterboreDiameter = outer;
    hole.counterboreDepth = outerDepth;
    return hole;
}

HoleCallout countersink(double diameter, double depth, double outer, double angle) {
    HoleCallout hole = bore(diameter, depth);
    hole.type = HoleKind::countersink;
    hole.countersinkDiameter = outer;
    hole.countersinkAngle = angle;
    return hole;
}

HoleCallout throughAll(HoleCallout hole) {
    hole.extent = HoleExtent::throughAll;
    return hole;
}

double cylinder(double radius, double height) { return pi * radius * radius * height; }
double cone(double radius, double tipAngle) {
    return pi * radius * radius * radius / std::tan(tipAngle * pi / 360.0) / 3.0;
}
double frustum(double r1, double r2, double height) { return pi * height * (r1 * r1 + r1 * r2 + r2 * r2) / 3.0; }

struct Block {
    double x1, y1, z1;
};

HoleCutResult cut(const Block& block, const std::vector<Point3>& points, const HoleCallout& hole,
                  const std::function<bool()>& cancel = {}, std::span<const std::uint64_t> toolNamespaces = {}) {
    const testing::PlanarSolid solid = testing::makeBlock(11, 0, 0, 0, block.x1, block.y1, block.z1);
    HoleCutResult out;
    cutHoles(out, testing::operandOf(solid, 1), points, Vector3(0, 0, 1), hole, kTolerance, kNamespace, cancel,
             toolNamespaces);
    return out;
}

// Holes drilled down into the top of a 60 x 60 x 20 block: the material left
// is the block less the closed-form volume of the holes.
TEST(HoleCut, RemovesTheClosedFormVolumeOfEveryHole) {
    const Block block{60, 60, 20};
    const double blockVolume = 60.0 * 60.0 * 20.0;
    const Point3 centre(30, 30, 20);
    struct Case {
        const char* name;
        HoleCallout hole;
        std::vector<Point3> points;
        double removed;
        // The rim where the countersink cone meets the placement face comes
        // out of the subtraction 8.4e-6 mm3 (1.2e-10 of the block) away from
        // the closed form; the reference cut meets it to 1e-11.
        double allowance = 1e-9;
    };
    const Case cases[] = {
        {"flat bottom", bore(10, 8), {centre}, cylinder(5, 8)},
        {"118 degree point", bore(10, 8, HoleBottom::point118), {centre}, cylinder(5, 8) + cone(5, 118)},
        {"90 degree point", bore(10, 8, HoleBottom::point90), {centre}, cylinder(5, 8) + cone(5, 90)},
        {"120 degree point", bore(10, 8, HoleBottom::point120), {centre}, cylinder(5, 8) + cone(5, 120)},
        {"counterbore",
         counterbore(6, 10, 11, 4, HoleBottom::point118),
         {centre},
         cylinder(5.5, 4) + cylinder(3, 6) + cone(3, 118)},
        {"countersink ending just above the bore bottom",
         countersink(6, 2.1, 10, 90),
         {centre},
         frustum(5, 3, 2) + cylinder(3, 0.1),
         1e-5},
        {"through, the point ignored", throughAll(bore(10, 0, HoleBottom::point118)), {centre}, cylinder(5, 20)},
        {"three holes",
         bore(10, 8, HoleBottom::point118),
         {{15, 15, 20}, {30, 30, 20}, {45, 45, 20}},
         3 * (cylinder(5, 8) + cone(5, 118))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HoleCutResult out = cut(block, c.points, c.hole);
        ASSERT_EQ(out.code, "") << out.message;
        ASSERT_NE(out.result.brep, nullptr);
        EXPECT_EQ(out.result.brep->storage.bodies.size(), 1u);
        EXPECT_TRUE(validateBrep(*out.result.brep, BrepValidationPolicy{}).valid);
        EXPECT_NEAR(testing::trimmedRegionVolume(*out.result.brep), blockVolume - c.removed, c.allowance);
    }
}

// Drilled along -x into the face x = 40 of a plate with a 1 mm step beyond
// that face elsewhere: the material along the drill spans [-1, 40], so the
// through depth is 40 + max(0.41, 1) = 41 and the hole goes clean through.
TEST(HoleCut, ThroughDepthReachesPastTheFarSideOfTheMaterial) {
    const testing::PlanarSolid stepped =
        testing::makePrism(11, {{0, 0}, {40, 0}, {40, 30}, {41, 30}, {41, 60}, {0, 60}}, 0, 20);
    HoleCutResult out;
    cutHoles(out, testing::operandOf(stepped, 1), {Point3(40, 15, 10)}, Vector3(1, 0, 0), throughAll(bore(10, 0)),
             kTolerance, kNamespace, {});
    ASSERT_EQ(out.code, "") << out.message;
    const double volume = (40.0 * 60.0 + 30.0) * 20.0;
    EXPECT_NEAR(testing::trimmedRegionVolume(*out.result.brep), volume - cylinder(5, 40), 1e-9 * volume);

    const auto tool = holeToolBody(throughAll(bore(10, 0)), Point3(0, 0, 0), Vector3(0, 0, -1), 41.0, kTolerance, 5);
    EXPECT_NEAR(testing::enclosedVolumeOverDomains(*tool), cylinder(5, 41 + 10 * kTolerance.linear), 1e-9);
}

// The record the code and the text of a refusal find in the message
// catalogue, as the user interface looks it up, and the text fits its sentence.
void expectCatalogued(const HoleCutResult& out, std::string_view key) {
    const messages::CatalogueRecord* record = messages::findRecord(out.message, out.code);
    ASSERT_NE(record, nullptr) << out.code;
    EXPECT_EQ(record->key, key);
    EXPECT_EQ(record->code, out.code);
    EXPECT_TRUE(messages::matchTemplate(record->message, out.message).matched) << record->message;
}

TEST(HoleCut, RefusalsNameTheirCauseAndLeaveNoResult) {
    struct Case {
        const char* name;
        Block block;
        std::vector<Point3> points;
        HoleCallout hole;
        std::string code;
        std::string message;
        HolePointIndex failedPoint;
        // The message catalogue's record of the refusal, which the code and
        // the text find; none for the size checks of the callout.
        const char* record;
    };
    const Case cases[] = {
        {"no placement point",
         {60, 60, 20},
         {},
         bore(10, 8),
         "hole_no_points",
         "The placement sketch has no point to place a hole at.",
         {},
         "hole.no_points"},
        {"size problem",
         {60, 60, 20},
         {{30, 30, 20}},
         bore(0, 8),
         "hole_dimension",
         "The bore diameter must be greater than zero.",
         {},
         nullptr},
        {"countersink reaching the bore bottom",
         {60, 60, 20},
         {{30, 30, 20}},
         countersink(6, 2, 10, 90),
         "hole_dimension",
         "The countersink must end above the bottom of the bore.",
         {0, true},
         "hole.countersink_below_bore"},
        {"second point drills out of the material",
         {60, 60, 20},
         {{30, 30, 20}, {30, 30, 0}},
         bore(10, 8),
         "hole_no_material",
         "The hole at point 2 removes no material.",
         {1, true},
         "hole.no_material_at_point"},
        {"point beside the block",
         {60, 60, 20},
         {{80, 30, 20}},
         bore(10, 8),
         "hole_no_material",
         "The hole at point 1 removes no material.",
         {0, true},
         "hole.no_material_at_point"},
        {"through hole across a bar",
         {60, 8, 20},
         {{30, 4, 20}},
         throughAll(bore(10, 0)),
         "cut_disconnected",
         "The holes cut the target into several pieces.",
         {},
         "hole.cut_disconnected"},
        {"two through holes part a bar",
         {60, 16, 20},
         {{30, 4, 20}, {30, 12, 20}},
         throughAll(bore(9, 0)),
         "cut_disconnected",
         "The holes cut the target into several pieces.",
         {},
         "hole.cut_disconnected"},
        {"hole wider than the block",
         {4, 4, 4},
         {{2, 2, 4}},
         throughAll(bore(20, 0)),
         "cut_empty",
         "The holes remove the whole target.",
         {},
         "hole.cut_empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HoleCutResult out = cut(c.block, c.points, c.hole);
        EXPECT_EQ(out.code, c.code);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(out.failedPoint.set, c.failedPoint.set);
        EXPECT_EQ(out.failedPoint.index, c.failedPoint.index);
        EXPECT_EQ(out.result.brep, nullptr);
        if (c.record != nullptr) expectCatalogued(out, c.record);
    }
}

using ContextValues = std::tuple<bool, std::uint32_t, bool, bool, bool, bool, bool, bool, bool, bool>;

ContextValues contextValues() {
    const KernelContext& c = kernelContext();
    return {c.revisionActive,  c.revision,        c.revisionFlag15a, c.revisionFlag15b, c.revisionFlag15c,
            c.revisionFlag16a, c.revisionFlag16b, c.revisionFlag16c, c.revisionFlag21,  c.revisionFlag18};
}

// The cut runs at revision 20 (seen from inside, by the cancel callback) and
// hands the caller's revision back however it ends.
TEST(HoleCut, RunsAtItsOwnRevisionAndRestoresTheCallers) {
    const GeometryRevisionScope caller(7);
    const ContextValues before = contextValues();
    ContextValues atRevision20;
    {
        const GeometryRevisionScope inside(20);
        atRevision20 = contextValues();
    }
    ASSERT_NE(before, atRevision20);

    std::set<std::uint32_t> seen;
    const auto watching = [&] {
        seen.insert(kernelContext().revision);
        return false;
    };
    const HoleCutResult success = cut({60, 60, 20}, {{30, 30, 20}}, bore(10, 8), watching);
    EXPECT_EQ(success.code, "");
    EXPECT_EQ(seen, std::set<std::uint32_t>{20});
    EXPECT_EQ(contextValues(), before);

    const HoleCutResult refused = cut({60, 60, 20}, {{30, 30, 20}}, countersink(6, 2, 10, 90));
    EXPECT_EQ(refused.code, "hole_dimension");
    EXPECT_EQ(contextValues(), before);

    const HoleCutResult cancelled = cut({60, 60, 20}, {{30, 30, 20}}, bore(10, 8), [] { return true; });
    EXPECT_EQ(cancelled.code, "hole_cancelled");
    EXPECT_EQ(cancelled.message, "The hole evaluation was cancelled.");
    expectCatalogued(cancelled, "hole.cancelled");
    EXPECT_EQ(cancelled.result.brep, nullptr);
    EXPECT_EQ(contextValues(), before);

    // Cancelled later, inside the subtraction: the Boolean's own code.
    int calls = 0;
    const HoleCutResult late = cut({60, 60, 20}, {{30, 30, 20}}, bore(10, 8), [&] { return ++calls > 40; });
    EXPECT_NE(late.code, "");
    EXPECT_EQ(late.result.brep, nullptr);
    EXPECT_EQ(contextValues(), before);
}

// Tool i is operand {namespace, i + 1}; its faces carry the tool namespace
// given for it, or namespace + i + 1.
TEST(HoleCut, ToolsCarryTheirOperandIdentitiesAndNamespaces) {
    const std::uint64_t given[] = {500, 600};
    const HoleCutResult out =
        cut({60, 60, 20}, {{15, 15, 20}, {30, 30, 20}, {45, 45, 20}}, bore(10, 8, HoleBottom::point118), {}, given);
    ASSERT_EQ(out.code, "") << out.message;
    std::set<std::pair<std::uint64_t, std::uint64_t>> toolFaces;  // (operand value, face namespace)
    for (const ResultFaceSource& source : out.result.faceSources) {
        if (source.operand == IdentityWords{1, 1}) continue;
        EXPECT_EQ(source.operand.namespaceWord, kNamespace);
        toolFaces.insert({source.operand.value, source.sourceFace.namespaceWord()});
    }
    const std::set<std::pair<std::uint64_t, std::uint64_t>> expected{{1, 500}, {2, 600}, {3, kNamespace + 3}};
    EXPECT_EQ(toolFaces, expected);
    EXPECT_EQ(holeToolOperandId(kNamespace, 2), (IdentityWords{kNamespace, 3}));
}

TEST(HoleSection, OutlinesInRadiusAndDepth) {
    const double b = 1e-4;
    using Points = std::vector<std::pair<double, double>>;
    const double tip118 = 5.0 / std::tan(59.0 * pi / 180.0);
    const double t45 = std::tan(45.0 * pi / 180.0);
    struct Case {
        const char* name;
        HoleCallout hole;
        double depth;
        Points expected;
    };
    const Case cases[] = {
        {"flat", bore(10, 8), 8, {{0, -b}, {5, -b}, {5, 8}, {0, 8}}},
        {"118 degree point", bore(10, 8, HoleBottom::point118), 8, {{0, -b}, {5, -b}, {5, 8}, {0, 8 + tip118}}},
        {"through ignores the point",
         throughAll(bore(10, 0, HoleBottom::point118)),
         41,
         {{0, -b}, {5, -b}, {5, 41}, {0, 41}}},
        {"counterbore",
         counterbore(10, 8, 16, 3, HoleBottom::flat),
         8,
         {{0, -b}, {8, -b}, {8, 3}, {5, 3}, {5, 8}, {0, 8}}},
        {"countersink", countersink(6, 2.1, 10, 90), 2.1, {{0, -b}, {t45 * b + 5, -b}, {3, 2}, {3, 2.1}, {0, 2.1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto section = holeSectionProfile(c.hole, c.depth, b);
        ASSERT_EQ(section.size(), c.expected.size());
        for (std::size_t i = 0; i < section.size(); ++i) {
            EXPECT_NEAR(section[i].u, c.expected[i].first, 1e-12) << i;
            EXPECT_NEAR(section[i].v, c.expected[i].second, 1e-12) << i;
        }
    }
    EXPECT_NEAR(tip118, 3.004, 5e-4);
}

TEST(HoleSection, RadialDirectionIsUnitAndPerpendicular) {
    struct Case {
        Vector3 direction;
        Vector3 expected;
    };
    const double s = std::sqrt(1.0 - 0.95 * 0.95);
    const Case cases[] = {
        {Vector3(0, 0, -1), Vector3(0, 1, 0)},               // helper (1, 0, 0)
        {Vector3(1, 0, 0), Vector3(0, 1, 0)},                // helper (0, 0, 1)
        {Vector3(s, 0, 0.95), Vector3(0, -0.95, 0) / 0.95},  // |z| 0.95 takes (1, 0, 0)
        {Vector3(0, s, 0.85), Vector3(-1, 0, 0)},            // |z| 0.85 takes (0, 0, 1)
    };
    for (const Case& c : cases) {
        const Vector3 radial = holeRadialDirection(c.direction);
        EXPECT_NEAR(radial.x(), c.expected.x(), 1e-12);
        EXPECT_NEAR(radial.y(), c.expected.y(), 1e-12);
        EXPECT_NEAR(radial.z(), c.expected.z(), 1e-12);
    }
}

TEST(HoleSection, CodedTextsSplitAtTheFirstColon) {
    using Split = std::pair<std::string, std::string>;
    EXPECT_EQ(splitCodedText("hole_dimension: The bore: too small."),
              (Split{"hole_dimension", "The bore: too small."}));
    EXPECT_EQ(splitCodedText("no code here"), (Split{"no code here", "no code here"}));
    EXPECT_EQ(splitCodedText("a:b"), (Split{"a:b", "a:b"}));
    EXPECT_EQ(splitCodedText(""), (Split{"", ""}));
}

}  // namespace hole_cut_test
}  // namespace morvi::topology
