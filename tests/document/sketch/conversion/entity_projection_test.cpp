#include "document/sketch/conversion/entity_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "document/sketch/conversion/projection_rebuild.h"
#include "document/sketch/sketch_entity_rules.h"
#include "tests/document/sketch/conversion/conversion_fixtures.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::ParameterPoint2;
using geometry::Point3;

// Drawn, then made construction geometry over part of its range.
SketchSplineEntity partSpline(std::vector<ParameterPoint2> controls) {
    SketchSplineEntity spline = drawnSpline(std::move(controls));
    spline.construction = true;
    spline.startParameter = 0.1;
    spline.endParameter = 0.9;
    return spline;
}

std::vector<SketchEntity> everyKind() {
    return {
        SketchLineEntity{{}, {1, 2}, {4, -1}, false},
        SketchCircleEntity{{}, {2, 1}, 3, false},
        SketchPointEntity{{}, {-1, 5}, false},
        SketchArcEntity{{}, {2, 1}, 3, 0.5, 2.0, false},
        SketchArcEntity{{}, {2, 1}, 3, 0.5, -2.0, false},
        SketchEllipseEntity{{}, {1, 1}, {0.6, 0.8}, 4, 1.5, false, -0.3, 1.9},
        SketchEllipseEntity{{}, {1, 1}, {0.6, 0.8}, 4, 1.5, false, 0, 2 * pi},
        partSpline({{0, 0}, {1, 2}, {3, 2}, {4, -1}, {6, 0}}),
    };
}

// The 2-D point of a source entity at parameter t, in the target frame.
Point3 mappedPoint(const SketchEntity& entity, const geometry::Transform3& transform, double t) {
    const ParameterPoint2 p = sketchEntityPoint(entity, t);
    return transform.applyToPoint({p.u, p.v, 0});
}

// Open results walk with their source; the image of a closed circle or
// ellipse is checked by its implicit equation, its parameter origin being
// free.
void expectFollowsSource(const SketchEntity& result, const SketchEntity& source,
                         const geometry::Transform3& transform) {
    const SketchParameterRange from = sketchEntityDomain(source);
    const SketchParameterRange to = sketchEntityDomain(result);
    for (int k = 0; k <= 12; ++k) {
        SCOPED_TRACE(k);
        const double f = k / 12.0;
        const Point3 expected = mappedPoint(source, transform, from.start + f * (from.end - from.start));
        if (const auto* circle = std::get_if<SketchCircleEntity>(&result)) {
            EXPECT_NEAR(std::hypot(expected.x() - circle->centre.u, expected.y() - circle->centre.v), circle->radius,
                        1e-12);
        } else if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&result);
                   ellipse != nullptr && std::fabs(from.end - from.start) == 2 * pi) {
            const double du = expected.x() - ellipse->centre.u;
            const double dv = expected.y() - ellipse->centre.v;
            const auto m = ellipse->majorDirection;
            const double a = (du * m.u + dv * m.v) / ellipse->majorRadius;
            const double b = (-du * m.v + dv * m.u) / ellipse->minorRadius;
            EXPECT_NEAR(a * a + b * b, 1.0, 1e-12);
        } else {
            expectNear(sketchEntityPoint(result, to.start + f * (to.end - to.start)), expected.x(), expected.y());
        }
    }
}

struct Frames {
    const char* name;
    geometry::AxisPlacement3 source;
    geometry::AxisPlacement3 target;
    bool inPlane;
};

