#include "document/measurement/sketch_part_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "document/features/feature_record.h"
#include "document/measurement/entity_measurement.h"
#include "document/measurement/measurement_session.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/fixtures/regeneration_state.h"

namespace morvi::measurement {
namespace {

using document::SketchEntityId;
using geometry::ParameterPoint2;

constexpr std::uint64_t ns = 9;

// A sketch on the plane z = 2 whose x runs along model y: a point, a line,
// a circle of radius 10, a quarter arc and an ellipse.
struct SketchModel {
    document::testing::RegenerationState s;
    document::FeatureId feature;
    document::EntityId sketchId{ns, 1};

    SketchModel() {
        std::vector<document::SketchEntity> entities{
            document::SketchPointEntity{SketchEntityId(ns, 11), ParameterPoint2(1, 2), false},
            document::SketchLineEntity{SketchEntityId(ns, 12), ParameterPoint2(0, 0), ParameterPoint2(3, 4), false},
            document::SketchCircleEntity{SketchEntityId(ns, 13), ParameterPoint2(5, 5), 10.0, false},
            document::SketchArcEntity{SketchEntityId(ns, 14), ParameterPoint2(0, 0), 2.0, 0.0, std::numbers::pi / 2,
                                      false},
            document::SketchEllipseEntity{SketchEntityId(ns, 15), ParameterPoint2(0, 0), {1, 0}, 3.0, 1.0, false, 0.0,
                                          2 * std::numbers::pi},
            document::SketchCircleEntity{SketchEntityId(ns, 16), ParameterPoint2(1e308, 0), 1e308, false},
        };
        feature = s.addSketch(document::testing::planarSketchOn(std::move(entities), {0, 0, 2}, {0, 0, 1}, {0, 1, 0}));
    }

