// Edge sample refinement against the faces meeting at an edge: the
// cylinder rim halves each quarter three times, a ruling stays as it is, a
// surface twisting along the edge refines it and one bending across does
// not, the budget and the depth limit throw and leave the list untouched, and
// the driver's context skips faces of other kinds.

#include "display/tessellation/edge_sample_refinement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/tessellation/tessellation_settings.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/curves/circular_curve.h"
#include "geometry/curves/straight_line_curve.h"
#include "geometry/pcurves/parameter_line.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"

#include "tests/display/display_test_support.h"

namespace morvi::display {
namespace {

using testing::errorOf;
using testing::kPi;

using geometry::Direction3;
using geometry::Point3;

struct RimFixture {
    geometry::AxisPlacement3 placement{Point3(1, 2, 3), Direction3(0, 1, 1), Direction3(1, 0, 0)};
    geometry::CylindricalSurface cylinder{{1, 1}, placement, 10.0, {{0.0, 2.0 * kPi}, {-4.0, 4.0}}};
    // The rim at v = 0 shares its parameter with the p-curve u = t.
    geometry::AnalyticCurve rim = geometry::CircularCurve({1, 2}, placement, 10.0, {0.0, 2.0 * kPi});
    geometry::ParametricCurve rimPCurve = geometry::ParameterLine({0.0, 0.0}, {1.0, 0.0}, {0.0, 2.0 * kPi});

