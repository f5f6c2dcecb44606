#include "document/sketch/conversion/edge_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "document/sketch/conversion/projection_rebuild.h"
#include "tests/document/sketch/conversion/conversion_fixtures.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::AxisPlacement3;
using geometry::Point3;
using geometry::Vector3;

// The sketch stands on a plane far from the model axes, so that every case
// runs through a general transform.
const AxisPlacement3 sketchFrame = placement({1, 2, 3}, {1, 1, 1}, {1, -1, 0});
const geometry::Transform3 toModel = sketchFrame.toTransform();
const geometry::Transform3 toSketch = toModel.inverse();

// A placement given in sketch coordinates, moved into the model.
AxisPlacement3 inModel(const AxisPlacement3& local) {
    return AxisPlacement3(toModel.applyToPoint(local.origin()), toModel.applyToDirection(local.axis()),
                          toModel.applyToDirection(local.xDirection()));
}

struct Converted {
    std::vector<SketchEntity> entities;
    bool inexact = false;
};

Converted convert(const geometry::AnalyticCurve& curve) {
    Converted out;
    out.entities = convertModelEdge(EdgeSource{&curve, toSketch}, tolerance, &out.inexact);
    EXPECT_EQ(out.entities.size(), 1u);
    return out;
}

template <class Kind>
const Kind& only(const Converted& converted) {
    EXPECT_TRUE(std::holds_alternative<Kind>(converted.entities.at(0)));
    return std::get<Kind>(converted.entities.at(0));
}

void expectCode(const std::function<void()>& call, const std::string& code) {
    try {
        call();
        ADD_FAILURE() << "expected " << code;
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), code);
    }
}

TEST(EdgeConversion, CirclesAndArcsInThePlaneAreCopiedExactly) {
    const AxisPlacement3 local = placement({4, -2, 0}, {0, 0, 1}, {1, 1, 0});
    const Converted full = convert(circle(inModel(local), 3.0, 0.0, 2.0 * pi));
    EXPECT_FALSE(full.inexact);
    expectNear(only<SketchCircleEntity>(full).centre, 4, -2);
    EXPECT_NEAR(only<SketchCircleEntity>(full).radius, 3.0, 1e-12);

    // A half circle runs from the edge's start through its middle to its end,
    // counter-clockwise; seen from behind (axis -z) it runs clockwise.
    for (const double axisZ : {1.0, -1.0}) {
        SCOPED_TRACE(axisZ);
        const AxisPlacement3 half = placement({4, -2, 0}, {0, 0, axisZ}, {1, 0, 0});
        const geometry::AnalyticCurve curve = circle(inModel(half), 3.0, 0.5, 0.5 + pi);
        const Converted arc = convert(curve);
        EXPECT_FALSE(arc.inexact);
        EXPECT_NEAR(only<SketchArcEntity>(arc).sweep, axisZ * pi, 1e-12);
        expectTracesProjection(arc.entities[0], curve, toSketch);
    }
}

TEST(EdgeConversion, ParallelCirclesAreRebuiltWithTheirRadius) {
    const AxisPlacement3 above = placement({1, 1, 5}, {0, 0, 1}, {0, 1, 0});
    const Converted full = convert(circle(inModel(above), 2.5, 0.0, 2.0 * pi));
    EXPECT_TRUE(full.inexact);
    expectNear(only<SketchCircleEntity>(full).centre, 1, 1);
    EXPECT_NEAR(only<SketchCircleEntity>(full).radius, 2.5, 1e-12);

    for (const double axisZ : {1.0, -1.0}) {
        SCOPED_TRACE(axisZ);
        const geometry::AnalyticCurve curve =
            circle(inModel(placement({1, 1, -7}, {0, 0, axisZ}, {1, 0, 0})), 2.5, 1.0, 2.5);
        const Converted arc = convert(curve);
        EXPECT_TRUE(arc.inexact);
        EXPECT_NEAR(only<SketchArcEntity>(arc).radius, 2.5, 1e-12);
        EXPECT_NEAR(only<SketchArcEntity>(arc).sweep, axisZ * 1.5, 1e-12);
        expectTracesProjection(arc.entities[0], curve, toSketch);
    }
}

