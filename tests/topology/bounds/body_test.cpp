#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/pcurves/parameter_line.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/transform3.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/bounds/native_body_bounds.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterDomain;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Transform3;
using geometry::Vector3;
namespace vt = validation_testing;

using geometry::twoPi;
using std::numbers::pi;
constexpr std::size_t budget = 400000;

double dot(const Point3& p, const Direction3& d) { return p.x() * d.x() + p.y() * d.y() + p.z() * d.z(); }

// Rotation about z by `angle` followed by a translation.
Transform3 turnedAndMoved(double angle, const Vector3& move) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return Transform3::fromAxes(Vector3(c, s, 0), Vector3(-s, c, 0), Vector3(0, 0, 1),
                                Point3(move.x(), move.y(), move.z()));
}

// Points of the body's boundary: every edge along its curve, and every
// curved face over its surface's whole domain when the faces use all of it.
std::vector<Point3> boundarySamples(const Brep& brep, bool sampleCurvedSurfaces) {
    std::vector<Point3> points;
    for (const geometry::AnalyticCurve& curve : brep.storage.curves) {
        const ParameterDomain d = curve.domain();
        for (int i = 0; i <= 64; ++i) points.push_back(curve.pointAt(std::lerp(d.lower, d.upper, i / 64.0)));
    }
    if (!sampleCurvedSurfaces) return points;
    for (const geometry::AnalyticSurface& surface : brep.storage.surfaces) {
        std::visit(
            [&](const auto& s) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(s)>, geometry::PlanarSurface>) {
                    const auto& d = s.domain();
                    for (int i = 0; i <= 40; ++i)
                        for (int j = 0; j <= 40; ++j)
                            points.push_back(s.evaluate(std::lerp(d.u.lower, d.u.upper, i / 40.0),
                                                        std::lerp(d.v.lower, d.v.upper, j / 40.0))
                                                 .point);
                }
            },
            surface.value());
    }
    return points;
}

// The spline-lidded box with a raised lid whose patch is made rational with
// uneven weights (the same net, so the same corners and edges).
BrepStorage rationalTopBoxStorage() {
    BrepStorage s = vt::splineTopBoxStorage(2.0, 3.0, 4.0, 0.75);
    for (geometry::AnalyticSurface& surface : s.surfaces) {
        const auto* spline = std::get_if<geometry::BSplineSurface>(&surface.value());
        if (spline == nullptr) continue;
        std::vector<std::vector<double>> weights;
        for (std::size_t i = 0; i < spline->controlNet().size(); ++i) {
            weights.emplace_back();
            for (std::size_t j = 0; j < spline->controlNet()[i].size(); ++j)
                weights.back().push_back(1.0 + 0.5 * ((i + 2 * j) % 3));
        }
        surface = geometry::RationalBSplineSurface(
            spline->id(), spline->degreeU(), spline->degreeV(), spline->controlNet(), spline->knotValuesU(),
            spline->multiplicitiesU(), spline->knotValuesV(), spline->multiplicitiesV(), weights, spline->closedU(),
            spline->closedV(), spline->periodicU(), spline->periodicV());
    }
    return s;
}

struct BodyCase {
    const char* name;
    std::function<BrepStorage()> make;
    bool sampleCurvedSurfaces;
};

std::vector<BodyCase> bodyCases() {
    return {
        {"box", [] { return vt::boxStorage(2.0, 3.0, 4.0); }, true},
        {"cylinder", [] { return vt::closedCylinderStorage(2.0, 5.0); }, true},
        {"frustum", [] { return vt::frustumStorage(1.0, 3.0, 0.4); }, true},
        {"sphere", [] { return vt::sphereStorage(3.0); }, true},
        {"torus", [] { return vt::torusStorage(4.0, 1.0); }, true},
        {"spline top box", [] { return vt::splineTopBoxStorage(2.0, 3.0, 4.0); }, true},
        {"rational raised top box", [] { return rationalTopBoxStorage(); }, true},
        // The surface of revolution reaches past the band: only edges sample it.
        {"revolved cylinder", [] { return vt::revolvedCylinderStorage(1.5, 2.5); }, false},
    };
}

