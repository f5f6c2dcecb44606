// Cap tracing on real B-reps (quarter-turn circle pieces sitting exactly on
// the vertices, spline sections, side faces) and the cutting of all arcs
// into distinct fragments, whole circles included.

#include "topology/boolean/prismatic/circular_trims.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/prismatic/section_arcs.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/prismatic/section_spline.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::prismatic {
namespace {

using namespace testing;
using topology::testing::circleProfile;
using topology::testing::lineCurve;
using topology::testing::makeClosedCylinder;
using topology::testing::makeCurvedPrism;
using topology::testing::operandOf;
using topology::testing::rectangleProfile;
using topology::testing::splineCurve;
using topology::testing::XY;

// The face of the operand whose plane lies at height z.
const Face& capAt(const SolidUnionOperand& operand, double z) {
    for (const Face& face : operand.brep->storage.faces) {
        const auto* plane = std::get_if<geometry::PlanarSurface>(&operand.brep->findSurface(face.surface)->value());
        if (plane != nullptr && std::fabs(std::fabs(plane->placement().axis().z()) - 1.0) < 1e-12 &&
            plane->placement().origin().z() == z)
            return face;
    }
    throw std::runtime_error("no cap");
}

PrismaticBody bodyOf(std::vector<Arc> arcs) {
    PrismaticBody body;
    body.section = std::move(arcs);
    return body;
}

class CircularTrims : public ::testing::Test {
protected:
    GeometryRevisionScope revision{geometry::kNewestGeometryRevision};
    Engine engine{{}, {}, {}};
};

TEST_F(CircularTrims, HoleCircleBecomesQuarterTurnsEndingOnTheVertices) {
    const auto plate =
        makeCurvedPrism(5, rectangleProfile(0, 0, 10, 6), 0, 2, {circleProfile({4, 3}, 1.5, false, 0.3)});
    const SolidUnionOperand operand = operandOf(plate, 1, topology::testing::translation(1, 2, 0));
    const Face& top = capAt(operand, 2.0);
    const std::vector<Arc> arcs = capArcs(engine, operand, top, 7);
    // Four lines, then two half circles of two quarter pieces each.
    ASSERT_EQ(arcs.size(), 8u);
    for (const Arc& arc : arcs) {
        EXPECT_EQ(arc.operand, 7u);
        EXPECT_NE(arc.sideFace, top.id);
    }
    // Section coordinates with the default frame are the world's x and y.
    EXPECT_EQ(arcs[0].start.x, 1.0);
    EXPECT_EQ(arcs[0].start.y, 2.0);
    for (std::size_t k = 4; k < 8; ++k) {
        const Arc& arc = arcs[k];
        EXPECT_EQ(arc.kind(), ArcKind::circle);
        EXPECT_NEAR(arc.sweep, -std::numbers::pi / 2, 1e-15) << "holes run clockwise seen from the top";
        EXPECT_NEAR(arc.centre.x, 5.0, 1e-15);
        EXPECT_NEAR(arc.centre.y, 5.0, 1e-15);
        EXPECT_NEAR(distance(arc.pointAt(0.0), arc.start), 0.0, 1e-15);
        EXPECT_NEAR(distance(arc.pointAt(1.0), arc.end), 0.0, 1e-15);
    }
    // Consecutive pieces meet exactly; the half circles end on the fixture's
    // vertices (the seam at 0.3 rad).
    for (std::size_t k = 4; k < 8; ++k) EXPECT_EQ(arcs[k].end, arcs[k == 7 ? 4 : k + 1].start);
    EXPECT_EQ(arcs[4].start.x, 5.0 + 1.5 * std::cos(0.3));
    // Pieces of one edge share its side face; the two halves have their own.
    EXPECT_EQ(arcs[4].sideFace, arcs[5].sideFace);
    EXPECT_NE(arcs[5].sideFace, arcs[6].sideFace);

    // The bottom cap runs the hole the other way round.
    const std::vector<Arc> bottom = capArcs(engine, operand, capAt(operand, 0.0), 7);
    ASSERT_EQ(bottom.size(), 8u);
    EXPECT_NEAR(bottom[4].sweep, std::numbers::pi / 2, 1e-15);

    SolidUnionLimits tight;
    tight.maxCells = 1;
    Engine limited({}, tight, {});
    try {
        (void)capArcs(limited, operand, top, 7);
        ADD_FAILURE() << "a half circle fitted one piece";
    } catch (const Error& error) {
        EXPECT_EQ(error.code, "union_budget");
        EXPECT_STREQ(error.what(), "Circular trim subdivision limit exceeded");
    }
}

TEST_F(CircularTrims, PiecesOfOneCircleOfOneFaceJoinIntoAWholeCircle) {
    const auto cylinder = makeClosedCylinder(9, 2.0, 5.0);
    const SolidUnionOperand operand{{1, 2}, cylinder.brep, cylinder.body, geometry::Transform3::identity()};
    std::vector<Arc> arcs = capArcs(engine, operand, *cylinder.brep->findFace(cylinder.topCap), 0);
    ASSERT_EQ(arcs.size(), 4u);
    EXPECT_EQ(joinCirclePieces(engine, arcs), 1u);
    EXPECT_TRUE(arcs[0].wholeCircle());
    EXPECT_NEAR(arcs[0].sweep, 2 * std::numbers::pi, 1e-12);
    EXPECT_EQ(arcs[0].sideFace, cylinder.band);

    // Pieces of different faces, or of different operands, stay apart.
    std::vector<Arc> mixed{circleArc({0, 0}, 1, 0, std::numbers::pi / 2, 0),
                           circleArc({0, 0}, 1, std::numbers::pi / 2, std::numbers::pi / 2, 1),
                           circleArc({0, 0}, 1, std::numbers::pi, std::numbers::pi / 2, 0)};
    EXPECT_EQ(joinCirclePieces(engine, mixed), 3u);
}

TEST_F(CircularTrims, JoiningManyHolesStaysWithinTheWorkOfOneScan) {
    // 400 holes of four quarter pieces each, listed out of order: a scan
    // restarted after every join would pay for 1600 joins of 1600^2 pairs.
    std::vector<Arc> pieces;
    for (int quarter = 3; quarter >= 0; --quarter) {
        for (int hole = 0; hole < 400; ++hole) {
            Arc arc = circleArc({3.0 * hole, 0}, 1.0, quarter * std::numbers::pi / 2, std::numbers::pi / 2, 0);
            arc.sideFace = FaceId(1, static_cast<std::uint64_t>(hole + 1));
            pieces.push_back(arc);
        }
    }
    SolidUnionLimits limits;
    limits.maxWork = 100000;
    Engine bounded({}, limits, {});
    EXPECT_EQ(joinCirclePieces(bounded, pieces), 400u);
    for (const Arc& arc : pieces) EXPECT_TRUE(arc.wholeCircle());
    // Joins happen in list order from each arc's end onwards: every circle
    // starts where its first listed piece starts.
    EXPECT_NEAR(pieces[0].startAngle, 3 * std::numbers::pi / 2, 1e-15);
}

TEST_F(CircularTrims, SplineEdgesBecomeSplineArcsOrStraightSections) {
    const auto bulge =
        makeCurvedPrism(6,
                        {lineCurve({0, 0}, {4, 0}), splineCurve(2, {{4, 0}, {5, 2}, {4, 4}}, {0, 1}, {3, 3}),
                         lineCurve({4, 4}, {0, 4}), lineCurve({0, 4}, {0, 0})},
                        0, 1);
    const SolidUnionOperand operand = operandOf(bulge, 1);
    const std::vector<Arc> arcs = capArcs(engine, operand, capAt(operand, 1.0), 0);
    ASSERT_EQ(arcs.size(), 4u);
    ASSERT_EQ(arcs[1].kind(), ArcKind::spline);
    EXPECT_EQ(arcs[1].splineStart, 0.0);
    EXPECT_EQ(arcs[1].splineEnd, 1.0);
    EXPECT_NEAR(arcs[1].pointAt(0.5).x, 4.5, 1e-15);
    // On the bottom cap the spline runs backwards.
    const std::vector<Arc> bottom = capArcs(engine, operand, capAt(operand, 0.0), 0);
    const auto backwards = std::find_if(bottom.begin(), bottom.end(), [](const Arc& a) { return bool(a.spline); });
    ASSERT_NE(backwards, bottom.end());
    EXPECT_EQ(backwards->splineStart, 1.0);
    EXPECT_EQ(backwards->splineEnd, 0.0);

    // Control points on their chord make a straight section; falling back
    // along the chord keeps the spline.
    auto sideKinds = [&](std::vector<XY> controls) {
        const auto prism =
            makeCurvedPrism(7,
                            {lineCurve({0, 0}, {4, 0}), splineCurve(3, std::move(controls), {0, 1}, {4, 4}),
                             lineCurve({4, 4}, {0, 4}), lineCurve({0, 4}, {0, 0})},
                            0, 1);
        const SolidUnionOperand placed = operandOf(prism, 1);
        return capArcs(engine, placed, capAt(placed, 1.0), 0)[1].kind();
    };
    EXPECT_EQ(sideKinds({{4, 0}, {4, 1}, {4, 3}, {4, 4}}), ArcKind::line);
    // The curve still rises monotonically, but its control points step back.
    EXPECT_EQ(sideKinds({{4, 0}, {4, 3}, {4, 2.9}, {4, 4}}), ArcKind::spline);
    const GeometryRevisionScope older(geometry::kRevisionPrismaticStraightSplineSections - 1);
    EXPECT_EQ(sideKinds({{4, 0}, {4, 1}, {4, 3}, {4, 4}}), ArcKind::spline);
}

TEST_F(CircularTrims, SharedEdgesGiveOneFragmentKeptByTheFirstOperand) {
    const Arc first = lineArc({0, 0}, {2, 0}, 0);
    const Arc second = lineArc({2, 0}, {0, 0}, 1);
    const std::vector<Arc> pieces = fragments(engine, {bodyOf({first}), bodyOf({second})});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].operand, 0u);
    EXPECT_EQ(pieces[0].start.x, 0.0);

    // A crossing cuts both lines; a piece shorter than the tolerance
    // between two close meetings is dropped.
    const std::vector<Arc> crossed =
        fragments(engine, {bodyOf({lineArc({0, 0}, {2, 0}, 0)}),
                           bodyOf({lineArc({1, -1}, {1, 1}, 1), lineArc({1 + 5e-8, -1}, {1 + 5e-8, 1}, 1)})});
    // Two halves of the long line and of the first short one; the second
    // short one lies within the tolerance of the first and adds nothing.
    EXPECT_EQ(crossed.size(), 4u);
    for (const Arc& piece : crossed) EXPECT_GE(distance(piece.start, piece.end), engine.tolerance);

    SolidUnionLimits tight;
    tight.maxCells = 2;
    Engine limited({}, tight, {});
    try {
        (void)fragments(limited, {bodyOf({lineArc({0, 0}, {2, 0}, 0)}), bodyOf({lineArc({1, -1}, {1, 1}, 1)})});
        ADD_FAILURE() << "four fragments fitted a budget of two";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Curved Boolean fragment budget exceeded");
    }
}

