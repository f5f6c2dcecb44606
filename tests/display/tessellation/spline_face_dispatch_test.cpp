// The patch-or-trimmed choice for spline faces on a small B-rep whose face
// is bounded by p-curves along (or off) the sides of its surface, and the
// boundary bisection of a patch.

#include "display/tessellation/spline_face_dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/pcurves/parameter_line.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/bspline_surface.h"
#include "tests/display/display_test_support.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"

namespace morvi::display {
namespace {

using geometry::Point3;
using testing::errorOf;

// A bicubic dome over [0, 1] x [0, 1].
geometry::BSplineSurface domePatch() {
    geometry::ControlNet net;
    for (int i = 0; i < 4; ++i) {
        std::vector<Point3> row;
        for (int j = 0; j < 4; ++j) {
            const double bump = (i == 1 || i == 2) && (j == 1 || j == 2) ? 0.8 : 0.0;
            row.push_back({i / 3.0, j / 3.0, bump});
        }
        net.push_back(row);
    }
    return geometry::BSplineSurface({1, 1}, 3, 3, net, {0, 1}, {4, 4}, {0, 1}, {4, 4}, false, false, false, false);
}

struct PatchFace {
    geometry::BSplineSurface surface = domePatch();
    topology::Brep brep;
    topology::Face face;
    EdgeSampleTable samples;

    // One edge per p-curve segment (from -> to) in the surface's parameters.
    explicit PatchFace(const std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>>& sides) {
        topology::Loop loop{topology::LoopId(1, 1), {}, {}};
        std::uint64_t n = 1;
        for (const auto& [from, to] : sides) {
            const topology::EdgeId edge(1, n);
            brep.storage.edges.push_back({edge, geometry::CurveId(1, n), {}, {}, true, {}});
            brep.storage.edgeUses.push_back({topology::EdgeUseId(1, n), edge, true, {}});
            loop.edgeUses.push_back(topology::EdgeUseId(1, n));
            const geometry::ParametricCurve line = geometry::ParameterLine(
                {from.first, from.second}, {to.first - from.first, to.second - from.second}, {0.0, 1.0});
            brep.storage.pCurves.push_back({topology::PCurveId(1, n), edge, surface.id(), 0, line, {}});
            for (int k = 0; k <= 4; ++k) {
                const auto p = line.evaluate(k / 4.0).point;
                samples[edge].push_back({k / 4.0, surface.derivatives(p.u, p.v).point});
            }
            ++n;
        }
        brep.storage.loops.push_back(loop);
        brep.storage.faceBounds.push_back(
            {topology::FaceBoundId(1, 1), loop.id, topology::FaceBoundRole::outer, true, {}});
        face = {topology::FaceId(1, 1), surface.id(), {topology::FaceBoundId(1, 1)}, true, {}};
    }

    SplineFaceChoice choose(bool innerBounds = false) const {
        return chooseSplineFaceRoute(surface, brep, face, innerBounds, samples);
    }
};

using Sides = std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>>;
const Sides kFourSides{{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 1}}, {{0, 1}, {0, 0}}};

TEST(SplineFaceDispatchTest, PatchOrTrimmedTable) {
    const struct {
        const char* name;
        Sides sides;
        bool innerBounds;
        SplineFaceRoute route;
    } cases[] = {
        {"four sides of the domain", kFourSides, false, SplineFaceRoute::patch},
        {"a hole", kFourSides, true, SplineFaceRoute::trimmed},
        {"one side slanting into the domain",
         {{{0, 0}, {1, 0.3}}, {{1, 0.3}, {1, 1}}, {{1, 1}, {0, 1}}, {{0, 1}, {0, 0}}},
         false,
         SplineFaceRoute::trimmed},
        {"all on one line", {{{0, 0.5}, {1, 0.5}}, {{1, 0.5}, {0, 0.5}}}, false, SplineFaceRoute::trimmed},
        {"a smaller rectangle", {{{0.2, 0.2}, {0.6, 0.2}}, {{0.6, 0.2}, {0.6, 0.7}}, {{0.6, 0.7}, {0.2, 0.7}}, {{0.2, 0.7}, {0.2, 0.2}}},
         false,
         SplineFaceRoute::patch},
    };
    for (const auto& c : cases) {
        const PatchFace face(c.sides);
        EXPECT_EQ(face.choose(c.innerBounds).route, c.route) << c.name;
    }
}

TEST(SplineFaceDispatchTest, PatchGetsEveryEdgeSampleWithItsParameters) {
    const PatchFace face(kFourSides);
    const SplineFaceChoice choice = face.choose();
    ASSERT_EQ(choice.route, SplineFaceRoute::patch);
    EXPECT_EQ(choice.box.uLower, 0.0);
    EXPECT_EQ(choice.box.uUpper, 1.0);
    EXPECT_EQ(choice.box.vLower, 0.0);
    EXPECT_EQ(choice.box.vUpper, 1.0);
    ASSERT_EQ(choice.boundarySamples.size(), 20u);
    for (const PatchBoundarySample& sample : choice.boundarySamples) {
        EXPECT_EQ(sample.point, face.surface.derivatives(sample.u, sample.v).point);
    }
}

TEST(SplineFaceDispatchTest, MissingEdgeSamplesThrow) {
    PatchFace face(kFourSides);
    face.samples.erase(topology::EdgeId(1, 3));
    EXPECT_EQ(errorOf([&] { (void)face.choose(); }), "P-curve edge samples are missing");
    EXPECT_TRUE(hasPCurveOnSurface(face.brep.storage.pCurves, topology::EdgeId(1, 3), face.surface.id()));
    EXPECT_FALSE(hasPCurveOnSurface(face.brep.storage.pCurves, topology::EdgeId(1, 3), geometry::SurfaceId(1, 2)));
    EXPECT_FALSE(hasPCurveOnSurface({}, topology::EdgeId(1, 3), face.surface.id()));
}

TEST(SplineFaceDispatchTest, BisectionAtDepthTwelveGivesOrderedRecords) {
    const geometry::BSplineSurface surface = domePatch();
    std::vector<PatchBoundaryRecord> output;
    const BoundaryBisection<geometry::BSplineSurface> context{surface, 1e-12, output};
    // Along the diagonal the dome bulges over every chord.
    const PatchBoundaryRecord r0{0.0, 0.0, 0.0, surface.derivatives(0.0, 0.0).point};
    const PatchBoundaryRecord r1{10.0, 1.0, 1.0, surface.derivatives(1.0, 1.0).point};
    bisectBoundarySpan(context, r0, r1, 12);
    ASSERT_EQ(output.size(), 4095u);
    for (std::size_t i = 0; i < output.size(); ++i) {
        EXPECT_DOUBLE_EQ(output[i].position, 10.0 * (i + 1) / 4096.0);
        EXPECT_EQ(output[i].point, surface.derivatives(output[i].u, output[i].v).point);
    }
    // A chord tolerance the surface keeps: nothing added.
    output.clear();
    const BoundaryBisection<geometry::BSplineSurface> loose{surface, 10.0, output};
    bisectBoundarySpan(loose, r0, r1, 12);
    EXPECT_TRUE(output.empty());
}

}  // namespace
}  // namespace morvi::display