TEST(NativeBodyBounds, ExtentAndProjectionHoldEverySampledPointOfEveryFaceKind) {
    const std::vector<Direction3> directions{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, -2, 0.5}, {-0.3, 0.2, -1}};
    const std::vector<Transform3> placements{Transform3::identity(), turnedAndMoved(0.7, Vector3(5, -3, 2))};
    const Point3 origin(0.5, -1.0, 2.0);
    for (const BodyCase& body : bodyCases()) {
        const auto brep = vt::publish(body.make());
        const BodyId id = brep->storage.bodies.front().id;
        const std::vector<Point3> samples = boundarySamples(*brep, body.sampleCurvedSurfaces);
        for (const Transform3& placement : placements) {
            for (const Direction3& direction : directions) {
                SCOPED_TRACE(std::string(body.name) + " direction " + std::to_string(direction.x()) + "," +
                             std::to_string(direction.y()) + "," + std::to_string(direction.z()));
                bool loose = true;
                const ParameterDomain extent =
                    boundNativeBodyMaterialExtent(*brep, id, origin, direction, placement, budget, {}, &loose);
                const ParameterDomain projection =
                    boundNativeBodyProjection(*brep, id, origin, direction, placement, budget, {});
                double lowest = 1e300;
                double highest = -1e300;
                for (const Point3& p : samples) {
                    const double value = dot(placement.applyToPoint(p), direction) - dot(origin, direction);
                    lowest = std::min(lowest, value);
                    highest = std::max(highest, value);
                }
                EXPECT_LE(extent.lower, lowest);
                EXPECT_GE(extent.upper, highest);
                EXPECT_LE(projection.lower, lowest);
                EXPECT_GE(projection.upper, highest);
                // The projection is the cheap outer bound of the same values.
                EXPECT_LE(projection.lower, extent.lower + 1e-9);
                EXPECT_GE(projection.upper, extent.upper - 1e-9);
            }
        }
    }
}