TEST_F(CircularTrims, WholeCirclesAreCutAtTheirMeetingsOnly) {
    engine.wholeCircles = true;
    const Arc circle = circleArc({0, 0}, 1.0, 0.0, 2 * std::numbers::pi, 0);
    // Met nowhere: two halves.
    const std::vector<Arc> alone = fragments(engine, {bodyOf({circle})});
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_NEAR(alone[0].sweep, std::numbers::pi, 1e-15);

    // Met at fractions 0.2 and 0.7 by a chord: (0.2, 0.7) and (0.7, 1.2).
    const SectionPoint p = circle.pointAt(0.2);
    const SectionPoint q = circle.pointAt(0.7);
    const std::vector<Arc> cut = fragments(engine, {bodyOf({circle}), bodyOf({lineArc(p, q, 1)})});
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_NEAR(cut[0].startAngle, 0.2 * 2 * std::numbers::pi, 1e-9);
    EXPECT_NEAR(cut[0].sweep, std::numbers::pi, 1e-9);
    EXPECT_NEAR(cut[1].startAngle, 0.7 * 2 * std::numbers::pi, 1e-9);
    EXPECT_NEAR(cut[1].sweep, std::numbers::pi, 1e-9);

    // Met once, by a tangent line whose meetings merge: the circle is cut in
    // two there instead of vanishing as a piece that ends where it starts.
    engine.mergeTangents = true;
    const std::vector<Arc> touched = fragments(engine, {bodyOf({circle}), bodyOf({lineArc({-2, 1}, {2, 1}, 1)})});
    std::vector<double> circleSweeps;
    for (const Arc& arc : touched) {
        if (arc.kind() == ArcKind::circle) circleSweeps.push_back(arc.sweep);
    }
    ASSERT_EQ(circleSweeps.size(), 2u) << "the circle must survive its one meeting";
    EXPECT_NEAR(circleSweeps[0] + circleSweeps[1], 2 * std::numbers::pi, 1e-12);
}

}  // namespace
}  // namespace morvi::topology::prismatic
