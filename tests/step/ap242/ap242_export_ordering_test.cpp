// Keys and orders of the export: surface signatures, their comparison, the
// rotated loops, and the orders of vertices, shells and bodies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "geometry/surfaces/analytic_surface.h"
#include "step/ap242/ap242_export_context.h"
#include "step/ap242/ap242_export_ordering.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::application {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::Point3;

const AxisPlacement3 orderingAxes(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));

std::vector<double> signatureOf(const geometry::AnalyticSurface& surface) {
    std::vector<double> key;
    surfaceSignature(surface, key);
    return key;
}

TEST(Ap242ExportOrderingTest, SurfaceSignaturesOpenWithTheKindAndHoldTheDomain) {
    const double pi = std::numbers::pi;
    const auto plane = signatureOf(geometry::PlanarSurface(geometry::SurfaceId(1, 1), Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)));
    const auto samePlane = signatureOf(geometry::PlanarSurface(geometry::SurfaceId(1, 2), Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)));
    const auto cylinder =
        signatureOf(geometry::CylindricalSurface(geometry::SurfaceId(1, 3), orderingAxes, 1.0, {{0, pi}, {0, 1}}));
    const auto longer =
        signatureOf(geometry::CylindricalSurface(geometry::SurfaceId(1, 4), orderingAxes, 1.0, {{0, pi}, {0, 2}}));
    const geometry::ParameterLine profile(geometry::ParameterPoint2(2, 0), {0, 1}, {0.0, 10.0});
    const auto revolution = signatureOf(geometry::RevolutionSurface(
        geometry::SurfaceId(1, 5), orderingAxes, geometry::ParametricCurve(profile), {{0, 2 * pi}, {0, 10}}));

    EXPECT_EQ(plane.size(), 10u);
    EXPECT_EQ(cylinder.size(), 15u);
    EXPECT_EQ(compareSignatures(plane, samePlane), std::partial_ordering::equivalent);
    EXPECT_EQ(compareSignatures(plane, cylinder), std::partial_ordering::less);
    EXPECT_EQ(compareSignatures(cylinder, longer), std::partial_ordering::less);
    ASSERT_EQ(revolution.size(), 32u);
    // The nine profile samples run from (2, 0) to (2, 10) in eighths.
    for (int i = 0; i <= 8; ++i) {
        EXPECT_EQ(revolution[14 + 2 * i], 2.0);
        EXPECT_EQ(revolution[15 + 2 * i], 1.25 * i);
    }
}

TEST(Ap242ExportOrderingTest, KeysCompareLexicographicallyWithNaNLast) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(compareSignatures({1, 2}, {1, 2, 0}), std::partial_ordering::less);
    EXPECT_EQ(compareSignatures({1, 3}, {1, 2, 9}), std::partial_ordering::greater);
    EXPECT_EQ(compareSignatures({1, nan}, {1, 2}), std::partial_ordering::unordered);
    EXPECT_EQ(compareSignatures({nan, 1}, {1, 2}), std::partial_ordering::unordered);

    // Sorting keys with NaN in them gives one order whatever the input order.
    std::vector<std::vector<double>> keys = {{nan, 1}, {2, 0}, {1, nan}, {1, 5}, {nan, 0}, {0, 9}};
    std::vector<std::vector<double>> reversed(keys.rbegin(), keys.rend());
    std::sort(keys.begin(), keys.end(), exportKeyLess);
    std::sort(reversed.begin(), reversed.end(), exportKeyLess);
    const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        return !exportKeyLess(a, b) && !exportKeyLess(b, a);
    };
    ASSERT_EQ(keys.size(), reversed.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(same(keys[i], reversed[i])) << i;
    EXPECT_EQ(keys[0], (std::vector<double>{0, 9}));
    EXPECT_EQ(keys[1], (std::vector<double>{1, 5}));
    EXPECT_TRUE(std::isnan(keys[2][1]));
    EXPECT_EQ(keys[3], (std::vector<double>{2, 0}));
    EXPECT_TRUE(std::isnan(keys[4][0]) && std::isnan(keys[5][0]));
}

// A triangle loop over vertices a, b, c, with the least vertex visited twice
// when `twice` is set (a bow tie a b c a d e).
struct LoopFixture {
    std::shared_ptr<const topology::Brep> brep;
    topology::FaceBound bound;
};

LoopFixture loopThrough(const std::vector<Point3>& corners, const std::vector<std::size_t>& order,
                        std::size_t start, bool inner) {
    topology::BrepStorage s;
    for (std::size_t i = 0; i < corners.size(); ++i)
        s.vertices.push_back(topology::Vertex{topology::VertexId(5, 100 + i), corners[i], {}});
    topology::Loop loop;
    loop.id = topology::LoopId(5, 1);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t from = order[(start + k) % order.size()];
        const std::size_t to = order[(start + k + 1) % order.size()];
        const topology::EdgeId edge(5, 200 + k);
        s.edges.push_back(topology::Edge{edge, topology::CurveId(5, 1), topology::VertexId(5, 100 + to),
                                         topology::VertexId(5, 100 + from), true, {}});
        s.edgeUses.push_back(topology::EdgeUse{topology::EdgeUseId(5, 300 + k), edge, false, {}});
        loop.edgeUses.push_back(topology::EdgeUseId(5, 300 + k));
    }
    s.loops.push_back(loop);
    topology::FaceBound bound{topology::FaceBoundId(5, 2), loop.id,
                              inner ? topology::FaceBoundRole::inner : topology::FaceBoundRole::outer, true, {}};
    return {topology::makeBrep(std::move(s)), bound};
}