// Exact extents of bodies whose extreme points are known in closed form.
TEST(NativeBodyBounds, ExtentIsNarrowedToTheTrueValue) {
    struct Case {
        const char* name;
        std::function<BrepStorage()> make;
        Direction3 direction;
        double lo;
        double hi;
    };
    const double diagonal = 1.0 / std::sqrt(2.0);
    const std::vector<Case> cases{
        {"box x", [] { return vt::boxStorage(2.0, 3.0, 4.0); }, {1, 0, 0}, 0.0, 2.0},
        {"box z", [] { return vt::boxStorage(2.0, 3.0, 4.0); }, {0, 0, 1}, 0.0, 4.0},
        {"box diagonal", [] { return vt::boxStorage(2.0, 3.0, 4.0); }, {1, 1, 0}, 0.0, 5.0 * diagonal},
        {"cylinder x", [] { return vt::closedCylinderStorage(2.0, 5.0); }, {1, 0, 0}, -2.0, 2.0},
        {"cylinder oblique", [] { return vt::closedCylinderStorage(2.0, 5.0); }, {1, 1, 0}, -2.0, 2.0},
        {"sphere y", [] { return vt::sphereStorage(3.0); }, {0, 1, 0}, -3.0, 3.0},
        {"revolved y", [] { return vt::revolvedCylinderStorage(1.5, 2.5); }, {0, 1, 0}, -1.5, 1.5},
        {"revolved z", [] { return vt::revolvedCylinderStorage(1.5, 2.5); }, {0, 0, 1}, 0.0, 2.5},
        {"torus x", [] { return vt::torusStorage(4.0, 1.0); }, {1, 0, 0}, -5.0, 5.0},
        {"torus z", [] { return vt::torusStorage(4.0, 1.0); }, {0, 0, 1}, -1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto brep = vt::publish(c.make());
        const BodyId id = brep->storage.bodies.front().id;
        bool loose = true;
        const ParameterDomain extent = boundNativeBodyMaterialExtent(*brep, id, Point3(0, 0, 0), c.direction,
                                                                     Transform3::identity(), budget, {}, &loose);
        EXPECT_FALSE(loose);
        EXPECT_LE(extent.lower, c.lo);
        EXPECT_GE(extent.upper, c.hi);
        EXPECT_LE(c.lo - extent.lower, 1e-4 + 1e-9 * std::abs(c.lo) + 1e-12);
        EXPECT_LE(extent.upper - c.hi, 1e-4 + 1e-9 * std::abs(c.hi) + 1e-12);
    }
}

TEST(NativeBodyBounds, BoxOfPlacedBlockIsTightOnEveryAxis) {
    const auto brep = vt::publish(vt::boxStorage(2.0, 3.0, 4.0));
    const BodyId id = brep->storage.bodies.front().id;
    // A quarter turn about z and a move: x spans [-3, 0] + 10, y [0, 2] - 1.
    const auto box = boundNativeBodyBox(*brep, id, turnedAndMoved(pi / 2, Vector3(10, -1, 0.5)));
    ASSERT_TRUE(box.has_value());
    EXPECT_FALSE(box->loose);
    const struct {
        ParameterDomain got;
        double lo;
        double hi;
    } axes[] = {{box->x, 7.0, 10.0}, {box->y, -1.0, 1.0}, {box->z, 0.5, 4.5}};
    for (const auto& axis : axes) {
        EXPECT_LE(axis.got.lower, axis.lo);
        EXPECT_GE(axis.got.upper, axis.hi);
        EXPECT_LE(axis.lo - axis.got.lower, 1e-4 + 1e-8);
        EXPECT_LE(axis.got.upper - axis.hi, 1e-4 + 1e-8);
    }
}

// A half cylinder (the y >= 0 half of radius 2, height 5) closed by a plane
// and two half discs; its curved face carries p-curves over u in [0, pi].
BrepStorage halfCylinderStorage() {
    const double r = 2.0;
    const double h = 5.0;
    BrepBuilder builder(31, {}, standardBrepLimits());
    const AxisPlacement3 low(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 high(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const VertexId a = builder.addVertex(Point3(r, 0, 0));
    const VertexId b = builder.addVertex(Point3(-r, 0, 0));
    const VertexId c = builder.addVertex(Point3(r, 0, h));
    const VertexId d = builder.addVertex(Point3(-r, 0, h));
    const EdgeId bottomArc = builder.addEdge(builder.addCircle(low, r, {0.0, pi}), a, b);
    const EdgeId topArc = builder.addEdge(builder.addCircle(high, r, {0.0, pi}), c, d);
    const EdgeId side0 = builder.addEdge(builder.addLine(Point3(r, 0, 0), Direction3(0, 0, 1), {0.0, h}), a, c);
    const EdgeId sidePi = builder.addEdge(builder.addLine(Point3(-r, 0, 0), Direction3(0, 0, 1), {0.0, h}), b, d);
    const EdgeId bottomCut =
        builder.addEdge(builder.addLine(Point3(-r, 0, 0), Direction3(1, 0, 0), {0.0, 2 * r}), b, a);
    const EdgeId topCut = builder.addEdge(builder.addLine(Point3(-r, 0, h), Direction3(1, 0, 0), {0.0, 2 * r}), d, c);
    const SurfaceId cylinder = builder.addCylinder(low, r, {{0.0, twoPi}, {0.0, h}});
    builder.addPCurve(bottomArc, cylinder, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, pi}));
    builder.addPCurve(topArc, cylinder, ParameterLine(ParameterPoint2(0, h), {1, 0}, {0.0, pi}));
    builder.addPCurve(side0, cylinder, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, h}));
    builder.addPCurve(sidePi, cylinder, ParameterLine(ParameterPoint2(pi, 0), {0, 1}, {0.0, h}));
    auto face = [&](SurfaceId surface, std::vector<std::pair<EdgeId, bool>> uses) {
        std::vector<EdgeUseId> ids;
        for (const auto& [edge, forward] : uses) ids.push_back(builder.addEdgeUse(edge, forward));
        return builder.addFace(surface, {builder.addFaceBound(builder.addLoop(ids), FaceBoundRole::outer, true)}, true);
    };
    const FaceId band = face(cylinder, {{bottomArc, true}, {sidePi, true}, {topArc, false}, {side0, false}});
    const FaceId flat = face(builder.addPlane(Point3(0, 0, 0), Direction3(0, -1, 0), Direction3(1, 0, 0)),
                             {{bottomCut, true}, {side0, true}, {topCut, false}, {sidePi, false}});
    const FaceId bottom = face(builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, -1), Direction3(1, 0, 0)),
                               {{bottomArc, true}, {bottomCut, true}});
    const FaceId top = face(builder.addPlane(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                            {{topArc, true}, {topCut, true}});
    builder.addBody({builder.addShell({band, flat, bottom, top}, std::nullopt, ShellRole::outer, true)}, true);
    return builder.brep().storage;
}

