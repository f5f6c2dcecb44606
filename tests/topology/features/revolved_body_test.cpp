#include "topology/features/revolve/revolved_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/features/revolve/revolve_profile_checks.h"

namespace morvi::topology {
namespace revolved_body_test {

using geometry::ParameterPoint2;
using geometry::SurfaceKind;
constexpr double pi = std::numbers::pi;

// Profiles in the sketch's XY plane about its u axis: u is the height, v the
// radius.
RevolvePiece line(double z0, double r0, double z1, double r1) {
    RevolvePiece piece;
    piece.start = ParameterPoint2(z0, r0);
    piece.end = ParameterPoint2(z1, r1);
    piece.controlPoints = {piece.start, piece.end};
    piece.knots = {0.0, 1.0};
    piece.multiplicities = {2, 2};
    return piece;
}

// One rational quadratic piece of a circle from angle a to b (at most a
// quarter turn), its control points along the traversal.
RevolvePiece arc(double cz, double cr, double radius, double a, double b) {
    const auto at = [&](double t) { return ParameterPoint2(cz + radius * std::cos(t), cr + radius * std::sin(t)); };
    const double c = std::cos((b - a) / 2);
    RevolvePiece piece;
    piece.start = at(a);
    piece.end = at(b);
    const ParameterPoint2 mid = at((a + b) / 2);
    piece.controlPoints = {piece.start, ParameterPoint2(cz + (mid.u - cz) / c, cr + (mid.v - cr) / c), piece.end};
    piece.weights = {1.0, c, 1.0};
    piece.knots = {0.0, 1.0};
    piece.multiplicities = {3, 3};
    piece.degree = 2;
    piece.isArc = true;
    piece.center = ParameterPoint2(cz, cr);
    piece.radius = radius;
    piece.startAngle = a;
    piece.endAngle = b;
    return piece;
}

// A closed polygon through (height, radius) corners.
std::vector<RevolvePiece> polygon(const std::vector<std::pair<double, double>>& corners) {
    std::vector<RevolvePiece> pieces;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto& [z0, r0] = corners[i];
        const auto& [z1, r1] = corners[(i + 1) % corners.size()];
        pieces.push_back(line(z0, r0, z1, r1));
    }
    return pieces;
}

const RevolveConstructionSwitches kAnalytic{true, true, true, true, true, true};
const RevolveConstructionSwitches kAnalyticWithoutRevolutions{true, true, true, true, false, true};
const RevolveConstructionSwitches kPeriodic{true, false, false, false, false, false};
const RevolveConstructionSwitches kPeriodicPlanar{true, true, false, false, false, false};
const RevolveConstructionSwitches kPeriodicPlanarModel{true, true, true, false, false, false};
const RevolveConstructionSwitches kSegmented{};

RevolvedBodyRequest requestOf(std::vector<RevolvePiece> pieces, double degrees, RevolveConstructionSwitches switches,
                              bool solid = true, bool closed = true) {
    RevolvedBodyRequest request;
    request.side = revolveAxisReach(pieces, request.axis).side(request.tolerance.linear);
    request.winding = solid ? revolveWinding(pieces, request.axis, request.side, true) : 1.0;
    request.pieces = std::move(pieces);
    request.solid = solid;
    request.closed = closed;
    request.turn = degrees * pi / 180.0;
    request.fullTurn = degrees == 360.0;
    request.idNamespace = 90;
    request.switches = switches;
    return request;
}

struct Counts {
    std::size_t vertices, edges, faces;
    friend bool operator==(const Counts&, const Counts&) = default;
};
void PrintTo(const Counts& c, std::ostream* out) {
    *out << c.vertices << " vertices, " << c.edges << " edges, " << c.faces << " faces";
}
Counts countsOf(const Brep& brep) {
    return {brep.storage.vertices.size(), brep.storage.edges.size(), brep.storage.faces.size()};
}

std::size_t facesOn(const Brep& brep, SurfaceKind kind) {
    return static_cast<std::size_t>(
        std::count_if(brep.storage.faces.begin(), brep.storage.faces.end(),
                      [&](const Face& face) { return brep.findSurface(face.surface)->kind() == kind; }));
}

void expectVolume(const Brep& brep, double expected) {
    EXPECT_NEAR(testing::enclosedVolumeOverDomains(brep), expected, expected * 1e-9);
}

TEST(RevolvedBody, ARectangleOnTheAxisTurnedFullyIsACylinderAndTwoDiscs) {
    const auto brep = buildRevolvedBody(requestOf(polygon({{0, 0}, {5, 0}, {5, 2}, {0, 2}}), 360, kAnalytic));
    // No face and no vertices for the side on the axis; the cylinder's start
    // and end edge are one seam edge.
    EXPECT_EQ(countsOf(*brep), (Counts{2, 3, 3}));
    EXPECT_EQ(facesOn(*brep, SurfaceKind::cylindrical), 1u);
    EXPECT_EQ(facesOn(*brep, SurfaceKind::planar), 2u);
    for (const Face& face : brep->storage.faces) {
        if (brep->findSurface(face.surface)->kind() == SurfaceKind::planar) {
            EXPECT_EQ(face.bounds.size(), 1u);
        }
    }
    expectVolume(*brep, pi * 4 * 5);
}

TEST(RevolvedBody, TheSameRectangleTurnedAQuarterHasCapsSharingTheAxisEdge) {
    const auto brep = buildRevolvedBody(requestOf(polygon({{0, 0}, {5, 0}, {5, 2}, {0, 2}}), 90, kAnalytic));
    // Two axis vertices, two off-axis vertices at both ends; two circles,
    // four start edges and three end edges (the axis side serves both caps).
    EXPECT_EQ(countsOf(*brep), (Counts{6, 9, 5}));
    EXPECT_EQ(facesOn(*brep, SurfaceKind::planar), 4u);
    expectVolume(*brep, pi * 4 * 5 / 4);
}

TEST(RevolvedBody, AConeFromTheAxisNeedsASurfaceOfRevolution) {
    const std::vector<RevolvePiece> cone = polygon({{0, 0}, {5, 0}, {5, 2}});
    EXPECT_EQ(chosenRevolveConstruction(requestOf(cone, 360, kAnalytic)), RevolveConstruction::analytic);
    EXPECT_EQ(chosenRevolveConstruction(requestOf(cone, 360, kAnalyticWithoutRevolutions)),
              RevolveConstruction::periodicSpline);
    EXPECT_EQ(chosenRevolveConstruction(requestOf(cone, 90, kAnalyticWithoutRevolutions)),
              RevolveConstruction::segmentedSpline);
    const auto brep = buildRevolvedBody(requestOf(cone, 360, kAnalytic));
    EXPECT_EQ(facesOn(*brep, SurfaceKind::revolution), 1u);
    expectVolume(*brep, pi * 4 * 5 / 3);
}

TEST(RevolvedBody, AConeNarrowingUpTheAxisRunsAgainstIt) {
    // The oblique side runs from height 5, radius 2 to height 0, radius 3:
    // the radius shrinks as the height grows.
    const auto brep = buildRevolvedBody(requestOf(polygon({{0, 0}, {5, 0}, {5, 2}, {0, 3}}), 90, kAnalytic));
    const Face* coneFace = nullptr;
    for (const Face& face : brep->storage.faces)
        if (brep->findSurface(face.surface)->kind() == SurfaceKind::conical) coneFace = &face;
    ASSERT_NE(coneFace, nullptr);
    const auto& cone = std::get<geometry::ConicalSurface>(brep->findSurface(coneFace->surface)->value());
    // Its axis is the turning axis reversed, its origin at the wider end's
    // height, its angles the last quarter of the turn.
    EXPECT_NEAR(cone.placement().axis().x(), -1.0, 1e-15);
    EXPECT_NEAR(cone.placement().origin().x(), 0.0, 1e-15);
    EXPECT_NEAR(cone.referenceRadius(), 3.0, 1e-15);
    EXPECT_NEAR(cone.domain().u.lower, 1.5 * pi, 1e-15);
    EXPECT_NEAR(cone.domain().u.upper, 2 * pi, 1e-15);
    expectVolume(*brep, pi * 5 / 3 * (4 + 6 + 9) / 4);
}

TEST(RevolvedBody, AQuarterCircleFromTheAxisIsASphereReachingItsPole) {
    std::vector<RevolvePiece> pieces{line(0, 0, 2, 0), arc(0, 0, 2, 0, pi / 2), line(0, 2, 0, 0)};
    const auto brep = buildRevolvedBody(requestOf(pieces, 360, kAnalytic));
    const Face* sphereFace = nullptr;
    for (const Face& face : brep->storage.faces)
        if (brep->findSurface(face.surface)->kind() == SurfaceKind::spherical) sphereFace = &face;
    ASSERT_NE(sphereFace, nullptr);
    const auto& sphere = std::get<geometry::SphericalSurface>(brep->findSurface(sphereFace->surface)->value());
    EXPECT_EQ(std::max(std::fabs(sphere.domain().v.lower), std::fabs(sphere.domain().v.upper)), pi / 2);
    expectVolume(*brep, 2.0 / 3.0 * pi * 8);
}

TEST(RevolvedBody, TorusFacesKeepTheLowerEndOfTheirTubeAngleInOneTurn) {
    // A circle about (height 0, radius 5) in quarters, joined into a
    // 270-degree piece and a quarter.
    std::vector<RevolvePiece> quarters;
    for (int k = 0; k < 4; ++k) quarters.push_back(arc(0, 5, 1, k * pi / 2, (k + 1) * pi / 2));
    const RevolveSketchAxis axis;
    const std::vector<RevolvePiece> pieces = joinCirclePieces(quarters, axis, -1.0, 1e-5, true);
    ASSERT_EQ(pieces.size(), 2u);
    const auto brep = buildRevolvedBody(requestOf(pieces, 360, kAnalytic));
    EXPECT_EQ(facesOn(*brep, SurfaceKind::toroidal), 2u);
    for (const Face& face : brep->storage.faces) {
        const auto& torus = std::get<geometry::ToroidalSurface>(brep->findSurface(face.surface)->value());
        EXPECT_GE(torus.domain().v.lower, 0.0);
        EXPECT_LT(torus.domain().v.lower, 2 * pi);
    }
    expectVolume(*brep, 2 * pi * pi * 5);
}

TEST(RevolvedBody, PeriodicFacesCloseAroundTheAxisAndTurnPlanarWithTheCapSwitch) {
    const std::vector<RevolvePiece> tube = polygon({{0, 1}, {5, 1}, {5, 2}, {0, 2}});
    const auto spline = buildRevolvedBody(requestOf(tube, 360, kPeriodic));
    EXPECT_EQ(countsOf(*spline), (Counts{4, 8, 4}));
    EXPECT_EQ(facesOn(*spline, SurfaceKind::rationalBSpline), 4u);
    for (const Face& face : spline->storage.faces) {
        const auto& surface = std::get<geometry::RationalBSplineSurface>(spline->findSurface(face.surface)->value());
        EXPECT_TRUE(surface.base().periodicV());
        EXPECT_FALSE(surface.base().periodicU());
    }
    std::size_t nineControlCircles = 0;
    for (const geometry::AnalyticCurve& curve : spline->storage.curves)
        if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&curve.value()))
            nineControlCircles += rational->base().controlPoints().size() == 9 && rational->base().periodic();
    EXPECT_EQ(nineControlCircles, 4u);
    expectVolume(*spline, pi * 3 * 5);

    const auto planar = buildRevolvedBody(requestOf(tube, 360, kPeriodicPlanar));
    EXPECT_EQ(facesOn(*planar, SurfaceKind::planar), 2u);
    for (const Face& face : planar->storage.faces) {
        if (planar->findSurface(face.surface)->kind() == SurfaceKind::planar) {
            EXPECT_EQ(face.bounds.size(), 2u);
        }
    }
    expectVolume(*planar, pi * 3 * 5);

    // On the axis: no face for that side, discs of one circle, no axis vertices.
    const auto rod = buildRevolvedBody(requestOf(polygon({{0, 0}, {5, 0}, {5, 2}, {0, 2}}), 360, kPeriodicPlanar));
    EXPECT_EQ(countsOf(*rod), (Counts{2, 3, 3}));
    expectVolume(*rod, pi * 4 * 5);
}

