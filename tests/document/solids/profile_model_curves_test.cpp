#include "document/solids/profile_model_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>

#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace profile_model_curves_test {

using geometry::ParameterPoint2;
using geometry::Point3;
using std::numbers::pi;
using testing::curveId;
using testing::planarSketch;
using topology::SplineRecord;

double distance(const Point3& a, const Point3& b) { return (a - b).length(); }

Point3 pointOf(const SplineRecord& record, double t) { return topology::evaluateSplineRecord(record, t).point; }

std::string refusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no refusal";
}

// A planar sketch tilted out of the world planes.
SketchFeature tiltedSketch(std::vector<SketchEntity> entities) {
    return testing::planarSketchOn(std::move(entities), Point3(1, 2, 3), geometry::Vector3(0, 1, 1),
                                   geometry::Vector3(1, 0, 0));
}

Point3 modelPointOf(const SketchFeature& sketch, const ParameterPoint2& p) {
    return sketch.frame.toTransform().applyToPoint(Point3(p.u, p.v, 0));
}

TEST(ProfileModelCurves, ConicsBecomeExactQuarterTurnPieces) {
    struct Case {
        double sweep;
        std::size_t pieces;
    };
    const double r = 2.5;
    for (const Case c : {Case{2 * pi, 4}, Case{pi / 2, 1}, Case{pi / 2 * (1 + 1e-5), 2}, Case{-3 * pi / 2, 3}}) {
        const SketchFeature sketch = tiltedSketch({testing::arcCurve(1, 4, -1, r, 0.3, c.sweep)});
        const SketchEntity& arc = sketch.entities[0];
        const std::vector<SplineRecord> records =
            profileModelCurves(arc, sketchEntityModelFrame(sketch, arc), 0.3, 0.3 + c.sweep);
        ASSERT_EQ(records.size(), c.pieces) << c.sweep;
        const Point3 centre = modelPointOf(sketch, {4, -1});
        for (std::size_t k = 0; k < records.size(); ++k) {
            const double t0 = 0.3 + c.sweep * static_cast<double>(k) / static_cast<double>(c.pieces);
            EXPECT_LT(distance(pointOf(records[k], 0), modelPointOf(sketch, sketchEntityPoint(arc, t0))), 1e-12);
            for (int i = 0; i <= 8; ++i) EXPECT_NEAR(distance(pointOf(records[k], i / 8.0), centre), r, 1e-12);
        }
        EXPECT_LT(distance(pointOf(records.back(), 1), modelPointOf(sketch, sketchEntityPoint(arc, 0.3 + c.sweep))),
                  1e-12);
    }

    const SketchFeature ellipseSketch = planarSketch({testing::ellipseCurve(1, 0, 0, 5, 2, 0.0, 0.0, 2 * pi)});
    const SketchEntity& ellipse = ellipseSketch.entities[0];
    const std::vector<SplineRecord> quarters =
        profileModelCurves(ellipse, sketchEntityModelFrame(ellipseSketch, ellipse), 0, 2 * pi);
    ASSERT_EQ(quarters.size(), 4u);
    for (const SplineRecord& record : quarters) {
        for (int i = 0; i <= 8; ++i) {
            const Point3 p = pointOf(record, i / 8.0);
            EXPECT_NEAR(p.x() * p.x() / 25 + p.y() * p.y() / 4, 1.0, 1e-12);
        }
    }

    const std::vector<SplineRecord> empty =
        profileModelCurves(ellipse, sketchEntityModelFrame(ellipseSketch, ellipse), 1.0, 1.0);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].weights, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(empty[0].controlPoints[0], empty[0].controlPoints[1]);
    EXPECT_EQ(empty[0].controlPoints[1], empty[0].controlPoints[2]);
}

