// Freeform blend fitting along straight, circular and spline edges: every
// patch against the exact sections, the constant-radius fits against the
// closed-form cylinder and torus, the blend's B-spline form against its
// own points, and the refusals with their located numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "tests/topology/blends/blend_failure_matchers.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "tests/topology/blends/freeform_fixtures.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "topology/blends/blend_section.h"
#include "topology/blends/freeform_blend.h"
#include "topology/blends/freeform_fit.h"
#include "topology/blends/nearby_surface.h"
#include "topology/blends/section_rows.h"
#include "topology/blends/section_solver.h"

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::BlendFailure;
using edge_blend_detail::FreeformBlend;
using edge_blend_detail::fitFreeformBlend;
using geometry::Point3;
using geometry::Vector3;

// Every fitted section within the tolerance of the exact one, at 64
// parameters and nine fractions across.
void expectFollowsExactSections(const BlendedEdge& edge, const FreeformBlend& blend) {
    const double first = blend.breaks.front();
    const double last = blend.breaks.back();
    for (int i = 0; i <= 63; ++i) {
        const double u = first + (last - first) * i / 63.0;
        const edge_blend_detail::BlendSection exact =
            edge_blend_detail::sectionAt(edge.setup, edge.guide.evaluate(u), u);
        const auto rows = edge_blend_detail::sectionRows(exact, edge.setup.round, edge.setup.sizeAt(u));
        for (int j = 0; j <= 8; ++j) {
            const double v = j / 8.0;
            EXPECT_LE(separation(blend.pointAt(u, v), edge_blend_detail::sectionPoint(rows, edge.setup.round, v)),
                      edge.setup.tolerance)
                << u << " " << v;
        }
    }
}

void expectSurfaceReproducesPoints(const FreeformBlend& blend) {
    const geometry::AnalyticSurface surface = blend.surface(geometry::SurfaceId(7, 99));
    const double first = blend.breaks.front();
    const double last = blend.breaks.back();
    for (int i = 0; i <= 40; ++i) {
        const double u = first + (last - first) * i / 40.0;
        for (const double v : {0.0, 0.2, 0.5, 0.7, 1.0})
            EXPECT_LT(separation(geometry::surfacePointAt(surface, u, v), blend.pointAt(u, v)), 1e-12) << u << " " << v;
    }
}

TEST(FreeformFit, BlockFilletIsTheClosedFormCylinder) {
    BlendedEdge block = blockEdge(true, 2);
    const FreeformBlend blend = fitFreeformBlend(block.setup, block.guide, block.guide.parameters);
    // Passes at once: one patch per breakpoint interval; only the difference
    // derivatives along the edge leave rounding-level errors.
    EXPECT_EQ(blend.breaks, block.guide.parameters);
    EXPECT_EQ(blend.patches.size(), 1U);
    for (double u = 0; u <= 10; u += 0.37) {
        for (double v = 0; v <= 1; v += 0.125) {
            const Point3 p = blend.pointAt(u, v);
            EXPECT_NEAR(std::hypot(p.x() + 2, p.y() + 2), 2, 1e-10);
            EXPECT_NEAR(separation(p, blend.centreAt(u)), 2, 1e-10);
        }
        EXPECT_LT(separation(blend.railPoint(0, u), Point3(-2, 0, u)), 1e-10);
        EXPECT_LT(separation(blend.railPoint(1, u), Point3(0, -2, u)), 1e-10);
    }
    expectSurfaceReproducesPoints(blend);
}

TEST(FreeformFit, DiscRimFilletFollowsTheClosedFormTorus) {
    BlendedEdge rim = discRim(true, 2);
    const FreeformBlend blend = fitFreeformBlend(rim.setup, rim.guide, rim.guide.parameters);
    const double tolerance = rim.setup.tolerance;
    for (double u = 0; u <= blend.breaks.back(); u += blend.breaks.back() / 64) {
        for (double v = 0; v <= 1; v += 0.0625) {
            const Point3 p = blend.pointAt(u, v);
            // Distance from the centre circle (radius 8 at z = -2).
            EXPECT_NEAR(std::hypot(std::hypot(p.x(), p.y()) - 8, p.z() + 2), 2, tolerance);
            EXPECT_NEAR(separation(p, blend.centreAt(u)), 2, tolerance);
        }
        EXPECT_NEAR(blend.railPoint(0, u).z(), 0, tolerance);
        EXPECT_NEAR(std::hypot(blend.railPoint(1, u).x(), blend.railPoint(1, u).y()), 10, tolerance);
    }
    expectFollowsExactSections(rim, blend);
    expectSurfaceReproducesPoints(blend);
    for (std::size_t k = 1; k < blend.patches.size(); ++k)
        EXPECT_EQ(blend.patches[k].start, blend.patches[k - 1].end);
}