TEST(NativeBodyBounds, ExtentFollowsTheTrimmedHalfOfACylinderAndProjectionTheWholeSurface) {
    const auto brep = vt::publish(halfCylinderStorage());
    const BodyId id = brep->storage.bodies.front().id;
    const Direction3 y(0, 1, 0);
    bool loose = true;
    const ParameterDomain extent =
        boundNativeBodyMaterialExtent(*brep, id, Point3(0, 0, 0), y, Transform3::identity(), budget, {}, &loose);
    EXPECT_FALSE(loose);
    EXPECT_LE(extent.lower, 0.0);
    EXPECT_GE(extent.lower, -1e-4 - 1e-12);
    EXPECT_GE(extent.upper, 2.0);
    EXPECT_LE(extent.upper, 2.0 + 1e-4 + 1e-8);
    const ParameterDomain projection =
        boundNativeBodyProjection(*brep, id, Point3(0, 0, 0), y, Transform3::identity(), budget, {});
    EXPECT_LE(projection.lower, -2.0);
}

// An open shell of one planar face in z = 0 bounded by a straight edge from
// (0, 0) to (4, 0) and a quadratic spline back through the control point
// (2, 4): the spline reaches y = 2 at its middle.
BrepStorage splineTrimmedPlaneStorage() {
    BrepBuilder builder(33, {}, standardBrepLimits());
    const VertexId a = builder.addVertex(Point3(0, 0, 0));
    const VertexId b = builder.addVertex(Point3(4, 0, 0));
    const EdgeId straight = builder.addEdge(builder.addLine(Point3(0, 0, 0), Direction3(1, 0, 0), {0.0, 4.0}), a, b);
    const EdgeId arch = builder.addEdge(builder.addBSplineCurve(2, {Point3(4, 0, 0), Point3(2, 4, 0), Point3(0, 0, 0)},
                                                                {0.0, 1.0}, {3, 3}, false, false),
                                        b, a);
    const SurfaceId plane = builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    builder.addPCurve(straight, plane, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, 4.0}));
    builder.addPCurve(
        arch, plane,
        geometry::ParameterBSplineCurve(2, {ParameterPoint2(4, 0), ParameterPoint2(2, 4), ParameterPoint2(0, 0)},
                                        {0.0, 1.0}, {3, 3}, false, false));
    const LoopId loop = builder.addLoop({builder.addEdgeUse(straight, true), builder.addEdgeUse(arch, true)});
    const FaceId face = builder.addFace(plane, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
    builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, false);
    return builder.brep().storage;
}

TEST(NativeBodyBounds, SplineTrimOfAPlaneIsSearchedToItsExtremes) {
    const auto brep = vt::publish(splineTrimmedPlaneStorage());
    const BodyId id = brep->storage.bodies.front().id;
    const double diagonal = 1.0 / std::sqrt(2.0);
    // Along (1, 1)/sqrt 2 the arch peaks where x + y = 4 - 4t^2 + 8t(1 - t) is largest.
    double archPeak = 0.0;
    for (int i = 0; i <= 100000; ++i) {
        const double t = i / 100000.0;
        const double x = 4 * (1 - t) * (1 - t) + 4 * t * (1 - t);
        const double y = 8 * t * (1 - t);
        archPeak = std::max(archPeak, (x + y) * diagonal);
    }
    // Across the axes a piece's parameter box overshoots the arch to first
    // order, so the split limit may end the search early: then the bound
    // must say it is loose, and it must still hold the arch.
    const struct {
        Direction3 direction;
        double lo;
        double hi;
        bool narrowed;
    } cases[] = {{{0, 1, 0}, 0.0, 2.0, true}, {{0, -1, 0}, -2.0, 0.0, true}, {{1, 1, 0}, 0.0, archPeak, false}};
    for (const auto& c : cases) {
        bool loose = true;
        const ParameterDomain extent = boundNativeBodyMaterialExtent(*brep, id, Point3(0, 0, 0), c.direction,
                                                                     Transform3::identity(), budget, {}, &loose);
        EXPECT_LE(extent.lower, c.lo);
        EXPECT_GE(extent.upper, c.hi - 1e-9);
        if (c.narrowed) {
            EXPECT_FALSE(loose);
        }
        if (!loose) {
            EXPECT_LE(c.lo - extent.lower, 1e-4 + 1e-8);
            EXPECT_LE(extent.upper - c.hi, 1e-4 + 1e-8);
        }
    }
}