TEST(RevolvedBody, APlanarCapIsJudgedRelativelyOrByTheModelTolerance) {
    const auto planarFaces = [](double lean, const RevolveConstructionSwitches& switches) {
        // The side from (5, 1) to (5 + lean, 3) leans off the perpendicular.
        const auto brep = buildRevolvedBody(requestOf(polygon({{0, 1}, {5, 1}, {5 + lean, 3}, {0, 3}}), 360, switches));
        return facesOn(*brep, SurfaceKind::planar);
    };
    EXPECT_EQ(planarFaces(1e-10, kPeriodicPlanar), 2u);  // 5e-11 of its length
    EXPECT_EQ(planarFaces(5e-6, kPeriodicPlanar), 1u);
    EXPECT_EQ(planarFaces(5e-6, kPeriodicPlanarModel), 2u);
}

TEST(RevolvedBody, SegmentedTurnsCountTheirPositions) {
    const std::vector<RevolvePiece> tube = polygon({{0, 1}, {5, 1}, {5, 2}, {0, 2}});
    // 100 degrees: two segments, three positions; four vertices at each,
    // four arcs per segment and four edges per position, two patches per
    // piece and two caps.
    const auto partial = buildRevolvedBody(requestOf(tube, 100, kSegmented));
    EXPECT_EQ(countsOf(*partial), (Counts{12, 20, 10}));
    expectVolume(*partial, pi * 3 * 5 * 100 / 360);
    // A full turn: four positions, the last arcs closing on position 0.
    const auto full = buildRevolvedBody(requestOf(tube, 360, kSegmented));
    EXPECT_EQ(countsOf(*full), (Counts{16, 32, 16}));
    expectVolume(*full, pi * 3 * 5);
    // 90.0001 degrees takes two segments, 90 one.
    EXPECT_EQ(buildRevolvedBody(requestOf(tube, 90, kSegmented))->storage.faces.size(), 6u);
    EXPECT_EQ(buildRevolvedBody(requestOf(tube, 90.0001, kSegmented))->storage.faces.size(), 10u);
}