    EntityReference pick(std::uint64_t entity, SketchPointRole role) const {
        EntityReference r;
        r.kind = EntityKind::sketch;
        r.sketch = sketchId;
        r.sketchEntity = SketchEntityId(ns, entity);
        r.sketchRole = role;
        return r;
    }
};

TEST(SketchPartGeometry, RefusalsOfWhatIsNotMeasured) {
    SketchModel model;
    using R = SketchPointRole;
    struct Case {
        std::uint64_t entity;
        R role;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {11, R::controlPoint, "measurement_unsupported", "A spline's control points are not measured."},
        {15, R::controlPoint, "measurement_unsupported", "A spline's control points are not measured."},
        {15, R::whole, "measurement_unsupported",
         "A sketch's ellipses and splines are not measured; measure its points, lines, arcs and circles."},
        {12, R::centre, "measurement_unsupported", "A line has no centre; pick the line or one of its ends."},
        {13, R::start, "measurement_unsupported", "A circle has no ends; pick the circle or its centre."},
        {13, R::end, "measurement_unsupported", "A circle has no ends; pick the circle or its centre."},
        {14, static_cast<R>(9), "measurement_unsupported", "That part of the sketch entity is not measured."},
        {99, R::whole, "entity_not_found", "The entity is not in the sketch."},
        {16, R::whole, "measurement_unsupported",
         "The sketch entity could not be placed: Parameter-space point must be finite"},
    };
    for (const Case& c : cases) {
        const auto result = sketchPartGeometry(model.s.state, model.pick(c.entity, c.role));
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.code, c.code) << c.entity;
        EXPECT_EQ(result.message, c.message) << c.entity;
    }
    EntityReference notSketch = model.pick(11, R::whole);
    notSketch.kind = EntityKind::vertex;
    EXPECT_EQ(sketchPartGeometry(model.s.state, notSketch).message, "The entity is not a sketch entity.");
    // The feature's identity is not the sketch's.
    EntityReference byFeature = model.pick(11, R::whole);
    byFeature.sketch = document::EntityId(model.feature.namespaceWord(), model.feature.value());
    EXPECT_EQ(sketchPartGeometry(model.s.state, byFeature).message, "The sketch is not in the model.");
}

TEST(SketchPartGeometry, HiddenAndRolledBackSketches) {
    SketchModel model;
    auto& sketch = std::get<document::SketchFeature>(model.s.state.findFeature(model.feature)->value);
    sketch.shown = false;
    const auto hidden = sketchPartGeometry(model.s.state, model.pick(11, SketchPointRole::whole));
    EXPECT_EQ(hidden.code, "sketch_hidden");
    EXPECT_EQ(hidden.message, "The sketch is hidden; show it to measure its entities.");
    // Rolled back wins over hidden.
    model.s.state.rollbackMarker = model.s.state.features.front().id();
    EXPECT_EQ(sketchPartGeometry(model.s.state, model.pick(11, SketchPointRole::whole)).message,
              "The sketch is rolled back or unavailable, so its entities are not measured.");
}

TEST(SketchPartGeometry, ShapesInModelSpace) {
    SketchModel model;
    // Sketch (u, v) lands at model (-v, u, 2): x along model y, normal z.
    for (const SketchPointRole role : {SketchPointRole::whole, SketchPointRole::start, SketchPointRole::centre}) {
        const auto point = sketchPartGeometry(model.s.state, model.pick(11, role));
        ASSERT_TRUE(point.ok());
        EXPECT_NEAR((*point.value->point - geometry::Point3(-2, 1, 2)).length(), 0.0, 1e-12);
    }
    const auto line = sketchPartGeometry(model.s.state, model.pick(12, SketchPointRole::whole));
    ASSERT_TRUE(line.ok());
    EXPECT_NEAR((line.value->segment->second - geometry::Point3(-4, 3, 2)).length(), 0.0, 1e-12);
    const auto arcEnd = sketchPartGeometry(model.s.state, model.pick(14, SketchPointRole::end));
    ASSERT_TRUE(arcEnd.ok());
    EXPECT_NEAR((*arcEnd.value->point - geometry::Point3(-2, 0, 2)).length(), 0.0, 1e-12);

    MeasurementSession session(std::make_shared<const document::DocumentState>(model.s.state), nullptr);
    const auto circle = session.measureEntity(model.pick(13, SketchPointRole::whole));
    ASSERT_TRUE(circle.ok());
    EXPECT_NEAR(*circle.value->length, 20 * std::numbers::pi, 1e-12);
    EXPECT_TRUE(circle.value->lengthExact);
    EXPECT_NEAR(*circle.value->radius, 10.0, 1e-12);
    EXPECT_NEAR((*circle.value->centre - geometry::Point3(-5, 5, 2)).length(), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(circle.value->axis->direction.z()), 1.0, 1e-12);
    const auto segment = session.measureEntity(model.pick(12, SketchPointRole::whole));
    EXPECT_DOUBLE_EQ(*segment.value->length, 5.0);
}

TEST(SketchPartGeometry, ArcSimplexCounts) {
    struct Case {
        double radius;
        double sweep;
        std::size_t count;
        double deviation;
    };
    const Case cases[] = {
        {10.0, 2 * std::numbers::pi, 223, 0.000992},
        {1.0, 2 * std::numbers::pi, 223, -1},
        {500.0, 2 * std::numbers::pi, 223, -1},
        {1e6, 2 * std::numbers::pi, 4096, 0.294},
        {0.5, 0.1, 8, -1},
        {0.5, -0.1, 8, -1},
    };
    for (const Case& c : cases) {
        MeasuredArc arc;
        arc.centre = {1, 2, 3};
        arc.xDirection = {1, 0, 0};
        arc.yDirection = {0, 1, 0};
        arc.normal = {0, 0, 1};
        arc.radius = c.radius;
        arc.startAngle = 0.3;
        arc.sweepAngle = c.sweep;
        SketchPartGeometry shape;
        shape.arc = arc;
        double deviation = -1;
        const std::vector<Simplex> simplices = sketchPartSimplices(shape, deviation);
        EXPECT_EQ(simplices.size(), c.count) << c.radius;
        if (c.deviation > 0) {
            EXPECT_NEAR(deviation, c.deviation, 1e-3 * c.deviation + 1e-6) << c.radius;
        }
        // Consecutive chords join, and the last ends at the arc's end.
        const geometry::Point3 end = arc.pointAt(arc.startAngle + arc.sweepAngle);
        EXPECT_NEAR((simplices.back().corners[1] - end).length(), 0.0, 1e-9 * std::max(1.0, c.radius));
        // Every chord's midpoint lies within the deviation of the circle.
        for (const Simplex& s : simplices) {
            const geometry::Point3 mid(0.5 * (s.corners[0].x() + s.corners[1].x()),
                                       0.5 * (s.corners[0].y() + s.corners[1].y()), 3.0);
            EXPECT_LE(c.radius - (mid - arc.centre).length(), deviation * (1 + 1e-9) + 1e-12);
        }
    }
    // A negative sweep runs backwards from the start angle.
    MeasuredArc backwards;
    backwards.centre = {0, 0, 0};
    backwards.xDirection = {1, 0, 0};
    backwards.yDirection = {0, 1, 0};
    backwards.radius = 1.0;
    backwards.sweepAngle = -1.0;
    SketchPartGeometry shape;
    shape.arc = backwards;
    double deviation = 0;
    EXPECT_LT(sketchPartSimplices(shape, deviation).front().corners[1].y(), 0.0);
    SketchPartGeometry point;
    point.point = geometry::Point3(1, 1, 1);
    EXPECT_EQ(sketchPartSimplices(point, deviation).size(), 1u);
    EXPECT_EQ(deviation, 0.0);
}

}  // namespace
}  // namespace morvi::measurement
