// The marched p-curve of an edge on a curved face: its image follows the
// edge within the tolerance (the round trip through the surface), from any
// start along the edge, and a curve that leaves the surface has none.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/march_trace.h"
#include "topology/brep/brep_ids.h"
#include "topology/blends/surface_parameters.h"

namespace morvi::topology::testing {
namespace {

using geometry::Direction3;
using geometry::Point3;

constexpr double marchTolerance = 1e-6;

const geometry::AxisPlacement3 marchAxis(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));

struct MarchRow {
    const char* name;
    geometry::AnalyticSurface surface;
    geometry::AnalyticCurve curve;
    // Where along the curve the march starts, as a fraction of its domain.
    double startAt;
};

double farthestImageMiss(const geometry::AnalyticSurface& surface, const geometry::ParametricCurve& trace,
                         const geometry::AnalyticCurve& curve) {
    const geometry::ParameterDomain domain = curve.domain();
    double worst = 0.0;
    for (int i = 0; i <= 200; ++i) {
        const double t = domain.lower + (domain.upper - domain.lower) * i / 200.0;
        const geometry::ParameterPoint2 uv = trace.pointAt(t);
        const Point3 image = edge_blend_detail::surfaceDerivativesAt(&surface, uv.u, uv.v).point;
        worst = std::max(worst, (image - curve.pointAt(t)).length());
    }
    return worst;
}

TEST(MarchTrace, TheMarchedTraceFollowsItsEdgeOnCurvedFaces) {
    const double pi = std::numbers::pi;
    // The plane z = 1 + 0.5 x cuts the cylinder of radius 2 in an ellipse.
    const double slope = 0.5;
    const geometry::AxisPlacement3 tilted(Point3(0, 0, 1), Direction3(-slope, 0, 1), Direction3(1, 0, slope));
    const std::vector<MarchRow> rows{
        {"circle round a cylinder",
         geometry::CylindricalSurface(SurfaceId(5, 1), marchAxis, 2.0, {{0, 2 * pi}, {-10, 10}}),
         geometry::CircularCurve(CurveId(5, 2), geometry::AxisPlacement3(Point3(0, 0, 3), Direction3(0, 0, 1),
                                                                         Direction3(1, 0, 0)),
                                 2.0, {0.3, 2.5}),
         0.5},
        {"ellipse across a cylinder",
         geometry::CylindricalSurface(SurfaceId(5, 3), marchAxis, 2.0, {{0, 2 * pi}, {-10, 10}}),
         geometry::EllipticalCurve(CurveId(5, 4), tilted, 2.0 * std::sqrt(1 + slope * slope), 2.0, {0.2, 2.8}), 0.1},
        {"latitude of a sphere",
         geometry::SphericalSurface(SurfaceId(5, 5), marchAxis, 3.0, {{0, 2 * pi}, {-pi / 2, pi / 2}}),
         geometry::CircularCurve(CurveId(5, 6), geometry::AxisPlacement3(Point3(0, 0, 1.5), Direction3(0, 0, 1),
                                                                         Direction3(1, 0, 0)),
                                 3.0 * std::cos(std::asin(0.5)), {1.0, 4.0}),
         1.0},
    };
    for (const MarchRow& row : rows) {
        SCOPED_TRACE(row.name);
        const geometry::ParameterDomain domain = row.curve.domain();
        const Point3 from = row.curve.pointAt(domain.lower + (domain.upper - domain.lower) * row.startAt);
        const std::optional<geometry::ParametricCurve> trace = edge_blend_detail::marchTraceOnSurface(
            row.surface, row.curve, edge_blend_detail::closedFormParameters(&row.surface, from), marchTolerance);
        ASSERT_TRUE(trace);
        EXPECT_DOUBLE_EQ(trace->domain().lower, domain.lower);
        EXPECT_DOUBLE_EQ(trace->domain().upper, domain.upper);
        EXPECT_LE(farthestImageMiss(row.surface, *trace, row.curve), marchTolerance);
    }
}

TEST(MarchTrace, ACurveThatLeavesTheSurfaceOrAPlaneHasNoMarchedTrace) {
    const geometry::AnalyticSurface cylinder =
        geometry::CylindricalSurface(SurfaceId(6, 1), marchAxis, 2.0, {{0, 2 * std::numbers::pi}, {-10, 10}});
    // Starts on the cylinder and runs out through it.
    const geometry::AnalyticCurve outward =
        geometry::StraightLineCurve(CurveId(6, 2), Point3(2, 0, 0), Direction3(1, 1, 0), {0.0, 3.0});
    EXPECT_FALSE(edge_blend_detail::marchTraceOnSurface(cylinder, outward, {0.0, 0.0}, marchTolerance));
    const geometry::AnalyticSurface plane =
        geometry::PlanarSurface(SurfaceId(6, 3), Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    EXPECT_FALSE(edge_blend_detail::marchTraceOnSurface(plane, outward, {0.0, 0.0}, marchTolerance));
}

}  // namespace
}  // namespace morvi::topology::testing
