#include "document/coordinate_systems/coordinate_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "document/state/document_state.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/state_builder.h"
#include "tests/topology/support/brep_fixtures.h"

namespace morvi::document {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::Point3;
using geometry::Transform3;
using geometry::Vector3;
using testing::documentNamespace;

void expectPoint(const Point3& actual, double x, double y, double z) {
    EXPECT_NEAR(actual.x(), x, 1e-12);
    EXPECT_NEAR(actual.y(), y, 1e-12);
    EXPECT_NEAR(actual.z(), z, 1e-12);
}

void expectDirection(const Direction3& actual, double x, double y, double z) {
    expectPoint(Point3(actual.x(), actual.y(), actual.z()), x, y, z);
}

// A sketch 10 mm above the XY plane with lines L1 (0,0)-(10,0), L2
// (0,0)-(0,5), L3 (10,0)-(0,0), L4 (0,0)-(5,5), a point-length line L5 and a
// circle; an Extrude of depth 10 whose top face (in the fake services) lies
// at z = 10; a sketch on the XY plane with one line.
class CoordinateFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        sketch = b.addSketch();
        SketchFeature& s = b.sketch(sketch);
        s.header.name = "Sketch1";
        s.frame = AxisPlacement3(Point3(0, 0, 10), Direction3(0, 0, 1), Direction3(1, 0, 0));
        s.entities.clear();
        const auto line = [&](std::uint64_t value, double u0, double v0, double u1, double v1) {
            s.entities.push_back(SketchLineEntity{SketchEntityId(documentNamespace, value), {u0, v0}, {u1, v1}});
            return SketchEntityId(documentNamespace, value);
        };
        l1 = line(501, 0, 0, 10, 0);
        l2 = line(502, 0, 0, 0, 5);
        l3 = line(503, 10, 0, 0, 0);
        l4 = line(504, 0, 0, 5, 5);
        l5 = line(505, 3, 3, 3, 3);
        circle = SketchEntityId(documentNamespace, 506);
        s.entities.push_back(SketchCircleEntity{circle, {0, 0}, 2});
        extrude = b.addExtrude(sketch, 10.0);
        ground = b.addSketch();
        b.sketch(ground).entities.front() = SketchLineEntity{SketchEntityId(documentNamespace, 601), {0, 0}, {4, 0}};
    }

    SecondaryCoordinateFeature faceSystem(const SketchEntityId& line, double offset, std::uint8_t originEnd) {
        SecondaryCoordinateFeature system;
        system.header.id = FeatureId(documentNamespace, 800);
        system.header.kind = FeatureKind::coordinateSystem;
        system.firstAxis = {sketch, line};
        system.faceSupport = b.topFaceOf(extrude);
        system.offset = offset;
        system.firstEnd = originEnd;
        return system;
    }

    SecondaryCoordinateFeature lineSystem(const SketchEntityId& first, const SketchEntityId& second) {
        SecondaryCoordinateFeature system;
        system.header.id = FeatureId(documentNamespace, 801);
        system.header.kind = FeatureKind::coordinateSystem;
        system.firstAxis = {sketch, first};
        system.secondAxis = {sketch, second};
        return system;
    }

    testing::ScopedFakeServices services;
    testing::StateBuilder b;
    FeatureId sketch, extrude, ground;
    SketchEntityId l1, l2, l3, l4, l5, circle;
};

TEST_F(CoordinateFramesTest, FaceModeLiftsTheLineAlongTheNormal) {
    const SecondaryCoordinateFeature system = evaluateSecondaryCoordinate(b.state, faceSystem(l1, 5, 1), false);
    ASSERT_EQ(system.error, "");
    expectPoint(system.placement.origin(), 10, 0, 15);
    expectDirection(system.placement.axis(), 0, 0, 1);
    expectDirection(system.placement.xDirection(), -1, 0, 0);
    expectDirection(system.placement.yDirection(), 0, -1, 0);
    EXPECT_EQ(evaluateSecondaryCoordinate(b.state, faceSystem(l1, 1000000, 0), false).error, "");
}

