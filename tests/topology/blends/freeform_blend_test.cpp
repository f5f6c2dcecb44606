// The freeform blend record and its section rows: points at breaks and
// beyond the ends, rails and their crossings with faces, the rail curves
// with their slivers merged, the root search, the knot and tolerance
// helpers, the rows of a section, their cache and one-sided derivative.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/curves/bspline_curve.h"
#include "tests/topology/blends/blend_failure_matchers.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "tests/topology/blends/freeform_fixtures.h"
#include "topology/blends/blend_section.h"
#include "topology/blends/cubic_chain.h"
#include "topology/blends/freeform_blend.h"
#include "topology/blends/freeform_fit.h"
#include "topology/blends/nearby_surface.h"
#include "topology/blends/section_rows.h"

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::FreeformBlend;
using edge_blend_detail::HomogeneousPoint;
using edge_blend_detail::SectionRows;
using geometry::Point3;
using geometry::Vector3;

const double infinity = std::numeric_limits<double>::infinity();

FreeformBlend fittedRim() {
    BlendedEdge rim = discRim(true, 2);
    return edge_blend_detail::fitFreeformBlend(rim.setup, rim.guide, rim.guide.parameters);
}

TEST(FreeformBlendRecord, PointsAtBreaksAndBeyondTheEnds) {
    const FreeformBlend blend = fittedRim();
    ASSERT_GT(blend.patches.size(), 2U);
    for (std::size_t k = 1; k + 1 < blend.breaks.size(); ++k) {
        const double b = blend.breaks[k];
        const FreeformBlend::Patch& before = blend.patches[k - 1];
        for (const double v : {0.0, 0.3, 0.5, 1.0}) {
            const Point3 fromBefore = edge_blend_detail::sectionPoint(
                [&] {
                    SectionRows rows;
                    for (const auto& column : before.columns) rows.push_back(column.at(1.0));
                    return rows;
                }(),
                true, v);
            EXPECT_LT(separation(blend.pointAt(b, v), fromBefore), 1e-12);
        }
    }
    EXPECT_EQ(blend.pointAt(-5, 0.4), blend.pointAt(blend.breaks.front(), 0.4));
    EXPECT_EQ(blend.pointAt(1e3, 0.4), blend.pointAt(blend.breaks.back(), 0.4));
    // Rows 0, 2 and 4 at v = 0, 0.5 and 1; v outside extrapolates.
    const SectionRows rows = blend.rowsAt(1.1);
    EXPECT_LT(separation(blend.pointAt(1.1, 0), rows[0].cartesian()), 1e-14);
    EXPECT_LT(separation(blend.pointAt(1.1, 0.5), rows[2].cartesian()), 1e-14);
    EXPECT_LT(separation(blend.pointAt(1.1, 1), rows[4].cartesian()), 1e-14);
    EXPECT_EQ(blend.railPoint(0, 1.1), blend.pointAt(1.1, 0));
    EXPECT_EQ(blend.railPoint(1, 1.1), blend.pointAt(1.1, 1));
    // Past v = 1 the rational arc runs on along its circle.
    EXPECT_GT(separation(blend.pointAt(1.1, 1.2), blend.pointAt(1.1, 1)), 0.1);
    EXPECT_NEAR(separation(blend.pointAt(1.1, 1.2), blend.centreAt(1.1)), 2, 1e-5);
}

TEST(FreeformBlendRecord, StraightSectionsAreSegmentsBetweenTheRails) {
    BlendedEdge chamfer = blockEdge(false, 2);
    const FreeformBlend blend = edge_blend_detail::fitFreeformBlend(chamfer.setup, chamfer.guide, {0, 10});
    EXPECT_LT(separation(blend.pointAt(3, 0.5), Point3(-1, -1, 3)), 1e-10);
    EXPECT_LT(separation(blend.railPoint(1, 3), Point3(0, -2, 3)), 1e-10);
    EXPECT_LT(separation(blend.centreAt(3), Point3(0, 0, 3)), 1e-10);
    const geometry::AnalyticSurface surface = blend.surface(geometry::SurfaceId(7, 3));
    ASSERT_TRUE(std::holds_alternative<geometry::BSplineSurface>(surface.value()));
    const auto& net = std::get<geometry::BSplineSurface>(surface.value()).controlNet();
    EXPECT_EQ(net.size(), 3 * blend.patches.size() + 1);
    EXPECT_EQ(net.front().size(), 2U);
}