BrepStorage shellWithoutFaces() {
    BrepStorage storage;
    storage.shells.push_back(Shell{ShellId(5, 1), {}, ShellRole::outer, true, std::nullopt});
    storage.bodies.push_back(Body{BodyId(5, 2), {ShellId(5, 1)}, true, std::nullopt});
    return storage;
}

TEST(NativeBodyBounds, FailuresCarryTheirOwnTexts) {
    const auto box = vt::publish(vt::boxStorage());
    const BodyId boxBody = box->storage.bodies.front().id;
    BrepStorage missingShell = vt::boxStorage();
    missingShell.bodies.front().shells.push_back(ShellId(99, 99));
    BrepStorage missingSurface = vt::boxStorage();
    missingSurface.faces.front().surface = SurfaceId(99, 98);
    const auto empty = vt::publish(shellWithoutFaces());
    const auto noShell = vt::publish(missingShell);
    const auto noSurface = vt::publish(missingSurface);
    auto cancelNow = [] { return true; };

    struct Case {
        const char* name;
        const Brep* brep;
        BodyId body;
        std::size_t budget;
        std::function<bool()> cancel;
        std::string message;
    };
    const std::vector<Case> cases{
        {"budget of one", box.get(), boxBody, 1, {}, "Native body bounds work budget exceeded"},
        {"trims out of units", box.get(), boxBody, 40, {}, "trim_budget: "},
        {"cancelled", box.get(), boxBody, budget, cancelNow, "Native body bounds cancelled"},
        {"missing body", box.get(), BodyId(3, 3), budget, {}, "Missing native body boundary"},
        {"missing shell", noShell.get(), boxBody, budget, {}, "Missing native body shell"},
        {"missing surface", noSurface.get(), boxBody, budget, {}, "Missing native face support"},
        {"no faces", empty.get(), BodyId(5, 2), budget, {}, "Empty native body bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto expectMessage = [&](const std::function<void()>& call) {
            try {
                call();
                ADD_FAILURE() << "no exception";
            } catch (const std::exception& error) {
                EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
            }
        };
        expectMessage([&] {
            (void)boundNativeBodyMaterialExtent(*c.brep, c.body, Point3(0, 0, 0), Direction3(1, 0, 0),
                                                Transform3::identity(), c.budget, c.cancel, nullptr);
        });
        expectMessage([&] {
            (void)boundNativeBodyProjection(*c.brep, c.body, Point3(0, 0, 0), Direction3(1, 0, 0),
                                            Transform3::identity(), c.budget, c.cancel);
        });
    }
    EXPECT_FALSE(boundNativeBodyBox(*box, BodyId(3, 3), Transform3::identity()).has_value());
    EXPECT_FALSE(boundNativeBodyBox(*empty, BodyId(5, 2), Transform3::identity()).has_value());
}

TEST(NativeBodyBounds, OverflowingProjectionsAreRefusedNotWrapped) {
    // Each placed coordinate fits a double, their sum along (1, 1, 1) does not.
    const auto huge = vt::publish(vt::boxStorage());
    const BodyId id = huge->storage.bodies.front().id;
    const Transform3 far = turnedAndMoved(0.0, Vector3(1.7e308, 1.7e308, 1.7e308));
    for (const bool cheap : {false, true}) {
        SCOPED_TRACE(cheap ? "projection" : "extent");
        try {
            if (cheap)
                (void)boundNativeBodyProjection(*huge, id, Point3(0, 0, 0), Direction3(1, 1, 1), far, budget, {});
            else
                (void)boundNativeBodyMaterialExtent(*huge, id, Point3(0, 0, 0), Direction3(1, 1, 1), far, budget, {},
                                                    nullptr);
            ADD_FAILURE() << "an overflowing bound was returned";
        } catch (const std::exception& error) {
            const std::string message = error.what();
            EXPECT_TRUE(message == "Non-finite patch arithmetic" || message == "Patch product overflow") << message;
        }
    }
    // Along each axis alone nothing overflows, so the placed box is made.
    const auto box = boundNativeBodyBox(*huge, id, far);
    ASSERT_TRUE(box.has_value());
    EXPECT_LE(box->x.lower, 1.7e308);
    EXPECT_GE(box->x.upper, 1.7e308);
}