TEST_F(CoordinateFramesTest, FaceModeFailuresKeepThePlacement) {
    const AxisPlacement3 previous(Point3(1, 2, 3), Direction3(0, 1, 0), Direction3(1, 0, 0));
    const struct Case {
        std::function<void(SecondaryCoordinateFeature&)> edit;
        const char* error;
    } cases[] = {
        {[](auto& s) { s.offset = 1000000.5; }, "Use an offset of at most 1000000 mm"},
        {[](auto& s) { s.offset = std::nan(""); }, "Use an offset of at most 1000000 mm"},
        {[](auto& s) { s.firstEnd = 2; }, "Invalid coordinate origin end"},
        {[&](auto& s) {
             s.firstAxis = {ground, SketchEntityId(documentNamespace, 601)};
         },
         "The line or edge must lie in the face's plane"},
        {[&](auto& s) { s.firstAxis.straight = l5; }, "Source line or edge is degenerate"},
        {[](auto& s) { s.faceSupport = FaceId(documentNamespace, 9999); }, "Select a planar face"},
        {[&](auto& s) { s.firstAxis.straight = circle; }, "Select a straight sketch line"},
        {[&](auto& s) { s.firstAxis.feature = FeatureId(documentNamespace, 9999); }, "Source feature is missing"},
    };
    for (const auto& c : cases) {
        SecondaryCoordinateFeature system = faceSystem(l1, 5, 0);
        system.placement = previous;
        c.edit(system);
        const SecondaryCoordinateFeature evaluated = evaluateSecondaryCoordinate(b.state, system, false);
        EXPECT_EQ(evaluated.error, c.error);
        EXPECT_EQ(evaluated.placement, previous);
    }
}

TEST_F(CoordinateFramesTest, TwoLinesSharingAnEnd) {
    SecondaryCoordinateFeature system = lineSystem(l2, l1);
    system.firstEnd = 1;  // stale ends are found again when asked
    const SecondaryCoordinateFeature found = evaluateSecondaryCoordinate(b.state, system, true);
    ASSERT_EQ(found.error, "");
    EXPECT_EQ(found.firstEnd, 0);
    EXPECT_EQ(found.secondEnd, 0);
    expectPoint(found.placement.origin(), 0, 0, 10);
    expectDirection(found.placement.xDirection(), 0, 1, 0);
    expectDirection(found.placement.axis(), 0, 0, -1);
    expectDirection(found.placement.yDirection(), 1, 0, 0);

    EXPECT_EQ(evaluateSecondaryCoordinate(b.state, lineSystem(l1, l3), true).error,
              "Lines or edges must share exactly one endpoint");
    EXPECT_EQ(evaluateSecondaryCoordinate(b.state, lineSystem(l1, l1), true).error,
              "Select two distinct lines or edges");
    EXPECT_EQ(evaluateSecondaryCoordinate(b.state, lineSystem(l1, l4), true).error,
              "Lines or edges must be perpendicular");
    EXPECT_EQ(evaluateSecondaryCoordinate(b.state, lineSystem(l1, l5), true).error,
              "Source line or edge is degenerate");

    // The lines move apart: the stored ends no longer meet.
    std::get<SketchLineEntity>(*b.sketch(sketch).findEntity(l2)).start = {0, 1};
    const SecondaryCoordinateFeature moved = evaluateSecondaryCoordinate(b.state, found, false);
    EXPECT_EQ(moved.error, "Lines or edges no longer share the selected endpoint");
    EXPECT_EQ(moved.placement, found.placement);
    SecondaryCoordinateFeature fixed = found;
    fixed.fixed = true;
    fixed.error = "old";
    const SecondaryCoordinateFeature kept = evaluateSecondaryCoordinate(b.state, fixed, false);
    EXPECT_EQ(kept.error, "");
    EXPECT_EQ(kept.placement, found.placement);
}

TEST_F(CoordinateFramesTest, ModelEdgesThroughBodyAndFeaturePlacements) {
    const topology::testing::BoxFixture box = topology::testing::makeBox(7, 2, 3, 4);
    ExtrusionFeature& feature = b.extrusion(extrude);
    feature.brep = box.brep;
    // A quarter turn about z, then a lift: the body's placement acts first.
    feature.placement = Transform3::fromAxes(Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1), Point3(0, 0, 0));
    BrepBodyRecord& body = b.body(b.bodyOf(extrude));
    body.placement = Transform3::fromAxes(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Point3(5, 0, 0));
    const topology::Edge& kernelEdge = box.brep->storage.edges.front();
    body.edges.front().brepEdge = kernelEdge.id;
    const EdgeId edge = body.edges.front().documentEdge;

    const StraightSegment segment = straightReferenceSegment(b.state, {extrude, edge});
    const Point3 start = box.brep->findVertex(kernelEdge.start)->position;
    const Point3 end = box.brep->findVertex(kernelEdge.end)->position;
    expectPoint(segment.start, -start.y(), start.x() + 5, start.z());
    expectPoint(segment.end, -end.y(), end.x() + 5, end.z());

    const auto failure = [&](const StraightReference& reference) {
        return testing::failureText([&] { (void)straightReferenceSegment(b.state, reference); });
    };
    EXPECT_EQ(failure({extrude, EdgeId(documentNamespace, 9999)}), "Source edge is missing");
    EXPECT_EQ(failure({sketch, edge}), "Source edge is missing");
    EXPECT_EQ(failure({extrude, l1}), "Select a straight sketch line");

    const topology::testing::CylinderFixture cylinder = topology::testing::makeClosedCylinder();
    feature.brep = cylinder.brep;
    for (const topology::Edge& candidate : cylinder.brep->storage.edges) {
        if (candidate.id == cylinder.seam) continue;
        body.edges.front().brepEdge = candidate.id;
        break;
    }
    EXPECT_EQ(failure({extrude, edge}), "Select a straight model edge");
    body.edges.front().brepEdge = cylinder.seam;
    EXPECT_EQ(failure({extrude, edge}), "ok");
}

