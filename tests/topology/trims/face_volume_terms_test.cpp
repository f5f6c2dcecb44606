// Face volume terms against closed forms. The term of a face is
// (1/3) ∫∫ (p − ref) · n dA, so for any ref it equals the term about the
// centre minus (1/3) (ref − centre) · ∫∫ n dA, and ∫∫ n dA is the face's
// projected area along the axis; the tests use refs off every axis so that
// the reference offsets take part.

#include "topology/trims/face_volume_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/trims/periodic_face_loops.h"

namespace morvi::topology {
namespace {

using geometry::Direction3;
using geometry::Point3;
using geometry::Vector3;
using std::numbers::pi;

const geometry::AxisPlacement3 tilted(Point3(1, -2, 0.5), Direction3(0, 1, 1), Direction3(1, 0, 0));
const Point3 offRef(0.7, 0.4, -1.3);

// The axis component of ref − origin.
double axial(const Point3& ref) { return dot(ref - tilted.origin(), Vector3(tilted.axis())); }

// count samples of (θ, t) → point, θ and t affine in k.
std::vector<Point3> loopOf(int count, const std::function<Point3(double)>& at) {
    std::vector<Point3> loop;
    for (int k = 0; k < count; ++k) loop.push_back(at(static_cast<double>(k) / count));
    return loop;
}

TEST(FaceVolumeTerms, CylinderBandIsTwoThirdsPiRSquaredHWhateverTheRefAndTheOrientation) {
    const double R = 2.0, H = 3.0;
    const geometry::CylindricalSurface cylinder({1, 1}, tilted, R, {{0.0, 2 * pi}, {-5.0, 5.0}});
    const geometry::AnalyticSurface surface(cylinder);
    const auto at = [&](double u, double v) { return cylinder.evaluatePeriodic(u, v).point; };
    const std::vector<Point3> lower = loopOf(16, [&](double s) { return at(2 * pi * s, 0.0); });
    const std::vector<Point3> upper = loopOf(16, [&](double s) { return at(-2 * pi * s, H); });
    const geometry::AnalyticCurve lowerCircle(geometry::CircularCurve({2, 1}, tilted, R, {0.0, 2 * pi}));
    std::vector<std::vector<CurvePiece>> pieces(2);
    for (int k = 0; k < 16; ++k) {
        pieces[0].push_back({&lowerCircle, 2 * pi * k / 16, 2 * pi * (k + 1) / 16});
        pieces[1].push_back({});
    }
    for (const Point3& ref : {tilted.origin(), offRef}) {
        const FaceVolumeTerm outward = analyticFaceVolume(surface, true, {lower, upper}, ref, false);
        ASSERT_TRUE(outward.ok);
        EXPECT_NEAR(outward.value, 2.0 / 3.0 * pi * R * R * H, 1e-12);
        const FaceVolumeTerm withPieces = analyticFaceVolume(surface, true, {lower, upper}, ref, false, &pieces);
        ASSERT_TRUE(withPieces.ok);
        EXPECT_NEAR(withPieces.value, outward.value, 1e-12);
        std::vector<Point3> lowerBack(lower.rbegin(), lower.rend()), upperBack(upper.rbegin(), upper.rend());
        const FaceVolumeTerm inward = analyticFaceVolume(surface, false, {lowerBack, upperBack}, ref, false);
        ASSERT_TRUE(inward.ok);
        EXPECT_NEAR(inward.value, -outward.value, 1e-12);
    }
    // One loop winding once cannot bound a face on a cylinder.
    EXPECT_FALSE(analyticFaceVolume(surface, true, {lower}, offRef, false).ok);
}

TEST(FaceVolumeTerms, SphereCapsLunesAndTheWholeSphere) {
    const double r = 1.5;
    const geometry::SphericalSurface sphere({1, 2}, tilted, r, {{0.0, 2 * pi}, {-pi / 2, pi / 2}});
    const geometry::AnalyticSurface surface(sphere);
    const auto at = [&](double u, double v) { return sphere.evaluatePeriodic(u, v).point; };
    const double ball = 4.0 / 3.0 * pi * r * r * r;
    // Hemispheres bounded by the equator, no sample on the axis: the term
    // about ref is (2/3) π r³ ∓ (1/3) π r² (ref − centre) · axis.
    const std::vector<Point3> up = loopOf(24, [&](double s) { return at(2 * pi * s, 0.0); });
    const std::vector<Point3> down(up.rbegin(), up.rend());
    const FaceVolumeTerm upper = analyticFaceVolume(surface, true, {up}, offRef, false);
    const FaceVolumeTerm lower = analyticFaceVolume(surface, true, {down}, offRef, false);
    ASSERT_TRUE(upper.ok && lower.ok);
    EXPECT_NEAR(upper.value, ball / 2 - pi * r * r * axial(offRef) / 3, 1e-12);
    EXPECT_NEAR(upper.value + lower.value, ball, 1e-12);

    // Lunes between meridians, through both poles: the run at the second
    // pole needs the curve-aware correction.
    const auto lune = [&](double from, double to) {
        std::vector<Point3> loop{at(0.0, -pi / 2)};
        for (int k = 1; k < 16; ++k) loop.push_back(at(to, -pi / 2 + pi * k / 16));
        loop.push_back(at(0.0, pi / 2));
        for (int k = 15; k >= 1; --k) loop.push_back(at(from, -pi / 2 + pi * k / 16));
        return loop;
    };
    const double phi = 1.1;
    const FaceVolumeTerm narrow = analyticFaceVolume(surface, true, {lune(0.0, phi)}, tilted.origin(), true);
    ASSERT_TRUE(narrow.ok);
    EXPECT_NEAR(narrow.value, 2.0 / 3.0 * phi * r * r * r, 1e-12);
    const FaceVolumeTerm rest = analyticFaceVolume(surface, true, {lune(phi, 2 * pi)}, offRef, true);
    const FaceVolumeTerm first = analyticFaceVolume(surface, true, {lune(0.0, phi)}, offRef, true);
    ASSERT_TRUE(rest.ok && first.ok);
    EXPECT_NEAR(rest.value + first.value, ball, 1e-12);
    EXPECT_FALSE(analyticFaceVolume(surface, true, {lune(0.0, phi)}, offRef, false).ok);

    // Latitude jumps beyond a quarter turn between samples are refused.
    EXPECT_FALSE(analyticFaceVolume(surface, true, {{at(0, -1.2), at(1, 0.5), at(2, -1.2)}}, offRef, true).ok);
}

TEST(FaceVolumeTerms, ConeCoveringItsApexIsTheConeAboutTheBaseCentre) {
    const double R = 1.0, alpha = 0.4, H = 2.0;
    const geometry::ConicalSurface cone({1, 3}, tilted, R, alpha, {{0.0, 2 * pi}, {-2.0, 5.0}});
    const geometry::AnalyticSurface surface(cone);
    const double k = std::tan(alpha), apex = -R / k, rim = R + k * H;
    // The rim circle at height H, turned so the face lies below it.
    const std::vector<Point3> loop =
        loopOf(32, [&](double s) { return cone.evaluatePeriodic(-2 * pi * s, H / std::cos(alpha)).point; });
    const Point3 baseCentre = tilted.pointAt(0, 0, H);
    const FaceVolumeTerm term = analyticFaceVolume(surface, true, {loop}, baseCentre, false);
    ASSERT_TRUE(term.ok);
    EXPECT_NEAR(term.value, pi * rim * rim * (H - apex) / 3, 1e-12);
}

TEST(FaceVolumeTerms, TorusHalvesByBothCutsAndTheWholeTorus) {
    const double R = 3.0, r = 1.0;
    const geometry::ToroidalSurface torus({1, 4}, tilted, R, r, {{0.0, 2 * pi}, {0.0, 2 * pi}});
    const geometry::AnalyticSurface surface(torus);
    const auto at = [&](double u, double v) { return torus.evaluatePeriodic(u, v).point; };
    const double whole = 2 * pi * pi * R * r * r;
    // The upper half, between the outer and the inner equator: the cut in
    // the tube angle; ∫∫ n dA is the annulus 4 π R r along the axis.
    const std::vector<Point3> outer = loopOf(32, [&](double s) { return at(2 * pi * s, 0.0); });
    const std::vector<Point3> inner = loopOf(32, [&](double s) { return at(-2 * pi * s, pi); });
    const FaceVolumeTerm upper = analyticFaceVolume(surface, true, {outer, inner}, offRef, false);
    ASSERT_TRUE(upper.ok);
    EXPECT_NEAR(upper.value, whole / 2 - 4 * pi * R * r * axial(offRef) / 3, 1e-11);

    // The half beside a plane through the axis, bounded by two meridian
    // circles that wind round the tube: the cut in the angle about the axis.
    const std::vector<Point3> far = loopOf(32, [&](double s) { return at(pi, 2 * pi * s); });
    const std::vector<Point3> near = loopOf(32, [&](double s) { return at(0.0, -2 * pi * s); });
    const FaceVolumeTerm side = analyticFaceVolume(surface, true, {far, near}, tilted.origin(), false);
    ASSERT_TRUE(side.ok);
    EXPECT_NEAR(side.value, whole / 2, 1e-11);

    // The whole torus, bounded by its seam circles each used twice.
    std::vector<Point3> seams;
    for (int k = 0; k < 16; ++k) seams.push_back(at(2 * pi * k / 16, 0.0));
    for (int k = 0; k < 16; ++k) seams.push_back(at(0.0, 2 * pi * k / 16));
    for (int k = 0; k < 16; ++k) seams.push_back(at(-2 * pi * k / 16, 0.0));
    for (int k = 0; k < 16; ++k) seams.push_back(at(0.0, -2 * pi * k / 16));
    const FaceVolumeTerm all = analyticFaceVolume(surface, true, {seams}, offRef, false);
    ASSERT_TRUE(all.ok);
    EXPECT_NEAR(all.value, whole, 1e-11);
}

TEST(FaceVolumeTerms, PlanarBoundAreas) {
    const geometry::AxisPlacement3 frame(Point3(1, 2, 3), Direction3(1, 1, 0), Direction3(0, 0, 1));
    const double R = 1.7;
    const geometry::AnalyticCurve circle(geometry::CircularCurve({3, 1}, frame, R, {0.0, 2 * pi}));
    const LoopAreaVector disc = planarBoundVectorArea({{&circle, 0.0, 2 * pi}}, circle.evaluate(0.0).point);
    ASSERT_TRUE(disc.ok);
    const Vector3 expected = Vector3(frame.axis()) * (pi * R * R);
    EXPECT_LT((disc.area - expected).length(), 1e-12);

    // A unit square in z = 1 given as three of its sides: the gap between
    // the last and the first is closed straight.
    const auto line = [](std::uint64_t id, const Point3& from, const Point3& to) {
        return geometry::AnalyticCurve(
            geometry::StraightLineCurve({3, id}, from, Direction3(to - from), {0.0, (to - from).length()}));
    };
    const geometry::AnalyticCurve a = line(2, Point3(0, 0, 1), Point3(1, 0, 1));
    const geometry::AnalyticCurve b = line(3, Point3(1, 0, 1), Point3(1, 1, 1));
    const geometry::AnalyticCurve c = line(4, Point3(1, 1, 1), Point3(0, 1, 1));
    const LoopAreaVector square =
        planarBoundVectorArea({{&a, 0.0, 1.0}, {&b, 0.0, 1.0}, {&c, 0.0, 1.0}}, Point3(5, 5, 1));
    ASSERT_TRUE(square.ok);
    EXPECT_EQ(square.area.z(), 1.0);
    EXPECT_EQ(square.area.x(), 0.0);
    EXPECT_FALSE(planarBoundVectorArea({{&a, 0.0, 1.0}, {nullptr, 0.0, 1.0}}, Point3(0, 0, 1)).ok);
}

// S(u, v) = (2u, 3v, z(u)) on [0, 1]², z a quadratic spline of u with three
// interior knots; v linear with one interior knot (so the inner integral
// runs along v). With ref at the origin (S − ref) · (Su × Sv) = 6 (z − u z'),
// whose integral is 6 (2 ∫ z du − z(1)).
struct GraphPatch {
    std::vector<double> heights{0.2, 0.9, -0.4, 0.6, 1.3, 0.5};
    std::vector<double> knotsU{0.0, 0.25, 0.5, 0.75, 1.0};
    geometry::AnalyticSurface surface = make();

