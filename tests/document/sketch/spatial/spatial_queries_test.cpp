#include "document/sketch/spatial/spatial_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/sketch/spatial/relation_surface.h"
#include "tests/document/sketch/conversion/conversion_fixtures.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::Point3;
using geometry::Vector3;
using Part = SketchReferencePart;

TEST(SpatialQueries, PositionsOfEveryKindOfMember) {
    SpatialSketch s;
    const SketchEntityId circle = s.circle(leaningFrame(), 2);
    const SketchEntityId arc = s.arc(leaningFrame(), 2, 0.5, 1.0);
    const SketchEntityId spline = s.spline(leaningFrame(), {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {0, 0.5, -0.5, 0});
    const SketchEntityId point = s.point({4, 5, 6});
    const geometry::Transform3 toModel = leaningFrame().toTransform();

    // A full circle's ends are its centre; an arc's are its real ends.
    for (const Part part : {Part::start, Part::end, Part::centre})
        expectNear(*spatialEndpointPosition(s.sketch, member(circle, part)), leaningFrame().origin());
    expectNear(*spatialEndpointPosition(s.sketch, member(arc, Part::end)),
               toModel.applyToPoint({2 * std::cos(1.5), 2 * std::sin(1.5), 0}));
    // A control point stands where its offset lifts it.
    expectNear(*spatialEndpointPosition(s.sketch, member(spline, Part::controlPoint, 1)),
               toModel.applyToPoint({1, 1, 0.5}));
    expectNear(*spatialEndpointPosition(s.sketch, member(point)), Point3(4, 5, 6));

    expectNear(*spatialEndpointPosition(s.sketch, coordinate(coordinateOriginKind)), Point3(0, 0, 0));
    EXPECT_FALSE(spatialEndpointPosition(s.sketch, coordinate(coordinateAxis1Kind)));
    EXPECT_FALSE(spatialEndpointPosition(s.sketch, member(arc)));                            // a whole curve
    EXPECT_FALSE(spatialEndpointPosition(s.sketch, member(spline, Part::controlPoint, 9)));  // no such control
    EXPECT_FALSE(spatialEndpointPosition(s.sketch, member(SketchEntityId(5, 999), Part::start)));

    EXPECT_NEAR(spatialEntityRadius(s.placed(arc)), 2.0, 0.0);
    EXPECT_THROW((void)spatialEntityRadius(s.placed(spline)), std::invalid_argument);
    EXPECT_THROW((void)spatialEntityCentre(s.placed(point)), std::invalid_argument);
    EXPECT_THROW((void)findSpatialEntity(s.sketch, SketchEntityId(5, 999)), std::invalid_argument);
}

TEST(SpatialQueries, LinesOfAxesAndLineEntities) {
    SpatialSketch s;
    const SketchEntityId line = s.line({1, 1, 1}, {1, 4, 5});
    const auto axis = memberLine(s.sketch, coordinate(coordinateAxis1Kind + 1));
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->direction, Vector3(0, 1, 0));
    const auto along = memberLine(s.sketch, member(line));
    ASSERT_TRUE(along);
    expectNear(along->point, Point3(1, 1, 1));
    EXPECT_NEAR(along->direction.z(), 0.8, 1e-15);
    EXPECT_FALSE(memberLine(s.sketch, member(line, Part::start)));
    EXPECT_FALSE(memberLine(s.sketch, coordinate(coordinateOriginKind)));
}