TEST(RevolvedBody, AnOpenChainSweepsASheetWithoutCaps) {
    const std::vector<RevolvePiece> chain{line(0, 2, 5, 3)};
    for (const RevolveConstructionSwitches& switches : {kSegmented, kAnalytic}) {
        const auto brep = buildRevolvedBody(requestOf(chain, 120, switches, false, false));
        ASSERT_EQ(brep->storage.bodies.size(), 1u);
        EXPECT_FALSE(brep->storage.bodies.front().solid);
        EXPECT_EQ(brep->storage.faces.size(), switches.analyticFaces ? 1u : 2u);
        const double slant = std::hypot(5.0, 1.0);
        EXPECT_NEAR(testing::surfaceAreaOverDomains(*brep), (2.0 * pi / 3.0) * 2.5 * slant, 1e-9);
    }
}

TEST(RevolvedBody, IdentitiesFollowTheOrderOfCreation) {
    // Partial analytic turn: vertex 0's start vertex, its end vertex, its
    // circle curve and edge come first; piece faces, then the two caps.
    const RevolvedBodyRequest request = requestOf(polygon({{0, 1}, {5, 1}, {5, 2}, {0, 2}}), 90, kAnalytic);
    const auto brep = buildRevolvedBody(request);
    const BrepStorage& s = brep->storage;
    EXPECT_EQ(s.vertices[0].id, VertexId(90, 1));
    EXPECT_NEAR((s.vertices[0].position - geometry::Point3(0, 1, 0)).length(), 0.0, 1e-15);
    EXPECT_EQ(s.vertices[1].id, VertexId(90, 2));
    EXPECT_NEAR((s.vertices[1].position - geometry::Point3(0, 0, 1)).length(), 0.0, 1e-15);
    EXPECT_EQ(s.curves[0].id(), CurveId(90, 3));
    EXPECT_EQ(s.edges[0].id, EdgeId(90, 4));
    ASSERT_EQ(s.faces.size(), 6u);
    for (std::size_t i = 1; i < s.faces.size(); ++i) EXPECT_LT(s.faces[i - 1].id.value(), s.faces[i].id.value());
    EXPECT_EQ(brep->findSurface(s.faces[4].surface)->kind(), SurfaceKind::planar);
    EXPECT_EQ(brep->findSurface(s.faces[5].surface)->kind(), SurfaceKind::planar);
    // The same request builds the same B-rep.
    EXPECT_EQ(countsOf(*buildRevolvedBody(request)), countsOf(*brep));
    EXPECT_EQ(buildRevolvedBody(request)->storage.faces.back().id, s.faces.back().id);
}