TEST(EdgeConversion, TiltedCirclesBecomeEllipsesAlongTheLineThePlanesShare) {
    const double r = 4.0;
    for (const double angle : {pi / 3.0, 0.2, 1.4}) {
        SCOPED_TRACE(angle);
        const AxisPlacement3 tilted = inModel(tiltedAboutX(angle, {2, 3, 1}));
        const Converted full = convert(circle(tilted, r, 0.0, 2.0 * pi));
        EXPECT_TRUE(full.inexact);
        const auto& ellipse = only<SketchEllipseEntity>(full);
        EXPECT_NEAR(ellipse.majorRadius, r, 1e-12);
        EXPECT_NEAR(ellipse.minorRadius, r * std::cos(angle), 1e-12);
        EXPECT_NEAR(std::fabs(ellipse.majorDirection.u), 1.0, 1e-12);
        expectNear(ellipse.centre, 2, 3);

        const geometry::AnalyticCurve arcCurve = circle(tilted, r, -0.3, 2.1);
        const Converted arc = convert(arcCurve);
        expectTracesProjection(arc.entities.at(0), arcCurve, toSketch);
    }
}

TEST(EdgeConversion, EdgeOnCirclesAndArcsBecomeLinesOverTheirExtent) {
    // A circle standing on the sketch plane gives one diameter.
    const AxisPlacement3 upright = placement({2, 1, 3}, {1, 0, 0}, {0, 1, 0});
    const Converted full = convert(circle(inModel(upright), 2.0, 0.0, 2.0 * pi));
    EXPECT_TRUE(full.inexact);
    const auto& diameter = only<SketchLineEntity>(full);
    EXPECT_NEAR(std::hypot(diameter.end.u - diameter.start.u, diameter.end.v - diameter.start.v), 4.0, 1e-12);
    expectNear({(diameter.start.u + diameter.end.u) / 2, (diameter.start.v + diameter.end.v) / 2}, 2, 1);

    // x = r cos t, z = -r sin t: over [-pi/4, pi/2] the arc passes its
    // farthest point (t = 0) and the line reaches it, from the end lower
    // along x.
    const AxisPlacement3 side = placement({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    const Converted folded = convert(circle(inModel(side), 3.0, -pi / 4.0, pi / 2.0));
    const auto& line = only<SketchLineEntity>(folded);
    expectNear(line.start, 0, 0);
    expectNear(line.end, 3, 0);

    // Over [pi/8, pi/2] it does not fold: the line runs from start to end.
    const Converted plain = convert(circle(inModel(side), 3.0, pi / 8.0, pi / 2.0));
    expectNear(only<SketchLineEntity>(plain).start, 3.0 * std::cos(pi / 8.0), 0);
    expectNear(only<SketchLineEntity>(plain).end, 0, 0);
}

TEST(EdgeConversion, StraightEdges) {
    const Converted inPlane = convert(lineCurve(toModel.applyToPoint({1, 2, 0}), toModel.applyToPoint({4, 6, 0})));
    EXPECT_FALSE(inPlane.inexact);
    expectNear(only<SketchLineEntity>(inPlane).start, 1, 2);
    expectNear(only<SketchLineEntity>(inPlane).end, 4, 6);

    const Converted raised = convert(lineCurve(toModel.applyToPoint({1, 2, 3}), toModel.applyToPoint({4, 6, -2})));
    EXPECT_TRUE(raised.inexact);
    expectNear(only<SketchLineEntity>(raised).end, 4, 6);

    // Perpendicular to the plane, or shorter than the tolerance once
    // projected: a point at the foot.
    const Converted upright = convert(lineCurve(toModel.applyToPoint({1, 2, 3}), toModel.applyToPoint({1, 2, 8})));
    expectNear(only<SketchPointEntity>(upright).position, 1, 2);
    const Converted steep = convert(lineCurve(toModel.applyToPoint({1, 2, 3}), toModel.applyToPoint({1 + 4e-7, 2, 9})));
    expectNear(only<SketchPointEntity>(steep).position, 1 + 2e-7, 2);
}

TEST(EdgeConversion, EllipsesKeepTheirPointsAndMirroredOnesRunBackwards) {
    // y is the longer semi-axis: the major axis lies along its image.
    const AxisPlacement3 upward = placement({1, 2, 0}, {0, 0, 1}, {1, 0, 0});
    const geometry::AnalyticCurve tall = ellipseCurve(inModel(upward), 2.0, 5.0, 0.4, 2.4);
    const Converted converted = convert(tall);
    EXPECT_FALSE(converted.inexact);
    const auto& ellipse = only<SketchEllipseEntity>(converted);
    EXPECT_NEAR(std::fabs(ellipse.majorDirection.v), 1.0, 1e-12);
    EXPECT_NEAR(ellipse.majorRadius, 5.0, 1e-12);
    EXPECT_NEAR(ellipse.endParameter - ellipse.startParameter, 2.0, 1e-12);
    expectTracesProjection(converted.entities[0], tall, toSketch);

    // The image of x cross y points away from the sketch normal: the end
    // parameter lies below the start, and the copy is still valid and exact.
    const AxisPlacement3 mirrored = placement({1, 2, 0}, {0, 0, -1}, {1, 0, 0});
    for (const auto& [a, b] : {std::pair{5.0, 2.0}, std::pair{2.0, 5.0}}) {
        const geometry::AnalyticCurve curve = ellipseCurve(inModel(mirrored), a, b, 0.4, 2.4);
        const Converted back = convert(curve);
        const auto& reversed = only<SketchEllipseEntity>(back);
        EXPECT_NEAR(reversed.endParameter - reversed.startParameter, -2.0, 1e-12);
        expectTracesProjection(back.entities[0], curve, toSketch);
    }
}

TEST(EdgeConversion, TiltedEllipsesAreRebuiltPointForPoint) {
    const geometry::AnalyticCurve curve =
        ellipseCurve(inModel(placement({1, 0, 2}, {0.3, -0.5, 0.8}, {1, 0.2, 0})), 6.0, 2.0, -1.0, 1.5);
    const Converted converted = convert(curve);
    EXPECT_TRUE(converted.inexact);
    expectTracesProjection(converted.entities.at(0), curve, toSketch);
}

TEST(EdgeConversion, SplinesInThePlaneKeepTheirControlPolygon) {
    std::vector<Point3> controls;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {2.0, 3.0}, {5.0, 3.0}, {7.0, -1.0}, {9.0, 2.0}})
        controls.push_back(toModel.applyToPoint({u, v, 0}));
    const geometry::BSplineCurve spline = clampedSpline(controls, 4.0);
    const Converted converted = convert(geometry::AnalyticCurve(spline));
    EXPECT_FALSE(converted.inexact);
    const auto& entity = only<SketchSplineEntity>(converted);
    EXPECT_EQ(entity.degree, 3);
    expectNear(entity.controls[3], 7, -1);
    expectTracesProjection(converted.entities[0], spline, toSketch);

    // A trimmed piece keeps the whole polygon over its normalised interval.
    const geometry::TrimmedCurve piece(curveId(2), spline, {1.0, 3.0}, true);
    const Converted trimmed = convert(piece);
    EXPECT_EQ(only<SketchSplineEntity>(trimmed).controls.size(), 5u);
    EXPECT_DOUBLE_EQ(only<SketchSplineEntity>(trimmed).startParameter, 0.25);
    EXPECT_DOUBLE_EQ(only<SketchSplineEntity>(trimmed).endParameter, 0.75);
    expectTracesProjection(trimmed.entities[0], piece, toSketch);

    // Raised out of the plane, the projected polygon makes the same spline.
    std::vector<Point3> raised;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Point3 local = toSketch.applyToPoint(controls[i]);
        raised.push_back(toModel.applyToPoint({local.x(), local.y(), 0.5 * i}));
    }
    const geometry::BSplineCurve lifted = clampedSpline(raised);
    const Converted projected = convert(geometry::AnalyticCurve(lifted));
    EXPECT_TRUE(projected.inexact);
    expectTracesProjection(projected.entities.at(0), lifted, toSketch);
}

