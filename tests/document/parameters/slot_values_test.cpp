#include "document/parameters/slot_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "document/features/feature_record.h"
#include "tests/document/fakes/fake_sketch_services.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/feature_records.h"

namespace morvi::document {
namespace {

using testing::bodyOperationRecord;
using testing::extrusionRecord;

const double inf = std::numeric_limits<double>::infinity();

FeatureRecord sketchWithDimensions() {
    SketchFeature sketch;
    sketch.header.kind = FeatureKind::sketch;
    sketch.header.name = "Sketch1";
    SketchDimension angle;
    angle.id = EntityId(5, 41);
    angle.kind = "angle";
    angle.value = 30;
    SketchDimension length;
    length.id = EntityId(5, 42);
    length.kind = "distance";
    length.value = 12;
    sketch.dimensions = {angle, length};
    return FeatureRecord(std::move(sketch));
}

// "ok" and the record changed, or the refusal with the record unchanged.
std::string apply(FeatureRecord& record, ValueSlot slot, double value, std::uint64_t owner = 0) {
    const FeatureRecord before = record;
    try {
        applySlotValue(record, slot, owner, value);
        return "ok";
    } catch (const std::invalid_argument& error) {
        EXPECT_TRUE(record == before) << "a refused value changed the record";
        return error.what();
    }
}

class SlotValuesTest : public ::testing::Test {
protected:
    testing::ScopedFakeServices services;
    testing::ScopedFakeSketchServices solver;
};

TEST_F(SlotValuesTest, BoundsOfEveryFamily) {
    const auto extrude = [] {
        return extrusionRecord(FeatureKind::extrude, [](auto& p) {
            p.taper = 5;
            p.startOffset = 5;
        });
    };
    const auto revolve = [] { return extrusionRecord(FeatureKind::revolve, [](auto& p) { p.revolve.emplace(); }); };
    const auto sweep = [] { return extrusionRecord(FeatureKind::sweep, [](auto& p) { p.sweep.emplace(); }); };
    const auto sheet = [] {
        return extrusionRecord(FeatureKind::sheetMetalBase, [](auto& p) { p.sheetMetal.emplace(); });
    };
    const auto emboss = [] { return extrusionRecord(FeatureKind::emboss, [](auto& p) { p.emboss.emplace(); }); };
    const auto rib = [] { return extrusionRecord(FeatureKind::rib, [](auto& p) { p.rib.emplace(); }); };
    const auto chamfer = [] {
        EdgeFinishFeature f;
        f.header.kind = FeatureKind::chamfer;
        f.parameters.chamferAngle = 45;
        return FeatureRecord(f);
    };
    const auto pattern = [] { return bodyOperationRecord(FeatureKind::patternBodies); };
    const auto move = [] { return bodyOperationRecord(FeatureKind::moveBodies); };
    const auto system = [] {
        SecondaryCoordinateFeature s;
        s.header.kind = FeatureKind::coordinateSystem;
        s.faceSupport = FaceId(5, 1);
        return FeatureRecord(s);
    };
    const struct Case {
        std::function<FeatureRecord()> make;
        ValueSlot slot;
        double value;
        std::string expected;
    } cases[] = {
        {extrude, 1, 1000000, "ok"},
        {extrude, 1, 1000000.5, "a length greater than 0 is needed"},
        {extrude, 1, 0, "a length greater than 0 is needed"},
        {extrude, 2, -5, "a length greater than 0 is needed"},
        {extrude, 3, 88.9, "ok"},
        {extrude, 3, 89, "a taper under 89 degrees is needed"},
        {extrude, 3, -89, "a taper under 89 degrees is needed"},
        {extrude, 4, -1000000, "ok"},
        {extrude, 4, 1000000.5, "the offset is too large"},
        {extrude, 20, 1, "the feature has no such value"},
        {extrude, 1, inf, "the value is not finite"},
        {revolve, 5, 360, "ok"},
        {revolve, 5, 0, "an angle from 0 to 360 degrees is needed"},
        {sweep, 6, -3600, "ok"},
        {sweep, 6, 3600.5, "a twist from -3600 to 3600 degrees is needed"},
        {sheet, 24, 0, "ok"},
        {sheet, 24, 1, "ok"},
        {sheet, 24, 1.01, "a K-factor from 0 to 1 is needed"},
        {sheet, 23, 0, "a length greater than 0 is needed"},
        {sheet, 25, 2, "ok"},
        {emboss, 19, 1000, "ok"},
        {emboss, 19, 1000.5, "a height greater than 0 and at most 1000 mm is needed"},
        {rib, 17, 3, "ok"},
        {chamfer, 21, 89.9, "ok"},
        {chamfer, 21, 90, "an angle between 0 and 90 degrees is needed"},
        {chamfer, 20, -1, "a length greater than 0 is needed"},
        {pattern, 30, 2.0000000001, "ok"},
        {pattern, 30, 2.5, "a whole number is needed"},
        {pattern, 30, 257, "a count from 2 to 256 is needed"},
        {pattern, 30, 1, "a count from 2 to 256 is needed"},
        {pattern, 31, -1, "body_pattern_spacing_invalid: use a positive spacing"},
        {move, 33, -1e300, "ok"},  // no bound of its own
        {move, 33, inf, "the value is not finite"},
        {system, 40, -1000000, "ok"},
        {system, 40, 1000001, "the offset is too large"},
    };
    for (const Case& c : cases) {
        FeatureRecord record = c.make();
        EXPECT_EQ(apply(record, c.slot, c.value), c.expected) << "slot " << c.slot << " value " << c.value;
    }
}

TEST_F(SlotValuesTest, ValuesLandInTheirFields) {
    FeatureRecord pattern = bodyOperationRecord(FeatureKind::patternBodies);
    ASSERT_EQ(apply(pattern, 30, 2.0000000001), "ok");
    EXPECT_EQ(pattern.as<BodyInstanceFeature>()->parameters.count, 2U);

    EdgeFinishFeature fillet;
    fillet.header.kind = FeatureKind::fillet;
    fillet.parameters.endRadius = 1;
    FeatureRecord finish(fillet);
    ASSERT_EQ(apply(finish, 22, 3.5), "ok");
    ASSERT_EQ(apply(finish, 20, 2.5), "ok");
    EXPECT_EQ(finish.as<EdgeFinishFeature>()->parameters.endRadius, 3.5);
    EXPECT_EQ(finish.as<EdgeFinishFeature>()->parameters.distance, 2.5);

    SketchFeature helical;
    helical.header.kind = FeatureKind::sketch;
    helical.helicalCurve.emplace();
    helical.helicalCurve->pitchInput = 2;
    FeatureRecord helix(helical);
    ASSERT_EQ(apply(helix, 62, 12.5), "ok");
    EXPECT_EQ(helix.as<SketchFeature>()->helicalCurve->angle, 12.5);
    EXPECT_EQ(apply(helix, 61, 2), "the feature has no such value");
}

TEST_F(SlotValuesTest, TaperAndStartOffsetKeepTheirZeroness) {
    FeatureRecord tapered = extrusionRecord(FeatureKind::extrude, [](auto& p) { p.taper = 5; });
    EXPECT_EQ(apply(tapered, 3, 0),
              "a taper cannot change between zero and non-zero through a value; edit the feature");
    EXPECT_EQ(apply(tapered, 3, -0.0),
              "a taper cannot change between zero and non-zero through a value; edit the feature");
    EXPECT_EQ(apply(tapered, 3, -3), "ok");
    FeatureRecord straight = extrusionRecord(FeatureKind::extrude);
    EXPECT_EQ(apply(straight, 3, 2),
              "a taper cannot change between zero and non-zero through a value; edit the feature");
    EXPECT_EQ(apply(straight, 3, 0), "ok");
    EXPECT_EQ(apply(straight, 4, 1),
              "a start offset cannot change between zero and non-zero through a value; edit the feature");
    FeatureRecord offset = extrusionRecord(FeatureKind::extrude, [](auto& p) { p.startOffset = -2; });
    EXPECT_EQ(apply(offset, 4, 0),
              "a start offset cannot change between zero and non-zero through a value; edit the feature");
    EXPECT_EQ(apply(offset, 4, 7), "ok");
}

TEST_F(SlotValuesTest, SweepTwistMovesTheVersionWithIt) {
    const auto version = [](const FeatureRecord& r) { return r.header().version(); };
    FeatureRecord sweep = extrusionRecord(FeatureKind::sweep, [](auto& p) { p.sweep.emplace(); });
    sweep.header().setVersion({1, 7, 1});
    ASSERT_EQ(apply(sweep, 6, 45), "ok");
    EXPECT_EQ(version(sweep), (FeatureVersion{3, 5, 1}));
    ASSERT_EQ(apply(sweep, 6, 90), "ok");
    EXPECT_EQ(version(sweep), (FeatureVersion{3, 5, 1}));
    ASSERT_EQ(apply(sweep, 6, -0.0), "ok");
    EXPECT_EQ(version(sweep), (FeatureVersion{1, 7, 1}));  // the current Sweep row
    EXPECT_FALSE(std::signbit(sweep.as<ExtrusionFeature>()->parameters.sweep->twist));

    // The variant rows of the version table, not older evaluators.
    FeatureRecord fromOtherEnd = extrusionRecord(FeatureKind::sweep, [](auto& p) {
        p.sweep.emplace();
        p.sweep->pathStart = 2;
        p.sweep->twist = 10;
    });
    ASSERT_EQ(apply(fromOtherEnd, 6, 0), "ok");
    EXPECT_EQ(version(fromOtherEnd), (FeatureVersion{2, 7, 1}));
    FeatureRecord guided = extrusionRecord(FeatureKind::sweep, [](auto& p) {
        p.sweep.emplace();
        p.sweep->guide.feature = FeatureId(1, 9);
    });
    ASSERT_EQ(apply(guided, 6, 30), "ok");
    EXPECT_EQ(version(guided), (FeatureVersion{4, 5, 1}));
}

TEST_F(SlotValuesTest, HoleValuesAreCheckedAsAWhole) {
    FeatureRecord hole = extrusionRecord(FeatureKind::hole, [](auto& p) {
        p.hole = HoleCallout::forStandard(HoleStandard::isoMetric);
        p.hole->setType(HoleKind::counterbore);
    });
    const HoleCallout& callout = *hole.as<ExtrusionFeature>()->parameters.hole;
    EXPECT_EQ(apply(hole, 12, callout.depth), "The counterbore depth must be less than the depth 12 mm.");
    ASSERT_EQ(apply(hole, 11, 12), "ok");
    EXPECT_EQ(callout.counterboreDiameter, 12.0);
    EXPECT_TRUE(callout.isOverridden(1));

    FeatureRecord tapped = extrusionRecord(FeatureKind::hole, [](auto& p) {
        p.hole = HoleCallout::forStandard(HoleStandard::isoMetric);
        p.hole->setType(HoleKind::tapped);
        p.hole->extent = HoleExtent::throughAll;
        p.hole->setThreadThroughAll(true);
    });
    ASSERT_EQ(apply(tapped, 16, 8), "ok");
    EXPECT_FALSE(tapped.as<ExtrusionFeature>()->parameters.hole->thread->throughAll);
}

TEST_F(SlotValuesTest, SketchDimensions) {
    FeatureRecord sketch = sketchWithDimensions();
    EXPECT_EQ(apply(sketch, 50, 179.9, 41), "ok");
    EXPECT_EQ(apply(sketch, 50, 180, 41), "an angle under 180 degrees is needed");
    EXPECT_EQ(apply(sketch, 50, 0, 42), "a value greater than 0 is needed");
    EXPECT_EQ(apply(sketch, 50, 500, 42), "ok");
    EXPECT_EQ(apply(sketch, 50, 5, 43), "the feature has no such value");
    EXPECT_EQ(sketch.as<SketchFeature>()->dimensions[1].value, 500.0);

    SketchFeature& solved = *sketch.as<SketchFeature>();
    EXPECT_NO_THROW(solveChangedSketch(solved));
    solver.setup.solverSucceeds = false;
    solver.setup.reason = "dimension 500 cannot be met";
    EXPECT_EQ(testing::failureText([&] { solveChangedSketch(solved); }),
              "sketch_unsolvable: Sketch1 cannot be solved with its new dimensions (dimension 500 cannot be met)");
    solver.setup.reason.clear();
    EXPECT_EQ(testing::failureText([&] { solveChangedSketch(solved); }),
              "sketch_unsolvable: Sketch1 cannot be solved with its new dimensions");
}

TEST_F(SlotValuesTest, LinkedExpressions) {
    const std::vector<ExpressionVariable> values{{"wall", 2.0, QuantityKind::length}, {"n", 3.0, QuantityKind::number}};
    EXPECT_EQ(evaluateValueLink(values, "3 * wall", QuantityKind::length, 1), 6.0);
    EXPECT_EQ(evaluateValueLink(values, "N + 1e-10", QuantityKind::number, 30), 3.0000000001);
    const auto failure = [&](const char* text, QuantityKind kind, ValueSlot slot) {
        return testing::failureText([&] { (void)evaluateValueLink(values, text, kind, slot); });
    };
    EXPECT_EQ(failure("2 * 3 mm", QuantityKind::length, 1), "a linked value must name a parameter");
    EXPECT_EQ(failure("n / 2", QuantityKind::number, 30), "a whole number is needed");
    EXPECT_EQ(failure("wall + 2", QuantityKind::length, 1), "Cannot add a length and a number");
    EXPECT_EQ(failure("wall", QuantityKind::angle, 3), "An angle is needed here, not a length");
    EXPECT_TRUE(linkedValuesAgree(10.000000001, 10.0));
    EXPECT_FALSE(linkedValuesAgree(10.0000001, 10.0));
    EXPECT_TRUE(linkedValuesAgree(1e-10, 0.0));
    EXPECT_FALSE(linkedValuesAgree(2e-9, 0.0));
}

}  // namespace
}  // namespace morvi::document