TEST(SpatialQueries, EndTangentsAgreeWithFiniteDifferences) {
    SpatialSketch s;
    const std::vector<SketchEntityId> curves{
        s.line({1, 1, 1}, {1, 4, 5}),
        s.arc(leaningFrame(), 2, 0.5, 1.0),
        s.arc(leaningFrame(), 2, 0.5, -1.0),
        s.spline(leaningFrame(), {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, {0, 0.5, -0.5, 0, 0.2}),
        s.spline(leaningFrame(), {{0, 0}, {2, 1}}, {}),
    };
    for (const SketchEntityId& id : curves) {
        const SpatialEntityCurve curve = s.placed(id);
        const SketchParameterRange range = sketchEntityDomain(curve.entity);
        const double h = 1e-6 * (range.end - range.start);
        for (const bool atStart : {true, false}) {
            SCOPED_TRACE(atStart);
            const auto tangent = spatialEndTangent(s.sketch, id, atStart);
            ASSERT_TRUE(tangent);
            const double t = atStart ? range.start : range.end;
            const double inward = atStart ? h : -h;
            // One-sided second-order difference at the end of the range.
            const Vector3 d = ((curve.pointAt(t + inward) - curve.pointAt(t)) * 4.0 -
                               (curve.pointAt(t + 2 * inward) - curve.pointAt(t))) /
                              (2.0 * inward);
            // An arc gives its unit tangent of the counter-clockwise sense;
            // lines and splines give the derivative itself.
            if (std::holds_alternative<SketchArcEntity>(curve.entity)) {
                EXPECT_NEAR(tangent->length(), 1.0, 1e-15);
                EXPECT_NEAR(geometry::cross(*tangent, d).length() / d.length(), 0.0, 1e-6);
            } else {
                EXPECT_NEAR(tangent->x(), d.x(), 1e-6);
                EXPECT_NEAR(tangent->y(), d.y(), 1e-6);
                EXPECT_NEAR(tangent->z(), d.z(), 1e-6);
            }
        }
    }
    EXPECT_FALSE(spatialEndTangent(s.sketch, s.circle(leaningFrame(), 1), true));
}

TEST(SpatialQueries, MovingOnePoint) {
    SpatialSketch s;
    const SketchEntityId line = s.line({0, 0, 0}, {3, 0, 0});
    const SketchEntityId circle = s.circle(leaningFrame(), 2);
    const SketchEntityId arc = s.arc(leaningFrame(), 2, 0.5, 1.0);
    const SketchEntityId spline = s.spline(leaningFrame(), {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {});
    const SketchEntityId driven = s.spline(leaningFrame(), {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {}, true);

    // A line's end moves alone.
    ASSERT_TRUE(moveSpatialPoint(s.sketch, member(line, Part::end), {1, 2, 2}));
    EXPECT_EQ(s.placed(line).pointAt(0.0), Point3(0, 0, 0));
    EXPECT_EQ(s.placed(line).pointAt(1.0), Point3(1, 2, 2));
    EXPECT_EQ(sketchEntityId(*s.sketch.findEntity(line)), line);

    // A circle's centre and an arc's end move their whole curve.
    ASSERT_TRUE(moveSpatialPoint(s.sketch, member(circle, Part::centre), {9, 9, 9}));
    expectNear(s.placed(circle).frame.origin(), Point3(9, 9, 9));
    const Point3 arcStart = *spatialEndpointPosition(s.sketch, member(arc, Part::start));
    const Point3 arcEnd = *spatialEndpointPosition(s.sketch, member(arc, Part::end));
    ASSERT_TRUE(moveSpatialPoint(s.sketch, member(arc, Part::end), arcEnd + Vector3(1, 0, 0)));
    expectNear(*spatialEndpointPosition(s.sketch, member(arc, Part::start)), arcStart + Vector3(1, 0, 0));
    EXPECT_EQ(spatialEntityRadius(s.placed(arc)), 2.0);

    // A control point takes the target with its offset.
    ASSERT_TRUE(moveSpatialPoint(s.sketch, member(spline, Part::controlPoint, 2), {5, 5, 5}));
    expectNear(*spatialEndpointPosition(s.sketch, member(spline, Part::controlPoint, 2)), Point3(5, 5, 5));
    EXPECT_EQ(s.placed(spline).normalControls.size(), 4u);

    const SketchFeature before = s.sketch;
    EXPECT_FALSE(moveSpatialPoint(s.sketch, member(driven, Part::controlPoint, 1), {5, 5, 5}));
    EXPECT_FALSE(moveSpatialPoint(s.sketch, member(line), {5, 5, 5}));
    EXPECT_FALSE(moveSpatialPoint(s.sketch, member(line, Part::start), {1, 2, 2}));  // zero length
    EXPECT_EQ(s.sketch, before);

    SketchFeature missing = s.sketch;
    missing.spatialPlacements.clear();
    EXPECT_THROW(storePlacedEntity(missing, 0, s.placed(line)), std::invalid_argument);
}

RelationSurface surfaceOf(std::uint8_t kind, double radius, double minor = 0.0, double halfAngle = 0.0) {
    RelationSurface surface;
    surface.kind = kind;
    surface.frame = {1, 2, 3, 0, 0.6, 0.8, 1, 0, 0, 0, 0.8, -0.6};
    surface.radius = radius;
    surface.minorRadius = minor;
    surface.halfAngle = halfAngle;
    return surface;
}

TEST(RelationSurface, DistancesAndProjections) {
    // A point 1 along the axis from the origin and 5 from the axis (along x).
    const Point3 p(1 + 5, 2 + 0.6, 3 + 0.8);
    const struct Case {
        const char* name;
        RelationSurface surface;
        double distance;
    } cases[] = {
        {"plane", surfaceOf(1, 0), 1.0},
        {"cylinder", surfaceOf(2, 3), 2.0},
        {"sphere", surfaceOf(4, 3), std::sqrt(26.0) - 3},
        {"cone", surfaceOf(3, 2, 0, 0.3), std::cos(0.3) * (5 - 2 - std::tan(0.3))},
        {"torus", surfaceOf(5, 4, 0.5), std::hypot(1.0, 1.0) - 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.surface.signedDistance(p), c.distance, 1e-14);
        const Point3 onIt = projectOntoRelationSurface(c.surface, p);
        EXPECT_NEAR(c.surface.signedDistance(onIt), 0.0, 1e-9);
    }
    // On the torus already: no step is taken.
    const RelationSurface torus = surfaceOf(5, 4, 0.5);
    const Point3 onTube(1 + 4.5, 2, 3);
    ASSERT_EQ(torus.signedDistance(onTube), 0.0);
    EXPECT_EQ(projectOntoRelationSurface(torus, onTube), onTube);
}

}  // namespace
}  // namespace morvi::document