TEST(Ap242ExportOrderingTest, LoopsStartAtTheirLeastVertexWithoutReversing) {
    const std::vector<Point3> corners = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(-1, 1, 0),
                                         Point3(-1, 2, 0)};
    const auto keyOf = [&](const std::vector<std::size_t>& order, std::size_t start, bool inner,
                           Point3* firstPosition = nullptr) {
        const LoopFixture fixture = loopThrough(corners, order, start, inner);
        bool valid = false;
        const Ap242ExportLoop loop = makeExportLoop(*fixture.brep, fixture.bound, valid);
        EXPECT_TRUE(valid);
        // The loop's vertices live in the fixture's B-rep, gone when this returns.
        if (firstPosition != nullptr) *firstPosition = loop.vertices.front()->position;
        return loop.key;
    };
    const std::vector<std::size_t> triangle = {0, 1, 2};
    const auto key = keyOf(triangle, 0, false);
    EXPECT_EQ(key, keyOf(triangle, 1, false));
    EXPECT_EQ(key, keyOf(triangle, 2, false));
    EXPECT_NE(key, keyOf({0, 2, 1}, 0, false));
    EXPECT_EQ(key[0], 0.0);
    EXPECT_EQ(keyOf(triangle, 0, true)[0], 1.0);
    EXPECT_EQ(key[2], 3.0);

    // Through the least vertex twice: the first visit in stored order wins.
    const std::vector<std::size_t> bowTie = {3, 0, 1, 2, 0, 4};
    Point3 first(0, 0, 0);
    const auto tie = keyOf(bowTie, 0, false, &first);
    EXPECT_EQ(first, corners[3]);
    EXPECT_EQ(std::vector<double>(tie.begin() + 3, tie.begin() + 9), (std::vector<double>{-1, 1, 0, 0, 0, 0}));
}

TEST(Ap242ExportOrderingTest, VerticesShellsAndBodiesHaveTheirOrders) {
    const topology::Vertex a{topology::VertexId(2, 9), Point3(1, 1, 1), {}};
    const topology::Vertex b{topology::VertexId(3, 1), Point3(1, 1, 1), {}};
    const topology::Vertex c{topology::VertexId(2, 10), Point3(1, 1, 1), {}};
    const topology::Vertex d{topology::VertexId(1, 1), Point3(1, 1, 2), {}};
    EXPECT_TRUE(compareExportVertices(a, b));
    EXPECT_TRUE(compareExportVertices(a, c));
    EXPECT_FALSE(compareExportVertices(c, a));
    EXPECT_TRUE(compareExportVertices(b, d));
    EXPECT_FALSE(compareExportVertices(a, a));

    const Ap242FacePositions positions = {{topology::FaceId(1, 1), 0}, {topology::FaceId(1, 2), 1},
                                          {topology::FaceId(1, 3), 2}, {topology::FaceId(1, 4), 3}};
    const auto shell = [](std::vector<topology::FaceId> faces, topology::ShellRole role) {
        return topology::Shell{topology::ShellId(1, faces.front().value()), std::move(faces), role, true, {}};
    };
    const topology::Shell outer = shell({topology::FaceId(1, 4), topology::FaceId(1, 3)}, topology::ShellRole::outer);
    const topology::Shell voidA = shell({topology::FaceId(1, 2)}, topology::ShellRole::inner);
    const topology::Shell voidB = shell({topology::FaceId(1, 1), topology::FaceId(1, 4)}, topology::ShellRole::inner);
    EXPECT_EQ(shellFacePositions(outer, positions), (std::vector<std::uint64_t>{2, 3}));
    EXPECT_TRUE(shellPrecedes(outer, voidA, positions));
    EXPECT_FALSE(shellPrecedes(voidA, outer, positions));
    EXPECT_TRUE(shellPrecedes(voidB, voidA, positions));
    EXPECT_THROW((void)shellFacePositions(shell({topology::FaceId(1, 7)}, topology::ShellRole::outer), positions),
                 std::out_of_range);
    EXPECT_EQ(compareFacePositions({1, 2}, {1, 2, 3}), std::strong_ordering::less);

    const topology::Shell first = shell({topology::FaceId(1, 1), topology::FaceId(1, 3)}, topology::ShellRole::outer);
    const topology::Shell second = shell({topology::FaceId(1, 1), topology::FaceId(1, 4)}, topology::ShellRole::outer);
    EXPECT_TRUE(bodyPrecedes({&first}, {&second}, positions));
    EXPECT_FALSE(bodyPrecedes({&second}, {&first}, positions));
}

}  // namespace
}  // namespace morvi::application
