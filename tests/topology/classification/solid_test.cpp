#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/trims/face_fixtures.h"
#include "topology/classification/prepared_solid_state.h"
#include "topology/classification/ray_crossings.h"
#include "topology/classification/solid_classification.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {
namespace {

using geometry::Point3;
using trimtest::FaceTrimBuilder;
using trimtest::pi;
using trimtest::uvCircle;
using trimtest::uvSegment;

constexpr const char* classified = "solid_point_classified";
constexpr const char* unresolvedCode = "solid_point_unresolved";

// A solid with its exact signed clearance: positive inside, negative outside,
// its magnitude no more than the distance to the boundary.
struct SolidCase {
    std::string name;
    std::shared_ptr<const Brep> brep;
    BodyId body;
    bool validated = false;
    std::function<double(const Point3&)> clearance;
    Point3 low;
    Point3 high;
};

using trimtest::uvRectangle;

BodyId addSolidBody(FaceTrimBuilder& b, const std::vector<FaceId>& faces) {
    const ShellId shell = b.nextId<ShellId>();
    b.storage.shells.push_back({shell, faces, ShellRole::outer, true, std::nullopt});
    const BodyId body = b.nextId<BodyId>();
    b.storage.bodies.push_back({body, {shell}, true, std::nullopt});
    return body;
}

FaceId addUvFace(FaceTrimBuilder& b, const geometry::AnalyticSurface& surface,
                 const std::vector<trimtest::UvPiece>& pieces) {
    b.addSurface(surface);
    return b.addFace(surface.id(), {b.addUvBound(surface, pieces, FaceBoundRole::outer)});
}

using trimtest::zFrame;

double radialOf(const Point3& p) { return std::hypot(p.x(), p.y()); }

SolidCase boxCase() {
    const auto box = testing::makeBox(7, 2, 3, 4);
    return {"box",
            box.brep,
            box.body,
            true,
            [](const Point3& p) {
                return std::min({p.x(), 2 - p.x(), p.y(), 3 - p.y(), p.z(), 4 - p.z()});
            },
            Point3(0, 0, 0),
            Point3(2, 3, 4)};
}

SolidCase cylinderCase() {
    const auto cylinder = testing::makeClosedCylinder(9, 2.0, 5.0);
    return {"cylinder",
            cylinder.brep,
            cylinder.body,
            true,
            [](const Point3& p) {
                return std::min({2.0 - radialOf(p), p.z(), 5.0 - p.z()});
            },
            Point3(-2, -2, 0),
            Point3(2, 2, 5)};
}

SolidCase sphereCase() {
    const auto sphere = testing::makeSphere(11, 3.0);
    return {"sphere",
            sphere,
            sphere->storage.bodies.front().id,
            true,
            [](const Point3& p) { return 3.0 - std::sqrt(p.x() * p.x() + p.y() * p.y() + p.z() * p.z()); },
            Point3(-3, -3, -3),
            Point3(3, 3, 3)};
}

// A ring torus (R = 3, r = 1) about the z axis: one face with two seams.
SolidCase torusCase() {
    FaceTrimBuilder b(51);
    const geometry::ToroidalSurface torus(b.nextId<SurfaceId>(), zFrame, 3.0, 1.0, {{0, 2 * pi}, {0, 2 * pi}});
    const FaceId face = addUvFace(b, torus, uvRectangle(0, 0, 2 * pi, 2 * pi));
    const BodyId body = addSolidBody(b, {face});
    return {"torus",
            b.build(),
            body,
            false,
            [](const Point3& p) { return 1.0 - std::hypot(radialOf(p) - 3.0, p.z()); },
            Point3(-4, -4, -1),
            Point3(4, 4, 1)};
}

// A truncated cone (radius 1 at z = 0, half-angle 0.3, slant 2) closed by two
// planar discs.
SolidCase coneCase() {
    FaceTrimBuilder b(52);
    const double slope = std::tan(0.3);
    const double top = 2 * std::cos(0.3);
    const double topRadius = 1 + 2 * std::sin(0.3);
    const geometry::ConicalSurface cone(b.nextId<SurfaceId>(), zFrame, 1.0, 0.3, {{0, 2 * pi}, {0, 2}});
    const FaceId side = addUvFace(b, cone, uvRectangle(0, 0, 2 * pi, 2));
    const geometry::PlanarSurface bottom(b.nextId<SurfaceId>(), Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                         geometry::Direction3(1, 0, 0));
    const FaceId bottomFace = addUvFace(b, bottom, {uvCircle(0, 0, 1.0, true)});
    const geometry::PlanarSurface cap(b.nextId<SurfaceId>(), Point3(0, 0, top), geometry::Direction3(0, 0, 1),
                                      geometry::Direction3(1, 0, 0));
    const FaceId capFace = addUvFace(b, cap, {uvCircle(0, 0, topRadius, true)});
    const BodyId body = addSolidBody(b, {side, bottomFace, capFace});
    return {"cone",
            b.build(),
            body,
            false,
            [=](const Point3& p) {
                const double wall = (1.0 + p.z() * slope - radialOf(p)) * std::cos(0.3);
                return std::min({wall, p.z(), top - p.z()});
            },
            Point3(-topRadius, -topRadius, 0),
            Point3(topRadius, topRadius, top)};
}

// A lens: the square [0, 3]^2 of the plane z = 0 under a cubic bump whose
// border lies on that square, so the two faces close the solid.
geometry::BSplineSurface bumpSurface(const SurfaceId& id) {
    geometry::ControlNet net;
    for (int i = 0; i < 4; ++i) {
        std::vector<Point3> row;
        for (int j = 0; j < 4; ++j) row.emplace_back(i, j, (i == 1 || i == 2) && (j == 1 || j == 2) ? 2.0 : 0.0);
        net.push_back(row);
    }
    return geometry::BSplineSurface(id, 3, 3, net, {0.0, 1.0}, {4, 4}, {0.0, 1.0}, {4, 4}, false, false, false, false);
}

SolidCase splineLensCase() {
    FaceTrimBuilder b(53);
    const geometry::BSplineSurface bump = bumpSurface(b.nextId<SurfaceId>());
    const FaceId top = addUvFace(b, bump, uvRectangle(0, 0, 1, 1));
    const geometry::PlanarSurface floor(b.nextId<SurfaceId>(), Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                        geometry::Direction3(1, 0, 0));
    const FaceId bottom = addUvFace(b, floor, uvRectangle(0, 0, 3, 3));
    const BodyId body = addSolidBody(b, {top, bottom});
    // Cubic Bernstein weights of the two inner control points: 3 s (1 - s).
    return {"spline lens",
            b.build(),
            body,
            false,
            [](const Point3& p) {
                const double s = p.x() / 3, t = p.y() / 3;
                if (s <= 0 || s >= 1 || t <= 0 || t >= 1) return -std::max({-s, s - 1, -t, t - 1, 1e-3}) * 3;
                const double height = 2.0 * (3 * s * (1 - s)) * (3 * t * (1 - t));
                // The bump's slope is below 4.5, so a vertical gap shrinks by at most that much.
                return std::min({p.z(), (height - p.z()) / 4.6, s * 3, (1 - s) * 3, t * 3, (1 - t) * 3});
            },
            Point3(0, 0, 0),
            Point3(3, 3, 1.125)};
}

// A barrel revolved from a two-piece spline profile (radius 1, 1.5, 1 at
// heights 0, 1, 2) and closed by two unit discs.
SolidCase revolvedBarrelCase() {
    FaceTrimBuilder b(54);
    const geometry::ParameterBSplineCurve profile(
        1, {geometry::ParameterPoint2(1, 0), geometry::ParameterPoint2(1.5, 1), geometry::ParameterPoint2(1, 2)},
        {0.0, 0.5, 1.0}, {2, 1, 2}, false, false);
    const geometry::RevolutionSurface barrel(b.nextId<SurfaceId>(), zFrame, profile, {{0, 2 * pi}, {0, 1}});
    const FaceId side = addUvFace(b, barrel, uvRectangle(0, 0, 2 * pi, 1));
    std::vector<FaceId> faces = {side};
    for (double height : {0.0, 2.0}) {
        const geometry::PlanarSurface disc(b.nextId<SurfaceId>(), Point3(0, 0, height), geometry::Direction3(0, 0, 1),
                                           geometry::Direction3(1, 0, 0));
        faces.push_back(addUvFace(b, disc, {uvCircle(0, 0, 1.0, true)}));
    }
    const BodyId body = addSolidBody(b, faces);
    return {"revolved barrel",
            b.build(),
            body,
            false,
            [](const Point3& p) {
                const double wall = 1.0 + 0.5 * (1.0 - std::fabs(p.z() - 1.0)) - radialOf(p);
                return std::min({p.z(), 2.0 - p.z(), wall * 0.89});
            },
            Point3(-1.5, -1.5, 0),
            Point3(1.5, 1.5, 2)};
}

std::vector<SolidCase> everySolid() {
    return {boxCase(), cylinderCase(), sphereCase(), torusCase(), coneCase(), splineLensCase(), revolvedBarrelCase()};
}

PreparedNativeSolid prepare(const SolidCase& c, const SolidClassificationLimits& limits = {},
                            const BrepValidationPolicy& policy = {}) {
    return PreparedNativeSolid(c.brep, c.body, policy, limits, {}, true, !c.validated);
}

// Deterministic points over the solid's box grown by one unit, away from the
// boundary by `margin`.
std::vector<Point3> samplePoints(const SolidCase& c, int count, double margin, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> x(c.low.x() - 1, c.high.x() + 1), y(c.low.y() - 1, c.high.y() + 1),
        z(c.low.z() - 1, c.high.z() + 1);
    std::vector<Point3> points;
    while (static_cast<int>(points.size()) < count) {
        const Point3 p(x(random), y(random), z(random));
        if (std::fabs(c.clearance(p)) > margin) points.push_back(p);
    }
    return points;
}

SolidPointLocation expectedLocation(const SolidCase& c, const Point3& p) {
    return c.clearance(p) > 0 ? SolidPointLocation::inside : SolidPointLocation::outside;
}

TEST(SolidClassificationTest, EverySolidKindAgreesWithTheExactAnswerUnderOldAndNewRevisions) {
    for (const SolidCase& c : everySolid()) {
        for (std::uint32_t revision : {1u, 16u, 21u}) {
            GeometryRevisionScope scope(revision);
            const PreparedNativeSolid solid = prepare(c);
            ASSERT_EQ(solid.failureCode(), "") << c.name << ": " << solid.failureMessage();
            // Certified crossings cost tens of milliseconds a point; closed forms far less.
            const bool certified = revision < 18 || c.name == "spline lens" || c.name == "revolved barrel";
            for (const Point3& p : samplePoints(c, certified ? 8 : 80, 1e-3, 7 + revision)) {
                const NativeSolidClassification r = solid.classify(p, {});
                ASSERT_EQ(r.code, classified) << c.name << " rev " << revision << " at " << p.x() << " " << p.y() << " "
                                              << p.z() << ": " << r.message;
                EXPECT_EQ(r.location, expectedLocation(c, p))
                    << c.name << " rev " << revision << " at " << p.x() << " " << p.y() << " " << p.z();
                EXPECT_TRUE(r.isResolved());
            }
        }
    }
}

TEST(SolidClassificationTest, PointsJustInsideAndOutsideFacesAreClassified) {
    GeometryRevisionScope scope(21);
    struct Near {
        SolidCase solid;
        Point3 onFace;
        geometry::Vector3 outward;
    };
    const double c3 = std::cos(0.3), s3 = std::sin(0.3);
    const std::vector<Near> cases = {
        {boxCase(), Point3(1, 1.5, 4), {0, 0, 1}},
        {boxCase(), Point3(0, 1.2, 2.5), {-1, 0, 0}},
        {cylinderCase(), Point3(-2 * std::sqrt(0.5), 2 * std::sqrt(0.5), 3), {-std::sqrt(0.5), std::sqrt(0.5), 0}},
        {cylinderCase(), Point3(0.5, 0.5, 0), {0, 0, -1}},
        {sphereCase(), Point3(0, 0, 3), {0, 0, 1}},
        {sphereCase(), Point3(-3 * 0.6, 0, -3 * 0.8), {-0.6, 0, -0.8}},
        {torusCase(), Point3(0, -4, 0), {0, -1, 0}},
        {torusCase(), Point3(2, 0, 0), {-1, 0, 0}},
        {torusCase(), Point3(0, 3, 1), {0, 0, 1}},
        {coneCase(), Point3(1 + s3, 0, c3), {c3, 0, -s3}},
        {splineLensCase(), Point3(1.5, 1.5, 1.125), {0, 0, 1}},
        {splineLensCase(), Point3(0.7, 2.1, 0), {0, 0, -1}},
        {revolvedBarrelCase(), Point3(1.25, 0, 0.5), {2 / std::sqrt(5.0), 0, -1 / std::sqrt(5.0)}},
    };
    for (const Near& n : cases) {
        const PreparedNativeSolid solid = prepare(n.solid);
        ASSERT_EQ(solid.failureCode(), "") << n.solid.name;
        for (double offset : {1e-4, 1e-3}) {
            const auto inside = solid.classify(n.onFace - n.outward * offset, {});
            const auto outside = solid.classify(n.onFace + n.outward * offset, {});
            EXPECT_EQ(inside.location, SolidPointLocation::inside) << n.solid.name << " " << offset << inside.message;
            EXPECT_EQ(outside.location, SolidPointLocation::outside)
                << n.solid.name << " " << offset << outside.message;
        }
    }
}

TEST(SolidClassificationTest, PointsOnFacesEdgesAndVerticesAreUnresolved) {
    GeometryRevisionScope scope(21);
    struct OnBoundary {
        SolidCase solid;
        Point3 point;
        const char* where;
    };
    const std::vector<OnBoundary> cases = {
        {boxCase(), Point3(1, 1.5, 4), "face"},
        {boxCase(), Point3(2, 3, 1.7), "edge"},
        {boxCase(), Point3(2, 0, 4), "vertex"},
        {cylinderCase(), Point3(0, -2, 2.5), "band"},
        {cylinderCase(), Point3(2, 0, 2.5), "seam"},
        {cylinderCase(), Point3(0, 2, 5), "rim"},
        {sphereCase(), Point3(0, 0, -3), "pole"},
        {sphereCase(), Point3(1.8, 0, 2.4), "meridian seam"},
        {torusCase(), Point3(4, 0, 0), "torus seam"},
        {torusCase(), Point3(0, 3, -1), "torus face"},
        {coneCase(), Point3(0, 1, 0), "cone rim"},
        {coneCase(), Point3(0.2, 0.1, 2 * std::cos(0.3)), "cone cap"},
        {splineLensCase(), Point3(1.5, 1.5, 1.125), "spline face"},
        {splineLensCase(), Point3(3, 1.2, 0), "lens rim"},
        {splineLensCase(), Point3(0, 0, 0), "lens corner"},
        {revolvedBarrelCase(), Point3(0, 1.25, 1.5), "barrel face"},
        {revolvedBarrelCase(), Point3(0, -1.5, 1), "barrel crease"},
    };
    for (const OnBoundary& c : cases) {
        const auto r = prepare(c.solid).classify(c.point, {});
        EXPECT_EQ(r.location, SolidPointLocation::unresolved) << c.solid.name << " " << c.where;
        EXPECT_EQ(r.code, unresolvedCode) << c.solid.name << " " << c.where << ": " << r.message;
        EXPECT_FALSE(r.isResolved());
    }
    const auto onPlane = prepare(boxCase()).classify(Point3(1, 1.5, 4), {});
    EXPECT_EQ(onPlane.message, "The point lies on a face of the solid");
}

TEST(SolidClassificationTest, AFirstRayThroughAnEdgeOrVertexLeavesTheAnswerToTheNextDirection) {
    GeometryRevisionScope scope(21);
    const geometry::Vector3 first = geometry::Direction3(1, 0.371, 0.193).vector();
    struct Case {
        SolidCase solid;
        Point3 target;  // on an edge or at a vertex
        double distance;
        SolidPointLocation expected;
    };
    const std::vector<Case> cases = {
        {cylinderCase(), Point3(2 * std::cos(0.3), 2 * std::sin(0.3), 5), 2.0, SolidPointLocation::inside},
        {cylinderCase(), Point3(2 * std::cos(0.3), 2 * std::sin(0.3), 5), 4.5, SolidPointLocation::outside},
        {boxCase(), Point3(2, 3, 4), 1.0, SolidPointLocation::inside},
        {boxCase(), Point3(2, 1.5, 4), 0.5, SolidPointLocation::inside},
        {torusCase(), Point3(4, 0, 0), 0.5, SolidPointLocation::inside},
    };
    for (const Case& c : cases) {
        const Point3 start = c.target - first * c.distance;
        ASSERT_EQ(expectedLocation(c.solid, start), c.expected) << c.solid.name;
        const PreparedNativeSolid solid = prepare(c.solid);
        // The first direction really meets the boundary of some face.
        const SolidCancel never = [] { return false; };
        const SolidRay ray{start, first, 100.0, 1e-5, 1e-5 / 1024, 200000, &never};
        bool abandoned = false;
        for (const PreparedFace& face : solid.state().faces) {
            std::uint64_t count = 0;
            const FaceCrossing crossing = face.surface->kind() == geometry::SurfaceKind::toroidal
                                              ? toroidalRayCrossings(face, ray, count)
                                              : analyticRayCrossings(face, ray, count);
            abandoned = abandoned || crossing == FaceCrossing::abandoned;
        }
        EXPECT_TRUE(abandoned) << c.solid.name;
        const auto r = solid.classify(start, {});
        EXPECT_EQ(r.code, classified) << c.solid.name << ": " << r.message;
        EXPECT_EQ(r.location, c.expected) << c.solid.name;
    }
}

}  // namespace
}  // namespace morvi::topology