TEST(EdgeConversion, SplinesWhoseProjectionIsStraightBecomeLinesOverTheirExtent) {
    // A Bezier whose projected polygon runs 0, 4, 4, 1 along x turns back:
    // x'(u) = 3 [4 (1-u)^2 + 0 - 3 u^2] vanishes at u = 2 / (2 + sqrt 3).
    std::vector<Point3> controls;
    const double xs[] = {0, 4, 4, 1};
    for (int i = 0; i < 4; ++i) controls.push_back(toModel.applyToPoint({xs[i], 1, 1.0 + i}));
    const Converted folded = convert(geometry::AnalyticCurve(clampedSpline(controls)));
    const double u = 2.0 / (2.0 + std::sqrt(3.0));
    const double farthest = 12 * u * (1 - u) * (1 - u) + 12 * u * u * (1 - u) + u * u * u;
    const auto& line = only<SketchLineEntity>(folded);
    expectNear(line.start, 0, 1, 1e-12);
    expectNear(line.end, farthest, 1, 1e-12);

    // All controls over one foot: a point at the projected start.
    std::vector<Point3> stacked;
    for (int i = 0; i < 4; ++i) stacked.push_back(toModel.applyToPoint({2, 3, 1.0 * i}));
    expectNear(only<SketchPointEntity>(convert(geometry::AnalyticCurve(clampedSpline(stacked)))).position, 2, 3);
}