TEST(FreeformFit, FilletsAndChamfersBetweenSplineFacesFollowTheExactSections) {
    for (const bool round : {true, false}) {
        BlendedEdge swept = sweptSplineEdge(round, 1.5, 6);
        const FreeformBlend blend = fitFreeformBlend(swept.setup, swept.guide, swept.guide.parameters);
        SCOPED_TRACE(round ? "fillet" : "chamfer");
        EXPECT_GE(blend.breaks.size(), swept.guide.parameters.size());
        expectFollowsExactSections(swept, blend);
        expectSurfaceReproducesPoints(blend);
        // The rails lie on their faces.
        const edge_blend_detail::NearbySurface face0(swept.face0.get(), false);
        const edge_blend_detail::NearbySurface face1(swept.face1.get(), false);
        for (double u = 0; u <= blend.breaks.back(); u += blend.breaks.back() / 50) {
            EXPECT_LT(std::abs(face0.signedDistance(blend.railPoint(0, u))), swept.setup.tolerance);
            EXPECT_LT(std::abs(face1.signedDistance(blend.railPoint(1, u))), swept.setup.tolerance);
        }
    }
}

TEST(FreeformFit, JunctionStartsSkipTheSectionAtTheJunction) {
    // Rows cubic in the parameter (a chamfer with a cubic size law on the
    // block edge): both one-sided starts are exact, and so is the fit.
    for (const bool fourPoints : {false, true}) {
        BlendedEdge block = blockEdge(false, 1);
        block.setup.sizeLaw = [](double x) { return 1 + 0.02 * x * x; };
        block.setup.junctions = {0.0, 5.0};
        block.setup.fourPointStart = fourPoints;
        const FreeformBlend blend = fitFreeformBlend(block.setup, block.guide, {0, 5, 10});
        EXPECT_EQ(blend.breaks, (std::vector<double>{0, 5, 10}));
        for (double u = 0; u <= 10; u += 0.25)
            EXPECT_NEAR(blend.railPoint(0, u).x(), -(1 + 0.02 * u * u), 1e-9) << u;
    }
}

// Face 1 turns about the fillet's centre line just before x = 5: the
// contact jumps while the centre stays. (The fit names the crease when the
// jump falls in the first too-short interval it meets, the left half of the
// last split; the place is chosen so that it does.)
constexpr double creaseAt = 5 - 9e-7;

class CreasedSide final : public edge_blend_detail::SurfaceEvaluator {
public:
    CreasedSide(const geometry::AnalyticSurface* before, const geometry::AnalyticSurface* after)
        : before_(before, false), after_(after, false) {}
    double signedDistance(const Point3& p) const override { return face().signedDistance(p); }
    Vector3 normalNear(const Point3& p) const override { return face().normalNear(p); }
    void focusAt(double x) const override { focus_ = x; }

private:
    const edge_blend_detail::NearbySurface& face() const { return focus_ < creaseAt ? before_ : after_; }
    edge_blend_detail::NearbySurface before_;
    edge_blend_detail::NearbySurface after_;
    mutable double focus_ = 0;
};

TEST(FreeformFit, ARollOverACreaseIsNamedWithItsPlaceAndTurn) {
    const CommaLocale comma;
    BlendedEdge block = blockEdge(true, 2);
    // Tangent to the ball about (-2, -2) at 45 degrees below the x = 0 face.
    const double r = std::sqrt(0.5);
    const geometry::AnalyticSurface turned = planeThrough({-2 + 2 * r, -2 - 2 * r, 0}, {r, -r, 0});
    block.setup.sides[1].evaluator = std::make_shared<CreasedSide>(block.face1.get(), &turned);
    const std::string expected =
        "The fillet would roll over a crease in the faces beside the edge near (0.00, -2.00, 5.00), where they turn "
        "by 45 degrees (as where a Loft's side faces meet); a fillet cannot follow a crease. A chamfer can.";
    EXPECT_TRUE(raisesBlendFailure([&] { (void)fitFreeformBlend(block.setup, block.guide, {0, 10}); },
                                   "edge_finish_validation", expected));
    const std::optional<BlendFailure> crease =
        edge_blend_detail::creaseBetween(block.setup, block.guide, 4.99, 5.01, 1e-6);
    ASSERT_TRUE(crease.has_value());
    EXPECT_EQ(crease->message, "The fillet would roll over a crease in the faces beside the edge near (0.00, -2.00, "
                               "4.99), where they turn by 45 degrees (as where a Loft's side faces meet); a fillet "
                               "cannot follow a crease. A chamfer can.");
    // No jump, or a jump while the centre moves comparably: no crease.
    EXPECT_FALSE(edge_blend_detail::creaseBetween(block.setup, block.guide, 1, 2, 1e-6).has_value());
    EXPECT_FALSE(edge_blend_detail::creaseBetween(block.setup, block.guide, 4.5, 5.5, 1e-6).has_value());
}