TEST(RevolvedBody, EveryConstructionStopsWhenCancelled) {
    for (const RevolveConstructionSwitches& switches : {kAnalytic, kPeriodic, kSegmented}) {
        RevolvedBodyRequest request = requestOf(polygon({{0, 1}, {5, 1}, {5, 2}, {0, 2}}), 360, switches);
        int asked = 0;
        request.cancelled = [&asked] { return ++asked > 1; };
        std::string text = "ok";
        try {
            (void)buildRevolvedBody(request);
        } catch (const std::invalid_argument& error) {
            text = error.what();
        }
        EXPECT_EQ(text, "revolve_cancelled");
        EXPECT_EQ(asked, 2);
    }
}

TEST(RevolvedBody, ARationalPieceThatNeedsTrimmingIsRefused) {
    // A rational piece whose range is half its knot range as a surface of
    // revolution: its edge would need a rational trimmed basis.
    RevolvePiece half = arc(0, 5, 1, -pi / 2, 0);
    half.isArc = false;
    half.to = 0.5;
    half.end = ParameterPoint2(std::cos(-pi / 4), 5 + std::sin(-pi / 4));
    std::vector<RevolvePiece> pieces{line(-1, 5, 0, 4), half};
    RevolvedBodyRequest request = requestOf(pieces, 360, kAnalytic, false, false);
    std::string text = "ok";
    try {
        (void)buildRevolvedBody(request);
    } catch (const std::invalid_argument& error) {
        text = error.what();
    }
    EXPECT_EQ(text, "revolve_rational_trim_unsupported");
}

}  // namespace revolved_body_test
}  // namespace morvi::topology