TEST(FreeformBlendRecord, RailsCrossPlanesNearestTheirAim) {
    const FreeformBlend blend = fittedRim();
    // The plane y = x crosses both rails at the quarter turn's middle.
    const auto diagonal = [](const Point3& p) { return p.y() - p.x(); };
    const double middle = blend.breaks.back() / 2;
    const std::optional<double> crossing = blend.crossing(0, diagonal, 1.0, infinity);
    ASSERT_TRUE(crossing.has_value());
    EXPECT_NEAR(blend.railPoint(0, *crossing).y() - blend.railPoint(0, *crossing).x(), 0, 1e-9);
    EXPECT_NEAR(*crossing, middle, 1e-3);
    // Out of reach, or a face the rail never crosses: none.
    EXPECT_FALSE(blend.crossing(1, diagonal, 1.0, 0.5).has_value());
    EXPECT_FALSE(blend.crossing(1, [](const Point3& p) { return p.z() + 50; }, 1.0, infinity).has_value());
    // A rail that meets the face exactly at a window start reports it.
    const Point3 meeting = blend.railPoint(0, 2.0);
    const Vector3 across = Vector3(-meeting.y(), meeting.x(), 0) / 8;
    const auto radialPlane = [&](const Point3& p) { return geometry::dot(p - meeting, across); };
    EXPECT_EQ(blend.crossing(0, radialPlane, 2.5, 0.5), std::optional<double>(2.0));
}

TEST(FreeformBlendRecord, RailCurvesFollowTheRailsAndMergeSlivers) {
    const FreeformBlend blend = fittedRim();
    const double from = blend.breaks[1] - 1e-9;
    const double to = blend.breaks[4] + 0.1;
    for (const int side : {0, 1}) {
        const geometry::AnalyticCurve rail = blend.railCurve(side, geometry::CurveId(7, 8), from, to);
        const auto& spline = std::get<geometry::BSplineCurve>(rail.value());
        // The sliver before breaks[1] joins the next piece: pieces from
        // breaks[1] to breaks[4] and one beyond.
        EXPECT_EQ(spline.controlPoints().size(), 3U * 4 + 1);
        EXPECT_EQ(spline.domain().lower, from);
        EXPECT_EQ(spline.domain().upper, to);
        for (double u = from; u <= to; u += (to - from) / 37)
            EXPECT_LT(separation(rail.evaluate(u).point, blend.railPoint(side, u)), 1e-9) << u;
    }
}

TEST(CubicChain, RootsKnotsAndSpanTolerances) {
    const auto parabola = [](double x) { return (x - 1) * (x - 3); };
    EXPECT_EQ(edge_blend_detail::nearestRoot(parabola, 0, 4, 2.9, 4), std::optional<double>(3));
    EXPECT_EQ(edge_blend_detail::nearestRoot(parabola, 0, 4, 0.0, 0), std::nullopt);
    EXPECT_EQ(edge_blend_detail::nearestRoot(parabola, 1, 4, 9.0, 0), std::optional<double>(1));
    // Between samples: bisected to the last representable midpoint.
    const std::optional<double> root = edge_blend_detail::nearestRoot(parabola, 0, 4, 1.5, 3);
    ASSERT_TRUE(root.has_value());
    EXPECT_NEAR(*root, 1, 1e-15);
    // Equal distances keep the earlier root.
    EXPECT_EQ(edge_blend_detail::nearestRoot(parabola, 0, 4, 2.0, 4), std::optional<double>(1));
    // A value that is not a number is taken as not negative.
    const auto holed = [](double x) { return x < 2 ? -1.0 : std::nan(""); };
    const std::optional<double> edge = edge_blend_detail::nearestRoot(holed, 0, 4, 0, 4);
    ASSERT_TRUE(edge.has_value());
    EXPECT_NEAR(*edge, 2, 1e-15);

    const edge_blend_detail::CubicKnots knots = edge_blend_detail::cubicKnots({0, 0.5, 2, 3});
    EXPECT_EQ(knots.multiplicities, (std::vector<unsigned>{4, 3, 3, 4}));
    EXPECT_EQ(edge_blend_detail::cubicKnots({1}).multiplicities, std::vector<unsigned>{4});

    EXPECT_EQ(edge_blend_detail::spanAngleTolerance(0, 1e-5, 1e-3), 2.5e-4);
    EXPECT_EQ(edge_blend_detail::spanAngleTolerance(0, 1e-5, 1e-8), 4e-5);
    EXPECT_DOUBLE_EQ(edge_blend_detail::spanAngleTolerance(10, 1e-5, 1e-8), 2e-7);
}