const Frames frames[] = {
    {"same plane, turned and shifted", placement({1, 2, 3}, {0, 0, 1}, {1, 1, 0}),
     placement({-2, 0, 3}, {0, 0, 1}, {0, 1, 0}), true},
    {"opposite normals", placement({1, 2, 3}, {0, 0, 1}, {1, 0, 0}), placement({0, 0, 3}, {0, 0, -1}, {1, 2, 0}), true},
    {"parallel, 7 apart", placement({0, 0, 7}, {0, 0, 1}, {1, 0, 0}), placement({0, 0, 0}, {0, 0, 1}, {1, 0, 0}),
     false},
    {"tilted 60 degrees", tiltedAboutX(pi / 3.0, {0, 0, 2}), placement({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), false},
};

TEST(EntityProjection, CopiesExactlyInThePlaneAndRebuildsOutOfIt) {
    for (const Frames& frame : frames) {
        SCOPED_TRACE(frame.name);
        const geometry::Transform3 transform = frame.target.toTransform().inverse() * frame.source.toTransform();
        for (const SketchEntity& entity : everyKind()) {
            SCOPED_TRACE(static_cast<int>(entity.index()));
            const Projection projection = entityProjection(entity, transform);
            ASSERT_EQ(projection.liesInSketchPlane(tolerance), frame.inPlane);
            if (frame.inPlane) {
                const SketchEntity copy = transferSketchEntity(entity, transform, tolerance);
                EXPECT_EQ(copy.index(), entity.index());
                EXPECT_EQ(isConstruction(copy), isConstruction(entity));
                expectFollowsSource(copy, entity, transform);
            } else {
                const SketchEntity rebuilt = approximateProjection(projection, tolerance);
                if (!std::holds_alternative<SketchPointEntity>(entity)) {
                    EXPECT_NE(rebuilt.index(), 2u);  // nothing here collapses
                }
                expectFollowsSource(rebuilt, entity, transform);
            }
        }
    }
}

TEST(EntityProjection, MirroringTurnsArcsAndEllipsesTheOtherWay) {
    const Frames& mirror = frames[1];
    const geometry::Transform3 transform = mirror.target.toTransform().inverse() * mirror.source.toTransform();
    const auto arc = std::get<SketchArcEntity>(
        transferSketchEntity(SketchArcEntity{{}, {0, 0}, 2, 0.2, 1.0, false}, transform, tolerance));
    EXPECT_DOUBLE_EQ(arc.sweep, -1.0);
    const auto ellipse = std::get<SketchEllipseEntity>(
        transferSketchEntity(SketchEllipseEntity{{}, {0, 0}, {1, 0}, 3, 1, false, 0.2, 1.2}, transform, tolerance));
    EXPECT_NEAR(ellipse.endParameter - ellipse.startParameter, -1.0, 1e-12);
    // Its range runs backwards; the domain it bounds is still increasing.
    const SketchParameterRange range = sketchEntityDomain(ellipse);
    EXPECT_LT(range.end, range.start);
    EXPECT_EQ(range.lower(), range.end);
    EXPECT_EQ(range.upper(), range.start);

    // A circle is a closed conic from angle 0, and copies as a circle.
    const Projection circle = entityProjection(SketchCircleEntity{{}, {0, 0}, 2, false}, transform);
    EXPECT_EQ(circle.kind, ProjectionKind::conic);
    EXPECT_TRUE(circle.closed);
    EXPECT_EQ(circle.startAngle, 0.0);
    EXPECT_DOUBLE_EQ(circle.sweep, 2 * pi);
}

TEST(EntityProjection, NormalControlsLiftSplineControlPoints) {
    const SketchEntity spline = partSpline({{0, 0}, {1, 2}, {3, 2}, {4, -1}});
    const geometry::Transform3 identity = geometry::Transform3::identity();
    EXPECT_TRUE(entityProjection(spline, identity, {0, 0, 0, 0}).liesInSketchPlane(tolerance));
    EXPECT_TRUE(entityProjection(spline, identity, {}).liesInSketchPlane(tolerance));
    const Projection lifted = entityProjection(spline, identity, {0, 0.5, 0, 0});
    EXPECT_FALSE(lifted.liesInSketchPlane(tolerance));
    EXPECT_EQ(lifted.controlPoints[1].z(), 0.5);
    // Dropping z gives back the same spline, construction flag and range kept.
    EXPECT_EQ(approximateProjection(lifted, tolerance), spline);
    try {
        (void)transferSketchEntity(spline, identity, tolerance, {0, 0.5, 0, 0});
        ADD_FAILURE();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "conversion_source_off_sketch_plane");
    }
}

}  // namespace
}  // namespace morvi::document