TEST(FreeformFit, StopsAfterThePatchLimitAtTheNextInterval) {
    // Each interval of the straight fillet passes at once: one patch each.
    for (const std::size_t intervals : {4097U, 4098U}) {
        BlendedEdge block = blockEdge(true, 2);
        std::vector<double> breakpoints;
        for (std::size_t i = 0; i <= intervals; ++i) breakpoints.push_back(10.0 * double(i) / double(intervals));
        if (intervals == 4097) {
            EXPECT_EQ(fitFreeformBlend(block.setup, block.guide, breakpoints).patches.size(), 4097U);
            continue;
        }
        try {
            (void)fitFreeformBlend(block.setup, block.guide, breakpoints);
            ADD_FAILURE() << "fitted";
        } catch (const BlendFailure& failure) {
            EXPECT_EQ(failure.message, "The blend could not be fitted within the tolerance along this edge.");
            EXPECT_EQ(failure.failedParameter, std::optional<double>(breakpoints[4097]));
        }
    }
}

TEST(FreeformFit, GivesUpAtTheIntervalLimitWithItsParameter) {
    BlendedEdge rim = discRim(true, 2);
    rim.setup.tolerance = 1e-13;
    try {
        (void)fitFreeformBlend(rim.setup, rim.guide, rim.guide.parameters);
        ADD_FAILURE() << "fitted";
    } catch (const BlendFailure& failure) {
        EXPECT_EQ(failure.code, "edge_finish_validation");
        EXPECT_EQ(failure.message, "The blend could not be fitted within the tolerance along this edge.");
        ASSERT_TRUE(failure.failedParameter.has_value());
        EXPECT_GE(*failure.failedParameter, 0.0);
        EXPECT_LT(*failure.failedParameter, rim.guide.parameters.back());
    }
}

TEST(FreeformFit, RefusesASizeThatFoldsTheBlendAtTheFirstFoldingBreakpoint) {
    const CommaLocale comma;
    BlendedEdge rim = discRim(true, 9.995);
    rim.setup.foldCheck = true;
    EXPECT_TRUE(raisesBlendFailure(
        [&] { (void)fitFreeformBlend(rim.setup, rim.guide, rim.guide.parameters); },
        "edge_finish_radius_exceeds_curvature",
        "The size is too large for the edge's bend near (10, 0, 0): the blend would fold back on itself. Reduce the "
        "size."));
    // Without the check the sections themselves are sound.
    rim.setup.foldCheck = false;
    EXPECT_NO_THROW((void)edge_blend_detail::sectionAt(rim.setup, rim.guide.evaluate(1), 1));
}

TEST(FreeformFit, SectionCurvesMatchTheBlendsSections) {
    BlendedEdge rim = discRim(true, 2);
    const FreeformBlend blend = fitFreeformBlend(rim.setup, rim.guide, rim.guide.parameters);
    for (const double u : {0.0, blend.breaks[1], 3.3, blend.breaks.back(), blend.breaks.back() + 1}) {
        const geometry::AnalyticCurve curve = edge_blend_detail::sectionCurve(blend, geometry::CurveId(7, 5), u);
        for (const double v : {0.0, 0.3, 0.5, 0.8, 1.0})
            EXPECT_LT(separation(curve.evaluate(v).point, blend.pointAt(u, v)), 1e-12) << u << " " << v;
    }
    BlendedEdge chamfer = blockEdge(false, 2);
    const FreeformBlend straight = fitFreeformBlend(chamfer.setup, chamfer.guide, chamfer.guide.parameters);
    const geometry::AnalyticCurve line = edge_blend_detail::sectionCurve(straight, geometry::CurveId(7, 6), 4);
    EXPECT_LT(separation(line.evaluate(0.5).point, Point3(-1, -1, 4)), 1e-10);
}

}  // namespace
}  // namespace morvi::topology::testing