TEST_F(CoordinateFramesTest, SpatialSketchLinesUseTheirExactEnds) {
    SketchFeature& s = b.sketch(ground);
    s.sketchKind = SketchKind::spatial;
    s.frame = AxisPlacement3(Point3(0, 0, 1), Direction3(0, 0, 1), Direction3(0, 1, 0));
    const SketchEntityId line(documentNamespace, 601);
    SpatialPlacement placement{line,
                               AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                               {},
                               {Point3(1, 2, 3), Point3(4, 5, 6)}};
    s.spatialPlacements = {placement};
    const StraightSegment segment = straightReferenceSegment(b.state, {ground, line});
    expectPoint(segment.start, -2, 1, 4);
    expectPoint(segment.end, -5, 4, 7);
}

TEST_F(CoordinateFramesTest, PlacementsForSketchesAndCurves) {
    SecondaryCoordinateFeature good = faceSystem(l1, 0, 0);
    good.placement = evaluateSecondaryCoordinate(b.state, good, false).placement;
    SecondaryCoordinateFeature hidden = faceSystem(l1, 2, 0);
    hidden.header.id = FeatureId(documentNamespace, 802);
    hidden.visible = false;
    SecondaryCoordinateFeature broken = faceSystem(l1, 2, 0);
    broken.header.id = FeatureId(documentNamespace, 803);
    broken.firstEnd = 5;
    broken.error = "Invalid coordinate origin end";
    SecondaryCoordinateFeature suppressed = faceSystem(l1, 3, 0);
    suppressed.header.id = FeatureId(documentNamespace, 804);
    b.state.features.emplace_back(good);
    b.state.features.emplace_back(hidden);
    b.state.features.emplace_back(broken);
    b.state.features.emplace_back(suppressed);
    b.state.retainedSuppressions[suppressed.header.id] = {SuppressionKind::user, ""};

    const CoordinateFrameLookup frames = equationCurveSystemFrames(b.state);
    EXPECT_EQ(frames(b.state.features.front().id()), b.state.originFrame);
    expectPoint(frames(good.header.id).origin(), 0, 0, 10);
    expectPoint(coordinateSystemPlacement(b.state, hidden.header.id).origin(), 0, 0, 12);
    const auto failure = [&](const FeatureId& id) {
        return testing::failureText([&] { (void)coordinateSystemPlacement(b.state, id); });
    };
    EXPECT_EQ(failure(broken.header.id), "Invalid coordinate origin end");
    EXPECT_EQ(failure(sketch), "Select a valid coordinate system feature before entering a 3D sketch");
    EXPECT_EQ(failure(FeatureId(documentNamespace, 9999)),
              "Select a valid coordinate system feature before entering a 3D sketch");

    const auto ids = [](const std::vector<SecondaryCoordinateFeature>& systems) {
        std::vector<FeatureId> result;
        for (const auto& s : systems) result.push_back(s.header.id);
        return result;
    };
    EXPECT_EQ(ids(secondaryCoordinateFeatures(b.state, std::nullopt)), std::vector<FeatureId>{good.header.id});
    EXPECT_EQ(ids(secondaryCoordinateFeatures(b.state, hidden.header.id)),
              (std::vector<FeatureId>{good.header.id, hidden.header.id}));
    b.state.rollbackMarker = extrude;
    EXPECT_TRUE(secondaryCoordinateFeatures(b.state, hidden.header.id).empty());
}

}  // namespace
}  // namespace morvi::document