TEST(SectionRows, QuarterArcsWeighTheirControlPoints) {
    const edge_blend_detail::BlendSection quarter{{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
    const SectionRows rows = edge_blend_detail::sectionRows(quarter, true, 3);
    ASSERT_EQ(rows.size(), 6U);
    const double w = std::cos(std::numbers::pi / 8);
    EXPECT_DOUBLE_EQ(rows[1].w, w);
    EXPECT_DOUBLE_EQ(rows[3].w, w);
    EXPECT_NEAR(rows[2].cartesian().x(), 3 / std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(toVector(rows[1].cartesian()).length(), 3 / w, 1e-14);
    EXPECT_EQ(rows[5].cartesian(), Point3(0, 0, 0));
    // The two rational arcs are the circle.
    for (double v = 0; v <= 1; v += 1.0 / 32)
        EXPECT_NEAR(toVector(edge_blend_detail::sectionPoint(rows, true, v)).length(), 3, 1e-14) << v;

    for (const Point3& other : {Point3(-3, 1e-7, 0), Point3(3, 1e-10, 0)}) {
        const edge_blend_detail::BlendSection degenerate{{0, 0, 0}, {3, 0, 0}, other};
        EXPECT_TRUE(raisesBlendFailure([&] { (void)edge_blend_detail::sectionRows(degenerate, true, 3); },
                                       "edge_finish_unsupported_edge", "The fillet section is degenerate."));
    }
}

// Counts the sections sampled through it.
class CountingPlane final : public edge_blend_detail::SurfaceEvaluator {
public:
    explicit CountingPlane(const geometry::AnalyticSurface* plane) : inner_(plane, false) {}
    double signedDistance(const Point3& p) const override { return inner_.signedDistance(p); }
    Vector3 normalNear(const Point3& p) const override { return inner_.normalNear(p); }
    void focusAt(double) const override { ++sections; }
    mutable int sections = 0;

private:
    edge_blend_detail::NearbySurface inner_;
};

TEST(SectionRows, TheCacheSamplesEachExactParameterOnce) {
    BlendedEdge block = blockEdge(true, 2);
    auto counter = std::make_shared<CountingPlane>(block.face0.get());
    block.setup.sides[0].evaluator = counter;
    const double span = 10;
    const edge_blend_detail::SectionSampler sampler{&block.guide, &block.setup, &span};
    std::map<double, SectionRows> stored;
    const edge_blend_detail::SectionCache cache{&stored, &sampler};
    const SectionRows& first = cache.at(3);
    EXPECT_EQ(&cache.at(3), &first);
    EXPECT_EQ(counter->sections, 1);
    (void)cache.at(std::nextafter(3.0, 4.0));
    EXPECT_EQ(counter->sections, 2);
    EXPECT_EQ(stored.size(), 2U);
}

TEST(SectionRows, EndDerivativeIsExactOnCubicRows) {
    // A chamfer on the block edge with a cubic size law: rows cubic in x.
    BlendedEdge block = blockEdge(false, 1);
    block.setup.sizeLaw = [](double x) { return 1 + 0.1 * x + 0.02 * x * x + 0.003 * x * x * x; };
    const double span = 10;
    const edge_blend_detail::SectionSampler sampler{&block.guide, &block.setup, &span};
    const double x = 2;
    const SectionRows d = edge_blend_detail::sectionEndDerivative(sampler, x, 0.3);
    const double slope = 0.1 + 0.04 * x + 0.009 * x * x;
    EXPECT_NEAR(d[0].x, -slope, 1e-12);
    EXPECT_NEAR(d[0].z, 1, 1e-12);
    EXPECT_NEAR(d[1].y, -slope, 1e-12);
    EXPECT_NEAR(d[2].z, 1, 1e-12);
    EXPECT_NEAR(d[2].w, 0, 1e-12);
}

TEST(SectionRows, FoldBackNamesTheGuidePointInSixDigits) {
    const CommaLocale comma;
    // A guide bent with radius 10 towards the fillet centre side.
    BlendedEdge rim = discRim(true, 9.995);
    rim.setup.foldCheck = true;
    const double span = rim.guide.parameters.back();
    const edge_blend_detail::SectionSampler sampler{&rim.guide, &rim.setup, &span};
    const double x = 1.234567;
    // The point has fractions, and the message keeps its decimal points.
    const Point3 p = rim.guide.evaluate(x).point;
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "The size is too large for the edge's bend near (%g, %g, %g): the blend would fold back on itself. "
                  "Reduce the size.",
                  p.x(), p.y(), p.z());
    EXPECT_TRUE(raisesBlendFailure([&] { (void)sampler(x); }, "edge_finish_radius_exceeds_curvature", expected));
    // A margin of 0.001: size 9.98 leaves a factor of about 2e-3 and passes.
    rim.setup.size = 9.98;
    EXPECT_NO_THROW((void)sampler(x));
}

}  // namespace
}  // namespace morvi::topology::testing