TEST(ProfileModelCurves, SplinesAreCopiedCutOrReversed) {
    const SketchFeature sketch = tiltedSketch({testing::splineCurve(1, {{0, 0}, {2, 3}, {5, 3}, {7, 0}, {9, -2}})});
    const SketchEntity& entity = sketch.entities[0];
    const auto& spline = std::get<SketchSplineEntity>(entity);
    const SketchEntityFrame frame = sketchEntityModelFrame(sketch, entity);
    const std::vector<SplineRecord> whole = profileModelCurves(entity, frame, 0, 1);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].knots, spline.knots);
    EXPECT_EQ(whole[0].controlPoints.size(), spline.controls.size());
    for (int i = 0; i <= 10; ++i)
        EXPECT_LT(distance(pointOf(whole[0], i / 10.0), modelPointOf(sketch, sketchEntityPoint(entity, i / 10.0))),
                  1e-12);

    const std::vector<SplineRecord> backwards = profileModelCurves(entity, frame, 0.8, 0.1);
    ASSERT_EQ(backwards.size(), 1u);
    EXPECT_NEAR(backwards[0].knots.front(), 0.1, 1e-15);
    EXPECT_NEAR(backwards[0].knots.back(), 0.8, 1e-15);
    for (int i = 0; i <= 10; ++i) {
        const double t = 0.1 + 0.07 * i;
        // Run backwards: its parameter 0.1 sits at the entity's 0.8.
        EXPECT_LT(distance(pointOf(backwards[0], t), modelPointOf(sketch, sketchEntityPoint(entity, 0.9 - t))), 1e-12);
    }
}

TEST(ProfileModelCurves, SpatialEntitiesGoThroughTheirPlacement) {
    testing::SpatialSketch spatial;
    spatial.sketch.frame = testing::frameAt({10, 0, -4}, {1, 0, 1}, {0, 1, 0});
    const geometry::AxisPlacement3 placement = testing::frameAt({1, 2, 3}, {0, 1, 1}, {1, 0, 0});
    const SketchEntityId splineId = spatial.spline(placement, {{0, 0}, {2, 1}, {4, -1}, {6, 0}}, {0.0, 1.5, -0.5, 2.0});
    const SketchEntityId lineId = spatial.line({0, 0, 0}, {3, 4, 12});
    const SketchFeature& sketch = spatial.sketch;
    const geometry::Transform3 sketchToModel = sketch.frame.toTransform();

    const SketchEntity& splineEntity = *sketch.findEntity(splineId);
    const SketchEntityFrame frame = sketchEntityModelFrame(sketch, splineEntity);
    ASSERT_TRUE(frame.twoStep.has_value());
    const SplineRecord record = profileModelCurves(splineEntity, frame, 0, 1).front();
    for (int i = 0; i <= 10; ++i) {
        const Point3 expected = sketchToModel.applyToPoint(spatial.placed(splineId).pointAt(i / 10.0));
        EXPECT_LT(distance(pointOf(record, i / 10.0), expected), 1e-12);
    }

    // A crafted record with a height short of the controls is refused
    // instead of read past its end.
    SketchFeature crafted = sketch;
    crafted.spatialPlacements[0].offsets.pop_back();
    const SketchEntity& craftedSpline = *crafted.findEntity(splineId);
    EXPECT_EQ(refusalOf([&] {
                  (void)profileModelCurves(craftedSpline, sketchEntityModelFrame(crafted, craftedSpline), 0, 1);
              }),
              "spatial_spline_control_count");

    // A line's exact ends are used at exactly 0 and 1 from schema 26 on.
    SketchFeature moved = sketch;
    moved.spatialPlacements[1].lineEnds = {Point3(0, 0, 1e-3), Point3(3, 4, 12 + 1e-3)};
    const SketchEntity& line = *moved.findEntity(lineId);
    const SplineRecord exact = profileModelCurves(line, sketchEntityModelFrame(moved, line), 0, 1).front();
    EXPECT_EQ(exact.degree, 1u);
    EXPECT_LT(distance(exact.controlPoints[1], sketchToModel.applyToPoint(Point3(3, 4, 12 + 1e-3))), 1e-12);
    const SplineRecord inner = profileModelCurves(line, sketchEntityModelFrame(moved, line), 0, 0.5).front();
    EXPECT_LT(distance(inner.controlPoints[1], sketchToModel.applyToPoint(Point3(1.5, 2, 6))), 1e-12);
    moved.header.parameterSchema = 25;
    const SketchEntityFrame older = sketchEntityModelFrame(moved, line);
    EXPECT_FALSE(older.twoStep.has_value());
    EXPECT_LT(distance(profileModelCurves(line, older, 0, 1).front().controlPoints[1],
                       sketchToModel.applyToPoint(Point3(3, 4, 12))),
              1e-12);

    SketchFeature unplaced = sketch;
    unplaced.spatialPlacements.clear();
    EXPECT_EQ(refusalOf([&] { (void)sketchEntityModelFrame(unplaced, *unplaced.findEntity(lineId)); }),
              "spatial_entity_placement_missing");
    EXPECT_EQ(refusalOf([&] {
                  const SketchEntity point = SketchPointEntity{curveId(1), {0, 0}, false};
                  (void)profileModelCurves(point, SketchEntityFrame{}, 0, 1);
              }),
              "sweep_profile_invalid: a point cannot bound a profile");
}