    std::vector<EdgeSample> quarterSamples() const {
        std::vector<EdgeSample> samples;
        for (int k = 0; k <= 4; ++k) samples.push_back({k * kPi / 2.0, rim.evaluate(k * kPi / 2.0).point});
        return samples;
    }
};

TEST(EdgeSampleRefinementTest, CylinderRimEndsAsEightSpansPerQuarter) {
    const RimFixture fixture;
    std::vector<EdgeSample> samples = fixture.quarterSamples();
    refineEdgeSamples(fixture.cylinder, fixture.rimPCurve, fixture.rim, samples, {0.1, 15.0 * kPi / 180.0}, 1000);
    ASSERT_EQ(samples.size(), 33u);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NEAR(samples[i].parameter, i * kPi / 16.0, 1e-15) << i;
        EXPECT_EQ(samples[i].point, fixture.rim.evaluate(samples[i].parameter).point);
    }
    // Already fine enough: a second face of the edge adds nothing.
    const std::vector<EdgeSample> once = samples;
    refineEdgeSamples(fixture.cylinder, fixture.rimPCurve, fixture.rim, samples, {0.1, 15.0 * kPi / 180.0}, 1000);
    EXPECT_EQ(samples.size(), once.size());
}

TEST(EdgeSampleRefinementTest, RulingKeepsItsSamples) {
    const RimFixture fixture;
    const geometry::AnalyticCurve ruling =
        geometry::StraightLineCurve({1, 3}, fixture.cylinder.evaluatePeriodic(0.7, 0.0).point,
                                    fixture.placement.axis(), {-4.0, 4.0});
    const geometry::ParametricCurve line = geometry::ParameterLine({0.7, 0.0}, {0.0, 1.0}, {-4.0, 4.0});
    std::vector<EdgeSample> samples{{-4.0, ruling.evaluate(-4.0).point}, {4.0, ruling.evaluate(4.0).point}};
    refineEdgeSamples(fixture.cylinder, line, ruling, samples, {1e-6, 1e-3}, 2);
    EXPECT_EQ(samples.size(), 2u);
}

// Sheets over [0, 4]^2 with the straight side x = z = 0 (u = 0) as the
// edge: a saddle z = c x y twists along it (its normal turns by only
// atan(4c) there, within the angle), a parabolic sheet z = k x^2 bends
// across it without twisting. Only the twist concerns the edge: the flat
// triangle that a face builds on a span, reaching a span's length inside
// and fanned from one end, must stay within the chord of the exact surface.
geometry::BSplineSurface straightSidedSheet(bool saddle) {
    const double side = 4.0;
    geometry::ControlNet net;
    if (saddle) {
        const double c = 0.05;
        net = {{{0, 0, 0}, {0, side, 0}}, {{side, 0, 0}, {side, side, c * side * side}}};
        return geometry::BSplineSurface({6, 1}, 1, 1, net, {0.0, 1.0}, {2, 2}, {0.0, 1.0}, {2, 2}, false, false,
                                        false, false);
    }
    net = {{{0, 0, 0}, {0, side, 0}},
           {{side / 2, 0, 0}, {side / 2, side, 0}},
           {{side, 0, side * side}, {side, side, side * side}}};
    return geometry::BSplineSurface({6, 1}, 2, 1, net, {0.0, 1.0}, {3, 3}, {0.0, 1.0}, {2, 2}, false, false, false,
                                    false);
}

TEST(EdgeSampleRefinementTest, TwistAlongTheEdgeRefinesItBendingAcrossDoesNot) {
    const geometry::AnalyticCurve edge =
        geometry::StraightLineCurve({1, 3}, Point3(0, 0, 0), Direction3(0, 1, 0), {0.0, 4.0});
    const geometry::ParametricCurve side = geometry::ParameterLine({0.0, 0.0}, {0.0, 0.25}, {0.0, 4.0});
    const TessellationTolerances tolerances{0.01, 0.3};
    for (const bool saddle : {true, false}) {
        std::vector<EdgeSample> samples{{0.0, edge.evaluate(0.0).point}, {4.0, edge.evaluate(4.0).point}};
        refineEdgeSamples(straightSidedSheet(saddle), side, edge, samples, tolerances, 1000);
        if (!saddle) {
            EXPECT_EQ(samples.size(), 2u) << "the parabolic sheet";
            continue;
        }
        EXPECT_GT(samples.size(), 2u);
        for (std::size_t k = 0; k + 1 < samples.size(); ++k) {
            const double y0 = samples[k].point.y(), y1 = samples[k + 1].point.y();
            const double reach = y1 - y0;
            // The triangle (0, y0), (0, y1), (reach, y1) on z = c x y: the
            // plane z = c y1 x against the surface at its centroid.
            const double x = reach / 3.0, y = (y0 + 2.0 * y1) / 3.0;
            EXPECT_LE(std::abs(0.05 * x * y - 0.05 * y1 * x), tolerances.chord) << y0 << " to " << y1;
        }
    }
}

TEST(EdgeSampleRefinementTest, FailuresLeaveTheSamplesUnchanged) {
    const RimFixture fixture;
    const std::vector<EdgeSample> given = fixture.quarterSamples();
    std::vector<EdgeSample> samples = given;
    EXPECT_EQ(errorOf([&] {
                  refineEdgeSamples(fixture.cylinder, fixture.rimPCurve, fixture.rim, samples, {0.1, 0.26},
                                    given.size());
              }),
              "Spline boundary sample limit exceeded");
    EXPECT_EQ(samples.size(), given.size());
    EXPECT_EQ(errorOf([&] {
                  refineEdgeSamples(fixture.cylinder, fixture.rimPCurve, fixture.rim, samples, {1e-30, 3.0},
                                    1'000'000'000);
              }),
              "Spline boundary refinement did not converge");
    ASSERT_EQ(samples.size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) EXPECT_EQ(samples[i].parameter, given[i].parameter);
}

TEST(EdgeSampleRefinementTest, ContextRefinesOnlyItsSurfaceKinds) {
    const RimFixture fixture;
    const topology::Brep brep;
    topology::Edge edge{topology::EdgeId(1, 9), geometry::CurveId(1, 2), {}, {}, true, {}};
    topology::PCurve pcurve{topology::PCurveId(1, 4), edge.id, geometry::SurfaceId(1, 1), 0, fixture.rimPCurve, {}};
    std::vector<EdgeSample> samples = fixture.quarterSamples();
    const EdgeRefinementContext context{pcurve, brep, edge, samples, {0.1, 0.26}, {}, 0};
    context(static_cast<const geometry::BSplineSurface*>(nullptr));
    context(static_cast<const geometry::RationalBSplineSurface*>(nullptr));
    context(static_cast<const geometry::CylindricalSurface*>(nullptr));
    EXPECT_EQ(samples.size(), 5u) << "a planar or conical face refines nothing";
    // This B-rep lacks the edge's curve.
    EXPECT_EQ(errorOf([&] { context(&fixture.cylinder); }), "Display edge has a missing curve");
}

}  // namespace
}  // namespace morvi::display
