// Intersection paths rebuilt from the certified covers of surface pairs whose
// intersections are known: every fitted curve must stay within its stated
// bound of both surfaces, consecutive curves must meet exactly at their
// shared node, branches must meet at shared crossing nodes, and the result
// must not depend on the number of workers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "geometry/intersection/intersection_cover.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/kernel_parallel_for.h"
#include "geometry/paths/intersection_paths.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/geometry/paths/plane_sphere_circle.h"

namespace morvi::geometry {
namespace {

using test::bicubic;
using test::counterIds;
using test::cylinder;
using test::frame;
using test::kId;
using test::kPi;
using test::kX;
using test::kY;
using test::kZ;
using test::sphereAt;
using test::vase;

const SurfaceParameterDomain kFullCylinder{{0, 2 * kPi}, {-2, 2}};
const SurfaceParameterDomain kFullSphere{{0, 2 * kPi}, {-kPi / 2, kPi / 2}};

struct KnownPair {
    std::string name;
    AnalyticSurface s1;
    SurfaceParameterDomain r1;
    AnalyticSurface s2;
    SurfaceParameterDomain r2;
};

// The big cylinder's seam faces +y, away from both loops, so each loop is a
// graph over the small cylinder's angle from 0 to 2 pi.
KnownPair crossedUnequalCylinders() {
    return {"crossed cylinders of unequal radii", cylinder(frame(Point3(0, 0, 0), kZ, kY), 1, -2, 2), kFullCylinder,
            cylinder(frame(Point3(0, 0, 0), kX, kY), 0.6, -2, 2), kFullCylinder};
}

// Two branches cross at (0, ±1, 0); the cover keeps a node at the one inside
// the rectangles.
KnownPair crossedEqualCylinders() {
    return {"crossed cylinders of equal radii",
            cylinder(frame(Point3(0, 0, 0), kZ, kY), 1, -2, 2),
            {{0.5, 2 * kPi - 0.5}, {-2, 2}},
            cylinder(frame(Point3(0, 0, 0), kX, kZ), 1, -2, 2),
            {{0.5, 2 * kPi - 0.5}, {-2, 2}}};
}

std::vector<KnownPair> knownPairs() {
    std::vector<KnownPair> pairs;
    pairs.push_back({"plane oblique to a cylinder",
                     PlanarSurface(kId, Point3(0, 0, 0.2), Direction3(0, 1, 2), kX),
                     {{-3, 3}, {-3, 3}},
                     cylinder(frame(Point3(0, 0, 0), kZ, kX), 1, -2, 2),
                     kFullCylinder});
    pairs.push_back(crossedUnequalCylinders());
    // As the cover's own suite sets them up: the big cylinder's seam cuts one
    // loop, which then comes out as several paths.
    pairs.push_back({"crossed cylinders of unequal radii across a seam",
                     cylinder(frame(Point3(0, 0, 0), kZ, kX), 1, -2, 2),
                     kFullCylinder,
                     cylinder(frame(Point3(0, 0, 0), kX, kY), 0.6, -2, 2),
                     {{0.3, 2 * kPi - 0.3}, {-2, 2}}});
    pairs.push_back(crossedEqualCylinders());
    pairs.push_back(
        {"two spheres", sphereAt(Point3(0, 0, 0), 1), kFullSphere, sphereAt(Point3(1.2, 0.3, 0.1), 1), kFullSphere});
    pairs.push_back({"sphere and cylinder", sphereAt(Point3(0, 0, 0), 1.5), kFullSphere,
                     cylinder(frame(Point3(0.4, 0, 0), kZ, kY), 0.7, -2, 2), kFullCylinder});
    pairs.push_back({"plane parallel to a cylinder axis",
                     PlanarSurface(kId, Point3(0.5, 0, 0), kX, kY),
                     {{-3, 3}, {-3, 3}},
                     cylinder(frame(Point3(0, 0, 0), kZ, kX), 1, -2, 2),
                     kFullCylinder});
    pairs.push_back({"cone and cylinder with parallel axes",
                     ConicalSurface(kId, frame(Point3(0, 0, 0), kZ, kX), 1, 0.3, {{0, 2 * kPi}, {-1, 2}}),
                     {{0, 2 * kPi}, {-1, 2}},
                     cylinder(frame(Point3(0.8, 0, 0), kZ, kX), 1, -2, 3),
                     {{0, 2 * kPi}, {-2, 3}}});
    pairs.push_back({"coaxial sphere and cylinder",
                     sphereAt(Point3(0, 0, 0), 5),
                     kFullSphere,
                     cylinder(frame(Point3(0, 0, 0), kZ, kY), 3, -6, 6),
                     {{0, 2 * kPi}, {-6, 6}}});
    pairs.push_back(
        {"two B-spline sheets",
         bicubic([](double s, double t) { return Point3(3 * s, 3 * t, 0.4 * std::sin(3 * s) * std::cos(2 * t)); }),
         {{0, 1}, {0, 1}},
         bicubic([](double s, double t) { return Point3(1.4 + 0.3 * std::sin(2 * t), 3 * s - 0.2, 2 * t - 1); }),
         {{0, 1}, {0, 1}}});
    pairs.push_back({"plane parallel to the axis of a spline revolution",
                     PlanarSurface(kId, Point3(1.2, 0, 0), kX, kY),
                     {{-4, 4}, {-1, 5}},
                     vase(),
                     {{0, 2 * kPi}, {0, 1}}});
    pairs.push_back({"sphere far from a plane",
                     sphereAt(Point3(0, 0, 0), 1),
                     kFullSphere,
                     PlanarSurface(kId, Point3(0, 0, 5), kZ, kX),
                     {{-3, 3}, {-3, 3}}});
    pairs.push_back({"plane through a torus tube",
                     PlanarSurface(kId, Point3(2.2, 0, 0), kX, kY),
                     {{-4, 4}, {-4, 4}},
                     ToroidalSurface(kId, frame(Point3(0, 0, 0), kZ, kY), 2, 0.5, {{0, 2 * kPi}, {0, 2 * kPi}}),
                     {{0, 2 * kPi}, {0, 2 * kPi}}});
    return pairs;
}

SurfaceIntersectionCover coverOf(const KnownPair& pair) {
    IntersectionCoverLimits limits;
    limits.chartBudget = 4096;
    return coverSurfaceIntersection(pair.s1, pair.r1, pair.s2, pair.r2, limits, {});
}

// Distance of p from the surface, computed from the surface's own equation
// rather than from any fitted parameter.
double distanceFromSurface(const AnalyticSurface& surface, const Point3& p) {
    return std::visit(
        [&p](const auto& s) -> double {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, PlanarSurface>) {
                return std::fabs(dot(p - s.placement().origin(), s.placement().axis().vector()));
            } else if constexpr (std::is_same_v<Kind, CylindricalSurface> || std::is_same_v<Kind, SphericalSurface> ||
                                 std::is_same_v<Kind, ToroidalSurface> || std::is_same_v<Kind, ConicalSurface>) {
                return std::fabs(s.signedDistance(p));
            } else {
                return 0.0;  // no closed equation: the p-curve check below stands alone
            }
        },
        surface.value());
}

bool samePoint(const Point3& a, const Point3& b) { return a == b; }
bool samePoint(const ParameterPoint2& a, const ParameterPoint2& b) { return a == b; }

// Every curve lies within its bound of both surfaces (by their equations and
// through its own p-curves) at 400 parameters per segment, and its ends sit
// exactly on the segment's nodes in space and in both parameter planes.
void expectPathIsSound(const KnownPair& pair, const OrderedIntersectionPath& path, double tolerance) {
    ASSERT_EQ(path.nodes.size(), path.segments.size() + 1);
    for (std::size_t i = 0; i < path.segments.size(); ++i) {
        SCOPED_TRACE("segment " + std::to_string(i));
        const IntersectionPathSegment& segment = path.segments[i];
        const IntersectionPathNode& start = path.nodes[i];
        const IntersectionPathNode& end = path.nodes[i + 1];
        EXPECT_EQ(segment.startNode, start.id);
        EXPECT_EQ(segment.endNode, end.id);
        const PairedIntersectionCurve& curve = segment.curve;
        const double bound = curve.positionalBound;
        EXPECT_GT(bound, 0.0);
        EXPECT_LE(bound, tolerance);
        const IntersectionPathNode& low = segment.sameSense ? start : end;
        const IntersectionPathNode& high = segment.sameSense ? end : start;
        EXPECT_TRUE(samePoint(curve.curve.controlPoints().front(), low.point));
        EXPECT_TRUE(samePoint(curve.curve.controlPoints().back(), high.point));
        EXPECT_TRUE(samePoint(curve.firstParameterCurve.controlPoints().front(), low.firstParameter));
        EXPECT_TRUE(samePoint(curve.firstParameterCurve.controlPoints().back(), high.firstParameter));
        EXPECT_TRUE(samePoint(curve.secondParameterCurve.controlPoints().front(), low.secondParameter));
        EXPECT_TRUE(samePoint(curve.secondParameterCurve.controlPoints().back(), high.secondParameter));
        const ParameterDomain domain = curve.curve.domain();
        double worst = 0.0;
        for (int k = 0; k <= 400; ++k) {
            const double t = k == 400 ? domain.upper : domain.lower + domain.width() * (k / 400.0);
            const Point3 p = curve.curve.evaluate(t).point;
            const ParameterPoint2 a = curve.firstParameterCurve.evaluate(t).point;
            const ParameterPoint2 b = curve.secondParameterCurve.evaluate(t).point;
            worst = std::max({worst, (surfacePointAt(pair.s1, a.u, a.v) - p).length(),
                              (surfacePointAt(pair.s2, b.u, b.v) - p).length(), distanceFromSurface(pair.s1, p),
                              distanceFromSurface(pair.s2, p)});
        }
        // The equations are evaluated in floating point, a few ulps of 1.
        EXPECT_LE(worst, bound + 1e-14) << "bound " << bound;
    }
}

void expectSoundPaths(const KnownPair& pair, const IntersectionPaths& result, double tolerance) {
    ASSERT_EQ(result.code, "intersection_paths_ready") << result.message;
    std::map<std::uint64_t, int> seen;
    for (const OrderedIntersectionPath& path : result.paths) {
        expectPathIsSound(pair, path, tolerance);
        std::set<std::uint64_t> own;
        for (const IntersectionPathNode& node : path.nodes) own.insert(node.id);
        for (std::uint64_t id : own) ++seen[id];
        if (path.closed) {
            EXPECT_EQ(path.nodes.front().id, path.nodes.back().id);
        }
    }
    // Nodes are never shared between paths except the cover's crossing nodes.
    for (const auto& [id, paths] : seen) {
        const bool shared =
            std::find(result.sharedNodes.begin(), result.sharedNodes.end(), id) != result.sharedNodes.end();
        if (!shared) {
            EXPECT_EQ(paths, 1) << "node " << id;
        }
    }
}

class KnownIntersectionPaths : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(KnownIntersectionPaths, EveryCurveStaysWithinItsBoundAndMeetsItsNodes) {
    const topology::GeometryRevisionScope revision(GetParam());
    for (const KnownPair& pair : knownPairs()) {
        SCOPED_TRACE(pair.name);
        const SurfaceIntersectionCover cover = coverOf(pair);
        if (!cover.complete()) {
            // Crossing nodes are covered from revision 18 and branches across a
            // full cylinder's seam from 23; before, such a cover stays incomplete
            // and no path may come of it.
            EXPECT_LT(GetParam(), 23u) << cover.message;
            EXPECT_EQ(reconstructIntersectionPaths(pair.s1, pair.s2, cover, 1e-6, counterIds(), {}, {}).code,
                      "intersection_paths_invalid");
            continue;
        }
        // The closed-form seeds chart curved profiles in many small charts.
        IntersectionPathLimits limits;
        limits.chartBudget = 4096;
        // A loose tolerance (fewer, longer segments) once, at the newest revision.
        const std::vector<double> tolerances =
            GetParam() == 23 ? std::vector<double>{1e-6, 1e-3} : std::vector<double>{1e-6};
        for (double tolerance : tolerances) {
            const IntersectionPaths result =
                reconstructIntersectionPaths(pair.s1, pair.s2, cover, tolerance, counterIds(), limits, {});
            expectSoundPaths(pair, result, tolerance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Revisions, KnownIntersectionPaths, ::testing::Values(1u, 9u, 16u, 20u, 23u));

double spaceDistance(const IntersectionPathNode& a, const IntersectionPathNode& b) {
    return (a.point - b.point).length();
}

TEST(IntersectionPathShapes, CrossedCylindersOfUnequalRadiiGiveTwoClosedCurves) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const KnownPair pair = crossedUnequalCylinders();
    const IntersectionPaths result =
        reconstructIntersectionPaths(pair.s1, pair.s2, coverOf(pair), 1e-6, counterIds(), {}, {});
    ASSERT_EQ(result.code, "intersection_paths_ready") << result.message;
    ASSERT_EQ(result.paths.size(), 2u);
    double xs[2];
    for (int k = 0; k < 2; ++k) {
        const OrderedIntersectionPath& path = result.paths[k];
        // Each loop runs once round the small cylinder: from angle 0 back to the
        // same point in space at 2 pi.
        EXPECT_LT(spaceDistance(path.nodes.front(), path.nodes.back()), 1e-9);
        const double turn = path.nodes.back().secondParameter.u - path.nodes.front().secondParameter.u;
        EXPECT_NEAR(std::fabs(turn), 2 * kPi, 1e-9);
        xs[k] = path.nodes.front().point.x();
    }
    EXPECT_LT(xs[0] * xs[1], 0.0) << "the two loops lie on opposite sides of the big cylinder's axis";
}

TEST(IntersectionPathShapes, CrossingBranchesMeetAtOneSharedNode) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const KnownPair pair = crossedEqualCylinders();
    const SurfaceIntersectionCover cover = coverOf(pair);
    ASSERT_TRUE(cover.complete()) << cover.message;
    ASSERT_EQ(cover.nodes.size(), 1u);
    const IntersectionPaths result = reconstructIntersectionPaths(pair.s1, pair.s2, cover, 1e-6, counterIds(), {}, {});
    ASSERT_EQ(result.code, "intersection_paths_ready") << result.message;
    ASSERT_EQ(result.sharedNodes.size(), 1u);
    const std::uint64_t crossing = result.sharedNodes.front();
    int ends = 0;
    for (const OrderedIntersectionPath& path : result.paths) {
        for (const IntersectionPathNode* node : {&path.nodes.front(), &path.nodes.back()}) {
            if (node->id != crossing) continue;
            ++ends;
            EXPECT_NEAR(node->point.x(), cover.nodes[0].x, 0.0);
            EXPECT_NEAR(node->point.y(), cover.nodes[0].y, 0.0);
            EXPECT_NEAR(node->point.z(), cover.nodes[0].z, 0.0);
        }
    }
    // Four branch ends leave the crossing point of two curves.
    EXPECT_EQ(ends, 4);
}

// The same work on one thread and on eight gives the same result bit for
// bit: fits run on workers but every result is read in item order.
TEST(IntersectionPathWorkers, ResultDoesNotDependOnTheNumberOfWorkers) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    for (const KnownPair& pair : {crossedUnequalCylinders(), crossedEqualCylinders()}) {
        SCOPED_TRACE(pair.name);
        const SurfaceIntersectionCover cover = coverOf(pair);
        IntersectionPaths results[2];
        const std::uint64_t threads[2] = {1, 8};
        for (int k = 0; k < 2; ++k) {
            const ParallelHardwareThreadsScope workers(threads[k]);
            results[k] = reconstructIntersectionPaths(pair.s1, pair.s2, cover, 1e-6, counterIds(), {}, {});
        }
        ASSERT_EQ(results[0].code, "intersection_paths_ready");
        EXPECT_EQ(results[0].sharedNodes, results[1].sharedNodes);
        ASSERT_EQ(results[0].paths.size(), results[1].paths.size());
        for (std::size_t p = 0; p < results[0].paths.size(); ++p) {
            const OrderedIntersectionPath& a = results[0].paths[p];
            const OrderedIntersectionPath& b = results[1].paths[p];
            EXPECT_EQ(a.graphAxis, b.graphAxis);
            ASSERT_EQ(a.segments.size(), b.segments.size());
            for (std::size_t s = 0; s < a.segments.size(); ++s) {
                EXPECT_EQ(a.segments[s].startNode, b.segments[s].startNode);
                EXPECT_TRUE(a.segments[s].curve.curve == b.segments[s].curve.curve);
                EXPECT_TRUE(a.segments[s].curve.firstParameterCurve == b.segments[s].curve.firstParameterCurve);
                EXPECT_TRUE(a.segments[s].curve.secondParameterCurve == b.segments[s].curve.secondParameterCurve);
                EXPECT_EQ(a.segments[s].curve.positionalBound, b.segments[s].curve.positionalBound);
            }
        }
    }
}

}  // namespace
}  // namespace morvi::geometry