TEST(ProfileModelCurves, RegionLoopsCloseExactlyAndKeepTheirWinding) {
    const SketchFeature sketch = planarSketch({
        testing::splineCurve(1, {{0, 0}, {6, -2}, {10, 4}, {4, 9}, {-3, 5}, {0, 0}}),
        testing::circleCurve(2, 4, 3, 1),
    });
    const SketchProfileResult profile = sketchProfile(sketch, {});
    ASSERT_EQ(profile.regions.size(), 1u);
    const std::vector<ProfileSplineLoop> loops = profileSplineLoops(sketch, profile.regions[0], 1e-6);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_FALSE(loops[0].hole);
    EXPECT_TRUE(loops[0].windingMatchesRole);
    ASSERT_EQ(loops[0].curves.size(), 2u);
    EXPECT_EQ(loops[0].curveSource, (std::vector<std::uint64_t>{0, 0}));
    EXPECT_EQ(loops[0].sources, (std::vector<ProfileCurveSource>{{curveId(1), 1}}));
    EXPECT_EQ(loops[0].curves[0].knots.back(), 0.5);
    EXPECT_TRUE(loops[1].hole);
    EXPECT_TRUE(loops[1].windingMatchesRole);
    EXPECT_EQ(loops[1].curves.size(), 4u);
    EXPECT_EQ(loops[1].sources, (std::vector<ProfileCurveSource>{{curveId(2), 2}}));
    for (const ProfileSplineLoop& loop : loops) {
        EXPECT_FALSE(loop.open);
        for (std::size_t i = 0; i < loop.curves.size(); ++i)
            EXPECT_EQ(loop.curves[i].controlPoints.back(),
                      loop.curves[(i + 1) % loop.curves.size()].controlPoints.front());
    }

    // A hole handed in counter-clockwise keeps its direction and says so.
    ProfileRegion turned = profile.regions[0];
    orientProfileLoop(turned.holes[0], true);
    EXPECT_FALSE(profileSplineLoops(sketch, turned, 1e-6)[1].windingMatchesRole);

    ProfileRegion missing = profile.regions[0];
    missing.outer.members[0].entity = curveId(99);
    EXPECT_EQ(refusalOf([&] { (void)profileSplineLoops(sketch, missing, 1e-6); }),
              "sweep_profile_invalid: a profile curve is missing");
    // |S| = 2 x the area; a tolerance whose square reaches it refuses.
    ProfileRegion square;
    square.outer.polygon = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    square.outer.members = {{curveId(1), 0, 1, false}};
    EXPECT_EQ(refusalOf([&] { (void)profileSplineLoops(sketch, square, std::sqrt(2.0)); }),
              "sweep_profile_invalid: the profile boundary has no area");
    EXPECT_NO_THROW((void)profileSplineLoops(sketch, square, std::sqrt(2.0) * (1 - 1e-15)));
}

}  // namespace profile_model_curves_test
}  // namespace morvi::document
