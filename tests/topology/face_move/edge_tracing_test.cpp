// Edges traced between two moved surfaces: points on both surfaces that lie
// on the exact plane-cylinder ellipse, the branch-jump refusal, and the
// small services the edge solvers share.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/topology/face_move/surf_fixtures.h"
#include "topology/face_move/edge_tracing.h"
#include "topology/face_move/face_move_failure.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <IntAna_QuadQuadGeo.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Elips.hxx>
#include <gp_Pln.hxx>
#endif

namespace morvi::topology::face_move::testing {
namespace {

using geometry::Point3;
using geometry::Vector3;
using std::numbers::pi;

const Vector3 zDirection(0.0, 0.0, 1.0);

// The edge of the cylinder of radius 2 about z with the plane z = 0, after
// that plane turned by `tilt` about the y axis: the arc u in [0.3, 2.5] of
// the old circle, traced onto the ellipse.
TracedEdge tiltedPlaneEdge(double tilt) {
    TracedEdge edge;
    edge.exact = [](double u) { return Point3(2.0 * std::cos(u), 2.0 * std::sin(u), 0.0); };
    edge.lo = 0.3;
    edge.len = 2.2;
    const auto onEllipse = [tilt](double u) {
        return Point3(2.0 * std::cos(u), 2.0 * std::sin(u), 2.0 * std::cos(u) * std::tan(tilt));
    };
    edge.start = onEllipse(0.3);
    edge.end = onEllipse(2.5);
    edge.startOffset = edge.start - edge.exact(0.3);
    edge.endOffset = edge.end - edge.exact(2.5);
    const Vector3 normal(-std::sin(tilt), 0.0, std::cos(tilt));
    edge.first = std::make_shared<const Surf>(planeSurfAt(Point3(0, 0, 0), normal, Vector3(std::cos(tilt), 0, std::sin(tilt))));
    edge.second = std::make_shared<const Surf>(cylinderSurfAt(Point3(0, 0, 0), zDirection, 2.0));
    edge.tolerance = 0.01;
    return edge;
}

std::vector<Point3> tracedSamples(const TracedEdge& edge, int intervals) {
    std::vector<Point3> points;
    for (int i = 0; i <= intervals; ++i) {
        const std::optional<Point3> p = edge.tracedPoint(static_cast<double>(i) / intervals);
        if (!p) throw std::runtime_error("no traced point");
        points.push_back(*p);
    }
    return points;
}

TEST(EdgeTracing, APlaneCylinderEdgeLiesOnBothSurfaces) {
    const TracedEdge edge = tiltedPlaneEdge(0.4);
    EXPECT_EQ(edge.blendedGuess(0.0), edge.start);
    EXPECT_LT((edge.blendedGuess(1.0) - edge.end).length(), 1e-15);
    const std::vector<Point3> points = tracedSamples(edge, 24);
    EXPECT_TRUE(edge.acceptsSamples(points));
    for (const Point3& p : points) {
        EXPECT_LE(std::abs(edge.first->signedDistance(p)), edge.tolerance / 100.0);
        EXPECT_LE(std::abs(edge.second->signedDistance(p)), edge.tolerance / 100.0);
        // The closed form: z = x tan(tilt) on the circle of radius 2.
        EXPECT_NEAR(std::hypot(p.x(), p.y()), 2.0, 1e-12);
        EXPECT_NEAR(p.z(), p.x() * std::tan(0.4), 1e-12);
    }
    EXPECT_LT((points.front() - edge.start).length(), 1e-12);
    EXPECT_LT((points.back() - edge.end).length(), 1e-12);
}

#ifdef MORVI_TEST_WITH_OCCT

TEST(EdgeTracing, TracedPointsLieOnTheReferenceEllipse) {
    const double tilt = 0.4;
    const TracedEdge edge = tiltedPlaneEdge(tilt);
    const gp_Pln plane(gp_Pnt(0, 0, 0), gp_Dir(-std::sin(tilt), 0.0, std::cos(tilt)));
    const gp_Cylinder cylinder(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 2.0);
    IntAna_QuadQuadGeo meeting(plane, cylinder, 1e-12, 1e-12);
    ASSERT_TRUE(meeting.IsDone());
    ASSERT_EQ(meeting.TypeInter(), IntAna_Ellipse);
    const gp_Elips ellipse = meeting.Ellipse(1);
    // The reference's ellipse is the closed form's.
    EXPECT_NEAR(ellipse.Location().Distance(gp_Pnt(0, 0, 0)), 0.0, 1e-9);
    EXPECT_NEAR(ellipse.MajorRadius(), 2.0 / std::cos(tilt), 1e-9);
    EXPECT_NEAR(ellipse.MinorRadius(), 2.0, 1e-9);
    const gp_Ax2& frame = ellipse.Position();
    for (const Point3& p : tracedSamples(edge, 24)) {
        const gp_Vec d(ellipse.Location(), gp_Pnt(p.x(), p.y(), p.z()));
        const double x = d.Dot(gp_Vec(frame.XDirection())) / ellipse.MajorRadius();
        const double y = d.Dot(gp_Vec(frame.YDirection())) / ellipse.MinorRadius();
        EXPECT_NEAR(x * x + y * y, 1.0, 1e-9);
        EXPECT_NEAR(d.Dot(gp_Vec(frame.Direction())), 0.0, 1e-9);
    }
}

#endif

// A plane x = 1 cuts the cylinder of radius 2 about z in the two lines
// y = -sqrt(3) and y = +sqrt(3). An old edge that drifts across the axis
// plane y = 0 pulls the trace from one line onto the other.
TracedEdge twoBranchEdge() {
    TracedEdge edge;
    edge.exact = [](double u) { return Point3(1.0, -1.0 + 0.2 * u, u); };
    edge.lo = 0.0;
    edge.len = 10.0;
    edge.start = Point3(1.0, -std::sqrt(3.0), 0.0);
    edge.end = Point3(1.0, std::sqrt(3.0), 10.0);
    edge.startOffset = edge.start - edge.exact(0.0);
    edge.endOffset = edge.end - edge.exact(10.0);
    edge.first = std::make_shared<const Surf>(planeSurfAt(Point3(1, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)));
    edge.second = std::make_shared<const Surf>(cylinderSurfAt(Point3(0, 0, 0), zDirection, 2.0));
    edge.tolerance = 0.01;
    return edge;
}

TEST(EdgeTracing, ATraceThatJumpsBranchesIsRefused) {
    const TracedEdge edge = twoBranchEdge();
    const std::vector<Point3> points = tracedSamples(edge, 11);
    for (const Point3& p : points) EXPECT_NEAR(std::abs(p.y()), std::sqrt(3.0), 1e-12);
    try {
        (void)edge.acceptsSamples(points);
        FAIL() << "a jump between branches was accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "face_move_edge_unresolved");
        EXPECT_STREQ(failure.what(), "A moved face's edge jumps between branches");
    }
    // Samples that run backwards against the old edge are rejected quietly.
    const TracedEdge ellipse = tiltedPlaneEdge(0.4);
    std::vector<Point3> backwards = tracedSamples(ellipse, 8);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_FALSE(ellipse.acceptsSamples(backwards));
    EXPECT_TRUE(ellipse.acceptsSamples({ellipse.start}));
}

TEST(EdgeTracing, ProjectedPointsKeepTheEndsAndRefuseWhatTheyCannotFind) {
    TracedEdge edge = tiltedPlaneEdge(0.4);
    // Surfaces that never meet: the ends are still given without solving.
    edge.first = std::make_shared<const Surf>(sphereSurfAt(Point3(100, 0, 0), 1.0));
    EXPECT_EQ(edge.projectedPoint(-0.5), edge.start);
    EXPECT_EQ(edge.projectedPoint(0.0), edge.start);
    EXPECT_EQ(edge.projectedPoint(1.0), edge.end);
    try {
        (void)edge.projectedPoint(0.5);
        FAIL() << "a point off both surfaces was accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "face_move_edge_unresolved");
        EXPECT_STREQ(failure.what(), "A moved face's edge cannot be found near its old place");
    }
    EXPECT_FALSE(edge.tracedPoint(0.5));
    // One record named twice: the point is only held on that surface and in
    // the plane across the old edge.
    edge.first = edge.second;
    const Point3 p = edge.projectedPoint(0.5);
    EXPECT_NEAR(edge.second->signedDistance(p), 0.0, 1e-12);
}

TEST(EdgeTracing, DirectionsParametersAndChains) {
    const TracedEdge edge = tiltedPlaneEdge(0.4);
    // One-sided at the start.
    const Vector3 atStart = edge.tracedDirection(0.0);
    EXPECT_EQ(atStart, edge.exact(0.3 + 1e-6 * 2.2) - edge.exact(0.3));

    // A distance is flat at its minimum: the search resolves its square root.
    EXPECT_NEAR(edge.nearestParameter(Point3(2.0 * std::cos(1.7), 2.0 * std::sin(1.7), 0.5)), 1.7, 1e-7);
    // A description that passes a point twice: the lower sample wins the tie.
    TracedEdge folded;
    folded.exact = [](double u) { return Point3(std::abs(u - 100.0), 0.0, 0.0); };
    folded.lo = 0.0;
    folded.len = 256.0;
    EXPECT_NEAR(folded.nearestParameter(Point3(90.0, 0.0, 0.0)), 10.0, 1e-9);
    EXPECT_NEAR(folded.nearestParameter(Point3(90.0, 0.0, 1.0)), 10.0, 1e-6);

    // On the axis of a cone the angle comes from a point a little further in.
    TracedEdge axial;
    axial.exact = [](double x) { return Point3(x, x, 1.0 + x); };
    axial.lo = 0.0;
    axial.len = 1.0;
    const Surf cone = coneSurfAt(Point3(0, 0, 0), zDirection, 1.0, 0.5);
    const auto [u, v] = axial.surfaceParameters(cone, 0.0);
    EXPECT_NEAR(u, pi / 4.0, 1e-9);
    EXPECT_NEAR(v, 1.0 / std::cos(0.5), 1e-12);
    const auto [uEnd, vEnd] = axial.surfaceParameters(cone, 0.5);
    EXPECT_NEAR(uEnd, pi / 4.0, 1e-12);
    EXPECT_NEAR(vEnd, 1.5 / std::cos(0.5), 1e-12);

    Surf band = cylinderSurfAt(Point3(0, 0, 0), zDirection, 1.0);
    band.uLow = 0.0;
    band.uHigh = 1.5;
    EXPECT_EQ(unwrapParameters(band, {1.5 - 1e-10 - 2.0 * pi, 3.0}, {1.4, 0.0}).first, 1.5);
    EXPECT_NEAR(unwrapParameters(band, {0.2, 3.0}, {6.0, 0.0}).first, 0.2 + 2.0 * pi, 1e-15);
    Surf ring = band;
    ring.kind = torusSurf;
    ring.minorRadius = 0.25;
    EXPECT_NEAR(unwrapParameters(ring, {0.2, -3.0}, {0.2, 3.0}).second, 2.0 * pi - 3.0, 1e-15);
    const Surf plane = planeSurfAt(Point3(0, 0, 0), zDirection, Vector3(1, 0, 0));
    EXPECT_EQ(unwrapParameters(plane, {-9.0, 8.0}, {9.0, 8.0}).first, -9.0);

    // Two cubic segments of length 2 along a straight line at uniform speed:
    // the chain is linear inside and extrapolates its end cubics.
    BezierChain chain{{}, 2.0};
    for (int i = 0; i <= 6; ++i) chain.controls.emplace_back(i, 2.0 * i, 0.0);
    for (const double x : {-1.0, 0.0, 0.7, 2.0, 3.3, 4.0, 5.5}) {
        const Point3 p = chain.evaluate(x);
        EXPECT_NEAR(p.x(), 1.5 * x, 1e-14) << x;
        EXPECT_NEAR(p.y(), 3.0 * x, 1e-14) << x;
    }
    const BezierChain tooShort{{Point3(0, 0, 0), Point3(1, 0, 0)}, 1.0};
    EXPECT_THROW((void)tooShort.evaluate(0.5), std::invalid_argument);
}

}  // namespace
}  // namespace morvi::topology::face_move::testing