    [[nodiscard]] double greville(std::size_t i) const {
        const std::vector<double> full{0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1};
        return (full[i + 1] + full[i + 2]) / 2;
    }
    [[nodiscard]] geometry::AnalyticSurface make() const {
        geometry::ControlNet net;
        for (std::size_t i = 0; i < heights.size(); ++i)
            net.push_back({Point3(2 * greville(i), 0, heights[i]), Point3(2 * greville(i), 1.2, heights[i]),
                           Point3(2 * greville(i), 3, heights[i])});
        return geometry::AnalyticSurface(geometry::BSplineSurface({4, 1}, 2, 1, net, knotsU, {3, 1, 1, 1, 3},
                                                                  {0.0, 0.4, 1.0}, {2, 1, 2}, false, false, false,
                                                                  false));
    }
    // (1/3) 6 (2 ∫ z − z(1)), ∫ z = Σ c_i (t_{i+3} − t_i) / 3.
    [[nodiscard]] double exactTerm() const {
        const std::vector<double> full{0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1};
        double integral = 0.0;
        for (std::size_t i = 0; i < heights.size(); ++i) integral += heights[i] * (full[i + 3] - full[i]) / 3;
        return 2 * (2 * integral - heights.back());
    }
};

TEST(FaceVolumeTerms, SplineFaceByPCurvesByPolygonsAndByProjectedEdges) {
    const GraphPatch patch;
    const Point3 origin(0, 0, 0);
    const auto side = [](double u0, double v0, double u1, double v1) {
        return geometry::ParametricCurve(
            geometry::ParameterLine(geometry::ParameterPoint2(u0, v0), {u1 - u0, v1 - v0}, {0.0, 1.0}));
    };
    const std::vector<geometry::ParametricCurve> sides{side(0, 0, 1, 0), side(1, 0, 1, 1), side(1, 1, 0, 1),
                                                       side(0, 1, 0, 0)};
    std::vector<std::vector<TrimPiece>> bounds(1);
    for (const auto& s : sides) bounds[0].push_back({&s, 0.0, 1.0, nullptr});
    const FaceVolumeTerm byPCurves = splineFaceVolume(patch.surface, bounds, origin);
    ASSERT_TRUE(byPCurves.ok);
    EXPECT_NEAR(byPCurves.value, patch.exactTerm(), 1e-13);

    PeriodicFaceLoops corners;
    corners.loops.push_back({});
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}})
        corners.loops[0].push_back({geometry::ParameterPoint2(u, v), Point3(0, 0, 0)});
    const FaceVolumeTerm byPolygon = splineFaceVolume(patch.surface, {}, origin, &corners);
    ASSERT_TRUE(byPolygon.ok);
    EXPECT_NEAR(byPolygon.value, patch.exactTerm(), 1e-13);

    // The same bound as 3-D edges, projected onto the surface: the u edges
    // are splines of the patch's own controls, the v edges straight.
    const auto uEdge = [&](std::uint64_t id, double y, double lift) {
        std::vector<Point3> controls;
        for (std::size_t i = 0; i < patch.heights.size(); ++i)
            controls.emplace_back(2 * patch.greville(i), y, patch.heights[i] + lift);
        return geometry::AnalyticCurve(
            geometry::BSplineCurve({5, id}, 2, controls, patch.knotsU, {3, 1, 1, 1, 3}, false, false));
    };
    const auto vEdge = [&](std::uint64_t id, double x, double z) {
        return geometry::AnalyticCurve(
            geometry::StraightLineCurve({5, id}, Point3(x, 0, z), Direction3(0, 1, 0), {0.0, 3.0}));
    };
    const geometry::AnalyticCurve bottom = uEdge(1, 0, 0), top = uEdge(2, 3, 0);
    const geometry::AnalyticCurve right = vEdge(3, 2, patch.heights.back()), left = vEdge(4, 0, patch.heights[0]);
    const std::vector<std::vector<TrimPiece>> edges{{{nullptr, 0.0, 1.0, &bottom},
                                                     {nullptr, 0.0, 3.0, &right},
                                                     {nullptr, 1.0, 0.0, &top},
                                                     {nullptr, 3.0, 0.0, &left}}};
    const FaceVolumeTerm byEdges = splineFaceVolume(patch.surface, edges, origin);
    ASSERT_TRUE(byEdges.ok);
    EXPECT_NEAR(byEdges.value, patch.exactTerm(), 1e-9);

    // An edge a hundredth off the surface cannot be projected.
    const geometry::AnalyticCurve lifted = uEdge(6, 0, 0.01);
    std::vector<std::vector<TrimPiece>> off = edges;
    off[0][0].curve = &lifted;
    EXPECT_FALSE(splineFaceVolume(patch.surface, off, origin).ok);
    EXPECT_FALSE(splineFaceVolume(geometry::AnalyticSurface(geometry::SphericalSurface(
                                      {4, 2}, tilted, 1.0, {{0.0, 2 * pi}, {-pi / 2, pi / 2}})),
                                  bounds, origin)
                     .ok);
}

}  // namespace
}  // namespace morvi::topology