namespace morvi::geometry {
namespace {

// The circle where z = 0.5 cuts a unit sphere whose axis lies along x: a
// loop inside both parameter domains, a graph over no single parameter.
KnownPair loopInsideBothDomains() {
    return {"loop inside both domains",
            PlanarSurface(kId, Point3(0, 0, 0.5), kZ, kX),
            {{-1.5, 1.5}, {-1.5, 1.5}},
            SphericalSurface(kId, frame(Point3(0, 0, 0), kX, kY), 1, kFullSphere),
            kFullSphere};
}

TEST(IntersectionAtlas, AClosedLoopIsTracedAsOneClosedPath) {
    for (std::uint32_t r : {0u, 1u, 23u}) {
        SCOPED_TRACE("revision " + std::to_string(r));
        const topology::GeometryRevisionScope revision(r);
        const KnownPair pair = loopInsideBothDomains();
        const SurfaceIntersectionCover cover = coverOf(pair);
        ASSERT_TRUE(cover.complete()) << cover.message;
        const IntersectionPaths result =
            reconstructIntersectionPaths(pair.s1, pair.s2, cover, 1e-6, counterIds(), {}, {});
        ASSERT_EQ(result.code, "intersection_paths_ready") << result.message;
        ASSERT_EQ(result.paths.size(), 1u);
        const OrderedIntersectionPath& path = result.paths[0];
        EXPECT_EQ(path.graphAxis, 4u);
        EXPECT_TRUE(path.closed);
        EXPECT_EQ(path.nodes.front().id, path.nodes.back().id);
        EXPECT_EQ(path.nodes.front().id, 1u) << "the seed is made first";
        expectSoundPaths(pair, result, 1e-6);
    }
}

// More than half of the loop: an open arc that turns back in every
// parameter. It is walked both ways from its seed, which ends up inside
// (unless merging, from revision 1 on, absorbs it).
TEST(IntersectionAtlas, AnOpenArcIsWalkedBothWaysFromAnInnerSeed) {
    for (std::uint32_t r : {0u, 23u}) {
        SCOPED_TRACE("revision " + std::to_string(r));
        const topology::GeometryRevisionScope revision(r);
        KnownPair pair = loopInsideBothDomains();
        pair.r1 = {{-1.5, 1.5}, {-0.5, 1.5}};
        const SurfaceIntersectionCover cover = coverOf(pair);
        ASSERT_TRUE(cover.complete()) << cover.message;
        const IntersectionPaths result =
            reconstructIntersectionPaths(pair.s1, pair.s2, cover, 1e-6, counterIds(), {}, {});
        ASSERT_EQ(result.code, "intersection_paths_ready") << result.message;
        ASSERT_EQ(result.paths.size(), 1u);
        const OrderedIntersectionPath& path = result.paths[0];
        EXPECT_EQ(path.graphAxis, 4u);
        EXPECT_FALSE(path.closed);
        EXPECT_NE(path.nodes.front().id, path.nodes.back().id);
        // Both ends lie on the rectangle's edge y = -0.5.
        EXPECT_NEAR(path.nodes.front().firstParameter.v, -0.5, 1e-9);
        EXPECT_NEAR(path.nodes.back().firstParameter.v, -0.5, 1e-9);
        expectSoundPaths(pair, result, 1e-6);
        if (r != 0) continue;
        std::size_t seedAt = path.nodes.size();
        for (std::size_t k = 0; k < path.nodes.size(); ++k) {
            if (path.nodes[k].id == 1) seedAt = k;
        }
        ASSERT_LT(seedAt, path.nodes.size());
        EXPECT_GT(seedAt, 0u);
        EXPECT_LT(seedAt + 1, path.nodes.size());
        EXPECT_EQ(path.segments[seedAt - 1].endNode, 1u);
        EXPECT_EQ(path.segments[seedAt].startNode, 1u);
    }
}

// Inside an atlas every failure is the path failure with the atlas's own
// text, and a cancel noticed anywhere is reported as cancellation.
TEST(IntersectionAtlas, FailuresInsideTheAtlasKeepTheirTexts) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const KnownPair pair = loopInsideBothDomains();
    const SurfaceIntersectionCover cover = coverOf(pair);
    ASSERT_TRUE(cover.complete()) << cover.message;
    const auto run = [&](double tolerance, std::function<CurveId()> ids, IntersectionPathLimits limits,
                         std::function<bool()> cancel) {
        return reconstructIntersectionPaths(pair.s1, pair.s2, cover, tolerance, std::move(ids), limits,
                                            std::move(cancel));
    };
    IntersectionPathLimits fewPieces;
    fewPieces.segmentBudget = 3;
    IntersectionPathLimits starved;
    starved.fit.maxEvaluations = 1;
    struct Case {
        const char* name;
        IntersectionPaths result;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"piece budget", run(1e-6, counterIds(), fewPieces, {}), "intersection_path_failure",
         "Intersection atlas piece budget exceeded"},
        {"repeated identity", run(1e-6, [] { return CurveId(7, 1); }, {}, {}), "intersection_path_failure",
         "Curve identities must be valid and unique"},
        {"fit out of work", run(1e-12, counterIds(), starved, {}), "intersection_path_failure",
         "Intersection fit work budget exceeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.code, c.code);
        EXPECT_EQ(c.result.message, c.message);
        EXPECT_TRUE(c.result.paths.empty());
    }
    // A cancel at any poll, whichever step asks it. Chart connection reports
    // its own sentence; every later step reports the reconstruction's.
    int total = 0;
    ASSERT_EQ(run(1e-6, counterIds(), {}, [&total] { return ++total < 0; }).code, "intersection_paths_ready");
    for (int after : {0, total / 2, total - 40, total - 5, total - 1}) {
        SCOPED_TRACE("cancelled after " + std::to_string(after) + " of " + std::to_string(total) + " polls");
        int calls = 0;
        const IntersectionPaths cancelled = run(1e-6, counterIds(), {}, [&calls, after] { return ++calls > after; });
        EXPECT_EQ(cancelled.code, "intersection_cancelled");
        EXPECT_TRUE(cancelled.message == "Path reconstruction cancelled" ||
                    cancelled.message == "Branch connection cancelled")
            << cancelled.message;
        if (after >= total - 40) {
            EXPECT_EQ(cancelled.message, "Path reconstruction cancelled");
        }
        EXPECT_TRUE(cancelled.paths.empty());
        EXPECT_EQ(calls, after + 1) << "the callback is never asked again once it said stop";
    }
}

}  // namespace
}  // namespace morvi::geometry