TEST(NativeBodyBounds, CancelCallbackIsAskedBeforeTheFirstUnit) {
    const auto box = vt::publish(vt::boxStorage());
    int calls = 0;
    EXPECT_THROW(
        (void)boundNativeBodyMaterialExtent(
            *box, box->storage.bodies.front().id, Point3(0, 0, 0), Direction3(0, 1, 0), Transform3::identity(), budget,
            [&] {
                ++calls;
                return true;
            },
            nullptr),
        std::runtime_error);
    EXPECT_EQ(calls, 1);
}

TEST(NativeBodyBounds, BoxFallsBackToTheProjectionWhenAPlaneHasNoTrims) {
    // The top face's loop loses its uses: the extent refuses the plane, the
    // projection too, so there is no box; with a curved face instead the
    // extent goes loose over the whole domain.
    BrepStorage broken = vt::boxStorage();
    broken.loops.front().edgeUses.clear();
    const auto brep = vt::publish(broken);
    EXPECT_FALSE(boundNativeBodyBox(*brep, brep->storage.bodies.front().id, Transform3::identity()).has_value());

    BrepStorage cylinder = vt::closedCylinderStorage(2.0, 5.0);
    const FaceId band = cylinder.faces.front().id;
    for (Loop& loop : cylinder.loops) {
        const FaceBound* bound = nullptr;
        for (const FaceBound& candidate : cylinder.faceBounds)
            if (candidate.loop == loop.id) bound = &candidate;
        const Face& face = cylinder.faces.front();
        if (bound != nullptr && face.id == band && face.bounds.front() == bound->id) loop.edgeUses.pop_back();
    }
    const auto open = vt::publish(cylinder);
    bool loose = false;
    const ParameterDomain extent =
        boundNativeBodyMaterialExtent(*open, open->storage.bodies.front().id, Point3(0, 0, 0), Direction3(1, 0, 0),
                                      Transform3::identity(), budget, {}, &loose);
    EXPECT_TRUE(loose);
    EXPECT_LE(extent.lower, -2.0);
    EXPECT_GE(extent.upper, 2.0);
}

TEST(NativeBodyBounds, PcurveBoxOfAnArcHoldsItsPointsAndStaysNearThem) {
    const geometry::ParameterCircle arc(ParameterPoint2(1.0, 2.0), {0.5, 0.0}, {0.0, 0.5}, {0.3, 2.5});
    const geometry::SurfaceParameterDomain box = pcurveParameterBox(arc, {0.3, 2.5});
    double uMin = 1e9, uMax = -1e9, vMin = 1e9, vMax = -1e9;
    for (int i = 0; i <= 1000; ++i) {
        const ParameterPoint2 p = arc.evaluate(std::lerp(0.3, 2.5, i / 1000.0)).point;
        uMin = std::min(uMin, p.u);
        uMax = std::max(uMax, p.u);
        vMin = std::min(vMin, p.v);
        vMax = std::max(vMax, p.v);
    }
    EXPECT_LE(box.u.lower, uMin);
    EXPECT_GE(box.u.upper, uMax);
    EXPECT_LE(box.v.lower, vMin);
    EXPECT_GE(box.v.upper, vMax);
    // The top of the circle (v = 2.5 at pi/2) is inside the range and reached.
    EXPECT_NEAR(box.v.upper, 2.5, 1e-8);
    EXPECT_NEAR(box.u.upper, 1.0 + 0.5 * std::cos(0.3), 1e-8);
}

}  // namespace
}  // namespace morvi::topology