TEST(EdgeConversion, StraightControlPolygons) {
    const geometry::Transform3 identity = geometry::Transform3::identity();
    // Uneven knots do not matter: the polygon advances along one line.
    const geometry::BSplineCurve uneven(curveId(), 2, {{0, 0, 0}, {1, 0, 0}, {1.5, 0, 0}, {4, 0, 0}}, {0.0, 0.1, 1.0},
                                        {3, 1, 3}, false, false);
    EXPECT_TRUE(isStraightControlPolygon(uneven, identity, tolerance));
    const Converted line = convert(geometry::AnalyticCurve(uneven));
    EXPECT_TRUE(std::holds_alternative<SketchLineEntity>(line.entities.at(0)));

    const geometry::BSplineCurve turning(curveId(), 2, {{0, 0, 0}, {3, 0, 0}, {1, 0, 0}, {4, 0, 0}}, {0.0, 0.5, 1.0},
                                         {3, 1, 3}, false, false);
    EXPECT_FALSE(isStraightControlPolygon(turning, identity, tolerance));
    const geometry::BSplineCurve bent(curveId(), 1, {{0, 0, 0}, {2, 2e-6, 0}, {4, 0, 0}}, {0.0, 0.5, 1.0}, {2, 1, 2},
                                      false, false);
    EXPECT_FALSE(isStraightControlPolygon(bent, identity, tolerance));
}

TEST(EdgeConversion, SplinesTheSketchCannotHoldAreRefused) {
    const std::vector<Point3> four{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
    const geometry::BSplineCurve closed(curveId(), 3, {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {0, 0, 0}}, {0.0, 1.0}, {4, 4},
                                        true, false);
    const geometry::BSplineCurve degreeTwo(curveId(), 2, four, {0.0, 0.5, 1.0}, {3, 1, 3}, false, false);
    const geometry::BSplineCurve uneven(curveId(), 3, {{0, 0, 0}, {1, 2, 0}, {2, 3, 0}, {3, 2, 0}, {4, 0, 0}},
                                        {0.0, 0.2, 1.0}, {4, 1, 4}, false, false);
    const geometry::RationalBSplineCurve unequal(curveId(), 3, four, {0.0, 1.0}, {4, 4}, {1, 2, 1, 1}, false, false);
    for (const geometry::AnalyticCurve& curve : {geometry::AnalyticCurve(closed), geometry::AnalyticCurve(degreeTwo),
                                                 geometry::AnalyticCurve(uneven), geometry::AnalyticCurve(unequal)}) {
        SCOPED_TRACE(static_cast<int>(curve.kind()));
        expectCode(
            [&] {
                (void)convertModelEdge({&curve, geometry::Transform3::identity()}, tolerance);
            },
            "unsupported_conversion_curve");
    }

    // Equal weights convert like the plain spline.
    const geometry::RationalBSplineCurve equal(curveId(), 3, four, {0.0, 1.0}, {4, 4}, {2, 2, 2, 2}, false, false);
    const geometry::AnalyticCurve equalCurve(equal);
    const std::vector<SketchEntity> copy = convertModelEdge({&equalCurve, geometry::Transform3::identity()}, tolerance);
    EXPECT_EQ(std::get<SketchSplineEntity>(copy.at(0)).controls.size(), 4u);
}

TEST(EdgeConversion, ExactCopiesRefuseSourcesOffThePlane) {
    const geometry::AnalyticCurve curve = lineCurve({0, 0, 1}, {3, 0, 1});
    expectCode(
        [&] {
            (void)exactEdgeEntity({&curve, geometry::Transform3::identity()}, tolerance);
        },
        "conversion_source_off_sketch_plane");
    // A circle whose plane is tilted though its defining points are lifted
    // only by the tolerance's worth cannot keep equal radii.
    const geometry::AnalyticCurve skew = circle(tiltedAboutX(0.3), 2.0, 0.0, 1.0);
    const geometry::Transform3 flatten =
        geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-9, 0, 0, 0, 0, 1});
    expectCode([&] { (void)exactEdgeEntity({&skew, flatten}, tolerance); }, "unsupported_or_off_plane_conversion");
}

TEST(ProjectionRebuild, PlanarSplinesEvaluateByDeBoor) {
    // The quadratic Bezier (0,0), (1,2), (2,0) at u: (2u, 4u(1-u)).
    const std::vector<geometry::ParameterPoint2> controls{{0, 0}, {1, 2}, {2, 0}};
    for (const double u : {0.0, 0.25, 0.5, 0.9, 1.0}) {
        expectNear(evaluatePlanarSpline(2, {0, 0, 0, 1, 1, 1}, controls, u), 2 * u, 4 * u * (1 - u));
    }
}

}  // namespace
}  // namespace morvi::document
