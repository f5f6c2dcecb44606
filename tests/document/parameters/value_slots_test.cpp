#include "document/parameters/value_slots.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "document/features/feature_record.h"
#include "tests/document/fixtures/feature_records.h"
#include "tests/document/parameters/quantity_kind_letters.h"

namespace morvi::document {
namespace {

using testing::bodyOperationRecord;
using testing::extrusionRecord;

using Slots = std::vector<ValueSlot>;
using quantity_test::A;
using quantity_test::L;
using quantity_test::N;

FeatureRecord helicalSketch(std::uint8_t pitchInput, std::uint8_t extentInput) {
    SketchFeature sketch;
    sketch.header.kind = FeatureKind::sketch;
    HelicalCurveParameters helical;
    helical.diameter = 20;
    helical.pitchInput = pitchInput;
    helical.pitch = 5;
    helical.angle = 10;
    helical.extentInput = extentInput;
    helical.extent = 40;
    helical.revolutions = 8;
    sketch.helicalCurve = helical;
    return FeatureRecord(std::move(sketch));
}

// The slots among 1 to 99 the record has, for owner 0.
Slots slotsOf(const FeatureRecord& record) {
    Slots slots;
    for (ValueSlot slot = 1; slot < 100; ++slot) {
        if (describeValueSlot(&record, slot, 0)) slots.push_back(slot);
    }
    return slots;
}

TEST(ValueSlotsTest, Table) {
    const auto table = valueSlotTable();
    ASSERT_EQ(table.size(), 41U);
    std::set<ValueSlot> numbers;
    for (const ValueSlotDescriptor& d : table) numbers.insert(d.slot);
    EXPECT_EQ(numbers.size(), 41U);
    for (ValueSlot unassigned : {7, 27, 41, 99, 0, -1}) {
        EXPECT_FALSE(isValueSlot(unassigned));
        EXPECT_EQ(valueSlotLabel(unassigned), "");
        EXPECT_EQ(valueSlotKey(unassigned), "");
        EXPECT_EQ(valueSlotKind(unassigned), N);
    }
    EXPECT_EQ(valueSlotKey(24), "k_factor");
    EXPECT_EQ(valueSlotLabel(24), "K-factor");
    EXPECT_EQ(valueSlotKind(14), A);
    EXPECT_EQ(valueSlotKind(64), N);
}

TEST(ValueSlotsTest, WhichSlotsAFeatureHas) {
    const struct Case {
        const char* name;
        FeatureRecord record;
        Slots slots;
    } cases[] = {
        {"extrude", extrusionRecord(FeatureKind::extrude), {1, 2, 3, 4}},
        {"revolved extrude",
         extrusionRecord(FeatureKind::extrude, [](auto& p) { p.revolve.emplace(); }),
         {1, 2, 3, 4, 5}},
        {"surface extrude", extrusionRecord(FeatureKind::surfaceExtrude), {1, 2}},
        {"revolve", extrusionRecord(FeatureKind::revolve, [](auto& p) { p.revolve.emplace(); }), {5}},
        {"sweep", extrusionRecord(FeatureKind::sweep, [](auto& p) { p.sweep.emplace(); }), {6}},
        {"loft", extrusionRecord(FeatureKind::loft, [](auto& p) { p.loft.emplace(); }), {}},
        {"sheet metal base",
         extrusionRecord(FeatureKind::sheetMetalBase, [](auto& p) { p.sheetMetal.emplace(); }),
         {1, 23, 24, 25}},
        {"hole",
         extrusionRecord(FeatureKind::hole, [](auto& p) { p.hole = HoleCallout::forStandard({}); }),
         {10, 11, 12, 13, 14, 15}},
        {"tapped hole",
         extrusionRecord(FeatureKind::hole,
                         [](auto& p) {
                             p.hole = HoleCallout::forStandard({});
                             p.hole->setType(HoleKind::tapped);
                         }),
         {10, 11, 12, 13, 14, 15, 16}},
        {"rib", extrusionRecord(FeatureKind::rib, [](auto& p) { p.rib.emplace(); }), {17}},
        {"split line", extrusionRecord(FeatureKind::splitLine, [](auto& p) { p.splitLine.emplace(); }), {18}},
        {"emboss", extrusionRecord(FeatureKind::emboss, [](auto& p) { p.emboss.emplace(); }), {19}},
        {"linear pattern", bodyOperationRecord(FeatureKind::patternBodies), {30, 31}},
        {"circular pattern",
         bodyOperationRecord(FeatureKind::patternBodies, [](auto& p) { p.patternType = 1; }),
         {30, 32}},
        {"move body", bodyOperationRecord(FeatureKind::moveBodies), {32, 33, 34, 35}},
        {"copy body", bodyOperationRecord(FeatureKind::copyBodies), {33, 34, 35}},
        {"scale body", bodyOperationRecord(FeatureKind::scaleBodies), {37}},
        {"shell", bodyOperationRecord(FeatureKind::shell), {36}},
        {"edge flange without bend radius", bodyOperationRecord(FeatureKind::edgeFlange), {32, 36}},
        {"edge flange",
         bodyOperationRecord(FeatureKind::edgeFlange, [](auto& p) { p.bend.bendRadius = 2; }),
         {26, 32, 36}},
        {"hem", bodyOperationRecord(FeatureKind::hem, [](auto& p) { p.bend.bendRadius = 1; }), {26, 36}},
        {"mirror", bodyOperationRecord(FeatureKind::mirrorBodies), {}},
        {"helix by pitch and revolutions", helicalSketch(1, 2), {60, 61, 64, 65, 66, 67}},
        {"helix by angle and extent", helicalSketch(2, 1), {60, 62, 63, 65, 66, 67}},
        {"origin", FeatureRecord(OriginFeature{}), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(slotsOf(c.record), c.slots) << c.name;
    EXPECT_FALSE(describeValueSlot(nullptr, 1, 0));
}

TEST(ValueSlotsTest, KindsFollowTheTableExceptForDimensions) {
    const FeatureRecord extrude = extrusionRecord(FeatureKind::extrude);
    EXPECT_EQ(describeValueSlot(&extrude, 1, 0), L);
    EXPECT_EQ(describeValueSlot(&extrude, 3, 0), A);
    EXPECT_EQ(describeValueSlot(&extrude, 20, 0), std::nullopt);

    SketchFeature sketch;
    sketch.header.kind = FeatureKind::sketch;
    SketchDimension angle;
    angle.id = EntityId(5, 77);
    angle.kind = "angle";
    angle.value = 30;
    SketchDimension length = angle;
    length.id = EntityId(5, 78);
    length.kind = "distance";
    length.value = 12;
    SketchDimension driven = length;
    driven.id = EntityId(5, 79);
    driven.driving = 0;
    sketch.dimensions = {angle, length, driven};
    const FeatureRecord record(std::move(sketch));
    EXPECT_EQ(describeValueSlot(&record, 50, 77), A);
    EXPECT_EQ(describeValueSlot(&record, 50, 78), L);
    EXPECT_EQ(describeValueSlot(&record, 50, 79), std::nullopt);
    EXPECT_EQ(describeValueSlot(&record, 50, 80), std::nullopt);
    EXPECT_EQ(currentSlotValue(&record, 50, 77), 30.0);
    EXPECT_EQ(currentSlotValue(&record, 50, 78), 12.0);
}

TEST(ValueSlotsTest, KeysResolveAgainstTheFeature) {
    const FeatureRecord extrude = extrusionRecord(FeatureKind::extrude);
    const FeatureRecord hole =
        extrusionRecord(FeatureKind::hole, [](auto& p) { p.hole = HoleCallout::forStandard({}); });
    const FeatureRecord splitLine = extrusionRecord(FeatureKind::splitLine, [](auto& p) { p.splitLine.emplace(); });
    const FeatureRecord revolved = extrusionRecord(FeatureKind::revolve, [](auto& p) { p.revolve.emplace(); });
    const FeatureRecord move = bodyOperationRecord(FeatureKind::moveBodies);
    const FeatureRecord helix = helicalSketch(2, 1);
    SecondaryCoordinateFeature system;
    system.header.kind = FeatureKind::coordinateSystem;
    system.faceSupport = FaceId(5, 3);
    system.offset = 7;
    const FeatureRecord faceSystem(system);
    EXPECT_EQ(findValueSlotByKey(&extrude, "depth", 0), 1);
    EXPECT_EQ(findValueSlotByKey(&hole, "depth", 0), 15);
    EXPECT_EQ(findValueSlotByKey(&splitLine, "depth", 0), 18);
    EXPECT_EQ(findValueSlotByKey(&faceSystem, "offset", 0), 40);
    EXPECT_EQ(findValueSlotByKey(&helix, "offset", 0), 65);
    EXPECT_EQ(findValueSlotByKey(&revolved, "angle", 0), 5);
    EXPECT_EQ(findValueSlotByKey(&move, "angle", 0), 32);
    EXPECT_EQ(findValueSlotByKey(&helix, "angle", 0), 62);
    EXPECT_EQ(findValueSlotByKey(&extrude, "count", 0), std::nullopt);
    EXPECT_EQ(currentSlotValue(&faceSystem, 40, 0), 7.0);
    system.faceSupport.reset();
    const FeatureRecord lineSystem(system);
    EXPECT_EQ(findValueSlotByKey(&lineSystem, "offset", 0), std::nullopt);
}

TEST(ValueSlotsTest, CurrentValuesAndBareBlocks) {
    FeatureRecord hole = extrusionRecord(FeatureKind::hole, [](auto& p) {
        p.hole = HoleCallout::forStandard({});
        p.hole->setType(HoleKind::counterbore);
    });
    EXPECT_EQ(currentSlotValue(&hole, 10, 0), 6.6);
    EXPECT_EQ(currentSlotValue(&hole, 11, 0), 11.0);
    EXPECT_EQ(currentSlotValue(&hole, 15, 0), hole.as<ExtrusionFeature>()->parameters.hole->depth);
    EXPECT_EQ(currentSlotValue(&hole, 16, 0), std::nullopt);

    EdgeFinishFeature chamfer;
    chamfer.header.kind = FeatureKind::chamfer;
    chamfer.parameters.distance = 2;
    const FeatureRecord plainChamfer(chamfer);
    EXPECT_EQ(slotsOf(plainChamfer), Slots{20});
    chamfer.parameters.chamferAngle = 30;
    const FeatureRecord angledChamfer(chamfer);
    EXPECT_EQ(slotsOf(angledChamfer), (Slots{20, 21}));
    EXPECT_EQ(currentSlotValue(&angledChamfer, 21, 0), 30.0);
    EdgeFinishFeature fillet;
    fillet.header.kind = FeatureKind::fillet;
    fillet.parameters.chamferAngle = 30;  // not a chamfer: no angle slot
    fillet.parameters.endRadius = 4;
    const FeatureRecord variableFillet(fillet);
    EXPECT_EQ(slotsOf(variableFillet), (Slots{20, 22}));
    EXPECT_EQ(edgeFinishSlotValue(fillet.parameters, 21), 30.0);  // the bare block has no kind rules
    EXPECT_EQ(edgeFinishSlotValue(chamfer.parameters, 1), std::nullopt);

    BodyOperationParameters pattern;
    pattern.count = 6;
    EXPECT_EQ(bodyOperationSlotValue(pattern, 30), 6.0);
    EXPECT_EQ(bodyOperationSlotValue(pattern, 1), std::nullopt);
    ExtrusionParameters extrusion;
    EXPECT_EQ(extrusionSlotValue(extrusion, 5), std::nullopt);
    EXPECT_EQ(extrusionSlotValue(extrusion, 3), 0.0);
    const FeatureRecord helix = helicalSketch(1, 2);
    EXPECT_EQ(currentSlotValue(&helix, 61, 0), 5.0);
    EXPECT_EQ(currentSlotValue(&helix, 64, 0), 8.0);
    EXPECT_EQ(helicalSlotValue(*helix.as<SketchFeature>()->helicalCurve, 62), std::nullopt);
}

}  // namespace
}  // namespace morvi::document
