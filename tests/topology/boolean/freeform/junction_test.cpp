// Junctions, edge events and shared edge links of the freeform engine on
// prepared solids: every junction and event the edge-contact stage places
// must sit at the exact meeting point of the two edges, and the union-find
// rules hold on the engine's own junction set.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::Failure;
using geometry::Point3;
using namespace testing;

std::unique_ptr<Engine> preparedWithContacts(const std::vector<SolidUnionOperand>& operands,
                                             std::uint32_t revision = 24) {
    GeometryRevisionScope scope(revision);
    auto engine = makeEngine();
    engine->prepare(operands);
    engine->prepareEdgeContacts();
    return engine;
}

bool samePoint(const Point3& a, const Point3& b, double within = 0.0) { return (a - b).length() <= within; }

// The edge of the prepared body from `a` to `b` (either way) whose curve
// passes through `through` when given.
EdgeId edgeBetween(const Engine& engine, const Point3& a, const Point3& b,
                   std::optional<Point3> through = std::nullopt) {
    const Brep& brep = *engine.brep;
    for (const Edge& edge : brep.storage.edges) {
        const Point3& s = brep.findVertex(edge.start)->position;
        const Point3& e = brep.findVertex(edge.end)->position;
        const bool ends =
            (samePoint(s, a, 1e-12) && samePoint(e, b, 1e-12)) || (samePoint(s, b, 1e-12) && samePoint(e, a, 1e-12));
        if (!ends) continue;
        if (through) {
            const geometry::AnalyticCurve& curve = *brep.findCurve(edge.curve);
            const geometry::ParameterDomain d = curve.domain();
            if (!samePoint(curve.pointAt(freeform_detail::safeMidpoint(d.lower, d.upper)), *through, 1e-9)) continue;
        }
        return edge.id;
    }
    throw std::out_of_range("no such edge");
}

VertexId vertexAt(const Engine& engine, std::uint64_t operand, const Point3& p) {
    for (const Vertex& vertex : engine.brep->storage.vertices) {
        if (!samePoint(vertex.position, p, 1e-12)) continue;
        const NativeEntityCopy& copy = engine.nativeTopologySources.at(vertex.id);
        if (copy.sources.at(0).operand == IdentityWords{1, operand}) return vertex.id;
    }
    throw std::out_of_range("no such vertex");
}

std::size_t rootOf(const Engine& engine, const VertexId& vertex) {
    return engine.findJunction(engine.vertexJunctions.at(vertex));
}

const std::vector<Engine::EdgeEvent>& eventsOn(const Engine& engine, const EdgeId& edge) {
    static const std::vector<Engine::EdgeEvent> none;
    auto found = engine.edgeContactJunctions.find(edge);
    return found == engine.edgeContactJunctions.end() ? none : found->second;
}

TEST(FreeformEdgeContacts, BoxesSharingAFaceLinkTheirCommonEdges) {
    auto engine = preparedWithContacts({blockOperand(1, 0, 0, 0, 1, 1, 1), blockOperand(2, 1, 0, 0, 2, 1, 1)});
    // The four edges of the common square, each once, over their whole length.
    ASSERT_EQ(engine->sharedEdgeLinks.size(), 4u);
    for (const Engine::SharedEdgeLink& link : engine->sharedEdgeLinks) {
        EXPECT_EQ(link.aLower, 0.0);
        EXPECT_EQ(link.aUpper, 1.0);
        EXPECT_EQ(link.bLower, 0.0);
        EXPECT_EQ(link.bUpper, 1.0);
        EXPECT_EQ(link.scale, 1.0);
    }
    // Their corners became one junction per point, at the exact corner.
    for (const Point3& corner : {Point3(1, 0, 0), Point3(1, 1, 0), Point3(1, 0, 1), Point3(1, 1, 1)}) {
        SCOPED_TRACE(corner.z() + 2 * corner.y());
        const std::size_t root = rootOf(*engine, vertexAt(*engine, 1, corner));
        EXPECT_EQ(root, rootOf(*engine, vertexAt(*engine, 2, corner)));
        EXPECT_EQ(engine->junctions[root].position, corner);
        EXPECT_TRUE(engine->junctions[root].vertex.isValid());
    }
    // Nothing was split: touching ends are vertices, not events.
    for (const auto& [edge, events] : engine->edgeSplitJunctions) EXPECT_TRUE(events.empty());

    // A second pass finds the links already there and adds none.
    engine->prepareEdgeContacts();
    EXPECT_EQ(engine->sharedEdgeLinks.size(), 4u);
}

TEST(FreeformEdgeContacts, CrossingEdgesMeetAtTheirExactCrossing) {
    struct Crossing {
        Point3 at;
        Point3 firstFrom, firstTo;
        Point3 otherFrom, otherTo;
    };
    struct Case {
        std::string name;
        std::vector<SolidUnionOperand> operands;
        std::vector<Crossing> crossings;
    };
    const LidBox lid = makeLidBox(50, 2, 3, 4, 0.5);
    const std::vector<Case> cases{
        {"box on box",
         {blockOperand(1, 0, 0, 0, 2, 2, 1), blockOperand(2, 1, 1, 1, 3, 3, 2)},
         {{Point3(2, 1, 1), Point3(2, 0, 1), Point3(2, 2, 1), Point3(1, 1, 1), Point3(3, 1, 1)},
          {Point3(1, 2, 1), Point3(0, 2, 1), Point3(2, 2, 1), Point3(1, 1, 1), Point3(1, 3, 1)}}},
        {"box on a spline lid",
         {freeformOperand(lid.brep, lid.body, 1), blockOperand(2, 1, -1, 4, 3, 1, 5)},
         {{Point3(1, 0, 4), Point3(0, 0, 4), Point3(2, 0, 4), Point3(1, -1, 4), Point3(1, 1, 4)},
          {Point3(2, 1, 4), Point3(2, 0, 4), Point3(2, 3, 4), Point3(1, 1, 4), Point3(3, 1, 4)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = preparedWithContacts(c.operands);
        for (const Crossing& x : c.crossings) {
            const EdgeId first = edgeBetween(*engine, x.firstFrom, x.firstTo);
            const EdgeId other = edgeBetween(*engine, x.otherFrom, x.otherTo);
            ASSERT_EQ(eventsOn(*engine, first).size(), 1u);
            ASSERT_EQ(eventsOn(*engine, other).size(), 1u);
            const Engine::EdgeEvent& a = eventsOn(*engine, first)[0];
            const Engine::EdgeEvent& b = eventsOn(*engine, other)[0];
            // Both edges run at unit speed from their first point.
            EXPECT_DOUBLE_EQ(a.parameter, (x.at - x.firstFrom).length());
            EXPECT_DOUBLE_EQ(b.parameter, (x.at - x.otherFrom).length());
            EXPECT_EQ(engine->findJunction(a.junction), engine->findJunction(b.junction));
            EXPECT_TRUE(samePoint(engine->junctions[engine->findJunction(a.junction)].position, x.at, 1e-15));
            // The split list holds the same events.
            EXPECT_EQ(engine->edgeSplitJunctions.at(first).size(), 1u);
        }
    }
}

TEST(FreeformEdgeContacts, CylinderSeamStandingOnABoxEdge) {
    const CylinderFixture cylinder = makeClosedCylinder(60, 1.0, 2.0);
    auto engine = preparedWithContacts(
        {blockOperand(1, 0, 0, 0, 2, 2, 1), freeformOperand(cylinder.brep, cylinder.body, 2, translation(1, 1, 1))});
    const EdgeId boxEdge = edgeBetween(*engine, Point3(2, 0, 1), Point3(2, 2, 1));
    ASSERT_EQ(eventsOn(*engine, boxEdge).size(), 1u);
    const Engine::EdgeEvent& event = eventsOn(*engine, boxEdge)[0];
    EXPECT_DOUBLE_EQ(event.parameter, 1.0);
    // The event's junction is the seam's foot vertex itself.
    const VertexId foot = vertexAt(*engine, 2, Point3(2, 1, 1));
    EXPECT_EQ(engine->findJunction(event.junction), rootOf(*engine, foot));
    EXPECT_EQ(engine->junctions[rootOf(*engine, foot)].vertex, foot);
}

TEST(FreeformEdgeContacts, CoaxialRimsLinkAroundTheCircle) {
    // Two cylinders on one axis, the upper one turned by c: every vertex of
    // one rim lands on the other rim at its exact angle.
    const double c = 0.7;
    const CylinderFixture lower = makeClosedCylinder(61, 1.0, 2.0);
    const CylinderFixture upper = makeClosedCylinder(62, 1.0, 2.0);
    const geometry::Transform3 turned = geometry::Transform3::fromMatrix(
        {std::cos(c), -std::sin(c), 0, 0, std::sin(c), std::cos(c), 0, 0, 0, 0, 1, 2, 0, 0, 0, 1});
    auto engine = preparedWithContacts(
        {freeformOperand(lower.brep, lower.body, 1), freeformOperand(upper.brep, upper.body, 2, turned)});
    auto rimPoint = [](double angle) { return Point3(std::cos(angle), std::sin(angle), 2); };
    struct Landing {
        double vertexAngle;
        std::uint64_t vertexOperand;
        double edgeFrom;
        double edgeTo;
        double parameter;
    };
    // Edge half circles run from angle edgeFrom to edgeTo (model angles);
    // their parameters are angles in their own frames.
    const std::vector<Landing> landings{
        {c, 2, 0, pi, c},
        {pi + c, 2, pi, 2 * pi, pi + c},
        {0, 1, c - pi, c, 2 * pi - c},
        {pi, 1, c, c + pi, pi - c},
    };
    for (const Landing& l : landings) {
        SCOPED_TRACE(l.vertexAngle);
        const EdgeId edge =
            edgeBetween(*engine, rimPoint(l.edgeFrom), rimPoint(l.edgeTo), rimPoint((l.edgeFrom + l.edgeTo) / 2));
        ASSERT_EQ(eventsOn(*engine, edge).size(), 1u);
        const Engine::EdgeEvent& event = eventsOn(*engine, edge)[0];
        EXPECT_NEAR(event.parameter, l.parameter, 1e-12);
        const VertexId vertex = vertexAt(*engine, l.vertexOperand, rimPoint(l.vertexAngle));
        EXPECT_EQ(engine->findJunction(event.junction), rootOf(*engine, vertex));
    }
    EXPECT_EQ(engine->sharedEdgeLinks.size(), 4u);

    // An event placed inside a link later is mirrored onto the linked edge
    // at the mapped angle.
    const EdgeId lowerFirstHalf = edgeBetween(*engine, rimPoint(0), rimPoint(pi), rimPoint(pi / 2));
    const std::size_t junction = engine->newJunction(rimPoint(1.5), true, VertexId());
    engine->addEdgeEvent(lowerFirstHalf, 1.5, junction, engine->edgeParameterTolerance(lowerFirstHalf));
    {
        GeometryRevisionScope scope(24);
        engine->mirrorSharedEdgeEvents();
    }
    const EdgeId upperFirstHalf = edgeBetween(*engine, rimPoint(c), rimPoint(c + pi), rimPoint(c + pi / 2));
    bool mirrored = false;
    for (const Engine::EdgeEvent& event : eventsOn(*engine, upperFirstHalf)) {
        if (engine->findJunction(event.junction) != engine->findJunction(junction)) continue;
        mirrored = true;
        EXPECT_NEAR(event.parameter, 1.5 - c, 1e-12);
    }
    EXPECT_TRUE(mirrored);
}

TEST(FreeformEdgeContacts, OffBeforeRevision21AndInSheetMode) {
    const std::vector<SolidUnionOperand> boxes{blockOperand(1, 0, 0, 0, 1, 1, 1), blockOperand(2, 1, 0, 0, 2, 1, 1)};
    EXPECT_TRUE(preparedWithContacts(boxes, 20)->sharedEdgeLinks.empty());
    GeometryRevisionScope scope(24);
    auto engine = makeEngine();
    engine->sheetMode = true;
    engine->prepare(boxes);
    engine->prepareEdgeContacts();
    EXPECT_TRUE(engine->sharedEdgeLinks.empty());
    EXPECT_TRUE(engine->junctions.empty());
}

TEST(FreeformEdgeContacts, FreeIntervalsAndOverlapOfCoplanarTops) {
    // Abutting tops: the common edge is shared whole and has no free part;
    // the touching front edge is free up to three tolerances from the touch.
    auto engine = preparedWithContacts({blockOperand(1, 0, 0, 0, 1, 1, 1), blockOperand(2, 1, 0, 0, 2, 1, 1)});
    auto topOf = [&](std::uint64_t operand) {
        for (std::size_t i = 0; i < engine->faces.size(); ++i) {
            if (engine->faces[i].operand != IdentityWords{1, operand}) continue;
            const auto* plane =
                std::get_if<geometry::PlanarSurface>(&engine->brep->findSurface(engine->faces[i].surface)->value());
            if (plane != nullptr && plane->placement().origin().z() == 1.0 &&
                std::fabs(plane->placement().axis().z()) == 1.0)
                return i;
        }
        throw std::out_of_range("no top");
    };
    const std::size_t a = topOf(1);
    const std::size_t b = topOf(2);
    const auto free = engine->freeEdgeIntervals(a, b);
    const EdgeId common = edgeBetween(*engine, Point3(1, 0, 1), Point3(1, 1, 1));
    const EdgeId front = edgeBetween(*engine, Point3(0, 0, 1), Point3(1, 0, 1));
    const EdgeId back = edgeBetween(*engine, Point3(0, 1, 1), Point3(1, 1, 1));
    const EdgeId far = edgeBetween(*engine, Point3(0, 0, 1), Point3(0, 1, 1));
    ASSERT_TRUE(free.contains(common));
    EXPECT_TRUE(free.at(common).empty());
    for (const EdgeId& touching : {front, back}) {
        ASSERT_TRUE(free.contains(touching));
        ASSERT_EQ(free.at(touching).size(), 1u);
        // Free from the far end up to three tolerances before the touch.
        const geometry::AnalyticCurve& curve = *engine->brep->findCurve(engine->brep->findEdge(touching)->curve);
        const bool touchAtStart = curve.pointAt(0.0).x() == 1.0;
        const double margin = 3 * linearTolerance;
        EXPECT_DOUBLE_EQ(free.at(touching)[0].first, touchAtStart ? margin : 0.0);
        EXPECT_DOUBLE_EQ(free.at(touching)[0].second, touchAtStart ? 1.0 : 1.0 - margin);
    }
    EXPECT_FALSE(free.contains(far));
    EXPECT_FALSE(engine->sharedEdgeLinkOverlap(a, b));

    // Overlapping tops beside a shared stretch of their front edges.
    auto overlapping = preparedWithContacts({blockOperand(1, 0, 0, 0, 2, 1, 1), blockOperand(2, 1, 0, 0, 3, 1, 1)});
    std::size_t ta = 0, tb = 0;
    for (std::size_t i = 0; i < overlapping->faces.size(); ++i) {
        const auto* plane = std::get_if<geometry::PlanarSurface>(
            &overlapping->brep->findSurface(overlapping->faces[i].surface)->value());
        if (plane == nullptr || plane->placement().origin().z() != 1.0 ||
            std::fabs(plane->placement().axis().z()) != 1.0)
            continue;
        (overlapping->faces[i].operand == IdentityWords{1, 1} ? ta : tb) = i;
    }
    (void)overlapping->freeEdgeIntervals(ta, tb);
    EXPECT_TRUE(overlapping->sharedEdgeLinkOverlap(ta, tb));
}

TEST(FreeformJunctions, UnionRules) {
    const CylinderFixture cylinder = makeClosedCylinder(63, 2.0, 3.0);
    auto engine = preparedWithContacts({freeformOperand(cylinder.brep, cylinder.body, 1)});
    const EdgeId seam = edgeBetween(*engine, Point3(2, 0, 0), Point3(2, 0, 3));
    const VertexId foot = vertexAt(*engine, 1, Point3(2, 0, 0));
    const double tolerance = engine->edgeParameterTolerance(seam);
    EXPECT_DOUBLE_EQ(tolerance, linearTolerance / 4);

    // Near the curve's start: no event, the start vertex's junction instead.
    const std::size_t nearStart = engine->newJunction(Point3(2, 0, 1e-6), true, VertexId());
    engine->addEdgeEvent(seam, 1e-6, nearStart, tolerance);
    EXPECT_TRUE(eventsOn(*engine, seam).empty());
    EXPECT_EQ(engine->findJunction(nearStart), rootOf(*engine, foot));

    // A new event within the tolerance of two earlier ones joins the first.
    const std::size_t at30 = engine->newJunction(Point3(2, 0, 0.30), true, VertexId());
    const std::size_t at40 = engine->newJunction(Point3(2, 0, 0.40), true, VertexId());
    engine->addEdgeEvent(seam, 0.30, at30, 0.06);
    engine->addEdgeEvent(seam, 0.40, at40, 0.06);
    ASSERT_EQ(eventsOn(*engine, seam).size(), 2u);
    engine->tolerance = 0.2;  // widen the positional budget for this check only
    const std::size_t at35 = engine->newJunction(Point3(2, 0, 0.35), true, VertexId());
    engine->addEdgeEvent(seam, 0.35, at35, 0.06);
    EXPECT_EQ(eventsOn(*engine, seam).size(), 2u);
    EXPECT_EQ(engine->findJunction(at35), engine->findJunction(at30));
    EXPECT_NE(engine->findJunction(at35), engine->findJunction(at40));
    engine->tolerance = linearTolerance;

    // A vertex junction survives a union with a curve-point junction,
    // whichever side it is on.
    const VertexId top = vertexAt(*engine, 1, Point3(2, 0, 3));
    const std::size_t nearTop = engine->newJunction(Point3(2, 0, 3 - 1e-6), true, VertexId());
    const std::size_t topJunction = engine->vertexJunction(top);
    EXPECT_EQ(engine->joinJunctions(nearTop, topJunction), topJunction);
    EXPECT_EQ(engine->junctions[engine->findJunction(nearTop)].vertex, top);

    // Too far apart for half a tolerance.
    const std::size_t far = engine->newJunction(Point3(2, 0, 3 - 0.6 * linearTolerance), true, VertexId());
    try {
        engine->joinJunctions(far, nearTop);
        FAIL() << "junctions 0.6 tolerances apart were joined";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "union_junction_error");
        EXPECT_STREQ(failure.what(), "Coincident edge events exceed their positional budget");
    }
}

TEST(FreeformJunctions, VerticesTooFarApartAreNotJoined) {
    auto engine = preparedWithContacts(
        {blockOperand(1, 0, 0, 0, 1, 1, 1), blockOperand(2, 1 + 0.6 * linearTolerance, 0, 0, 2, 1, 1)}, 20);
    const VertexId a = vertexAt(*engine, 1, Point3(1, 0, 0));
    const VertexId b = vertexAt(*engine, 2, Point3(1 + 0.6 * linearTolerance, 0, 0));
    try {
        engine->joinVertices(a, b);
        FAIL() << "vertices 0.6 tolerances apart were joined";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "union_junction_error");
        EXPECT_STREQ(failure.what(), "Coincident vertices exceed their positional budget");
    }
    // Within the budget the first vertex's root survives.
    const VertexId c = vertexAt(*engine, 1, Point3(1, 1, 0));
    const std::size_t root = engine->joinVertices(c, c);
    EXPECT_EQ(engine->junctions[root].vertex, c);
}

TEST(FreeformMeasures, EdgeParametersAndDistances) {
    const CylinderFixture cylinder = makeClosedCylinder(64, 2.0, 3.0);
    auto engine = preparedWithContacts({freeformOperand(cylinder.brep, cylinder.body, 1)});
    const EdgeId secondHalf = edgeBetween(*engine, Point3(-2, 0, 0), Point3(2, 0, 0), Point3(0, -2, 0));
    // A point at angle -0.1 lies on the half over [pi, 2 pi] at 2 pi - 0.1.
    const auto onCircle = engine->edgeParameterAt(secondHalf, Point3(2 * std::cos(-0.1), 2 * std::sin(-0.1), 0));
    ASSERT_TRUE(onCircle);
    EXPECT_NEAR(onCircle->parameter, 2 * pi - 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(onCircle->tolerance, linearTolerance / 4 / 2);
    EXPECT_FALSE(engine->edgeParameterAt(secondHalf, Point3(2 * std::cos(0.1), 2 * std::sin(0.1), 0)));
    EXPECT_FALSE(engine->edgeParameterAt(secondHalf, Point3(0, -2.001, 0)));

    // Distances: zero at the start, and refined between the 97 samples.
    const Edge& edge = *engine->brep->findEdge(secondHalf);
    const geometry::AnalyticCurve& curve = *engine->brep->findCurve(edge.curve);
    EXPECT_EQ(engine->edgeDistance(edge, curve.pointAt(pi)), 0.0);
    const double between = pi + pi / 192;
    EXPECT_NEAR(engine->edgeDistance(edge, Point3(3 * std::cos(between), 3 * std::sin(between), 0)), 1.0, 1e-12);

    const auto band = engine->faces[faceIndexOf(*engine, 1, cylinder.band)];
    const auto [low, high] = freeform_detail::trimURange(band);
    EXPECT_NEAR(low, 0.0, 1e-12);
    EXPECT_NEAR(high, 2 * pi, 1e-12);
    EXPECT_DOUBLE_EQ(freeform_detail::grevilleAbscissa(3, {0, 0, 0, 0, 1, 2, 2, 2, 2}, 2), 1.0);
}

TEST(FreeformMeasures, StraightSplinesHaveALinearForm) {
    auto spline = [](std::vector<Point3> points, std::uint32_t degree, std::vector<double> knots,
                     std::vector<std::uint32_t> multiplicities) {
        return geometry::AnalyticCurve(geometry::BSplineCurve(
            CurveId(1, 1), degree, std::move(points), std::move(knots), std::move(multiplicities), false, false));
    };
    // A clamped cubic with control points at their Greville abscissae along
    // a chord of length 3 over [1, 4]: unit speed.
    const geometry::AnalyticCurve straight =
        spline({Point3(0, 0, 0), Point3(1, 0, 0), Point3(2, 0, 0), Point3(3, 0, 0)}, 3, {1, 4}, {4, 4});
    const geometry::AnalyticCurve bent =
        spline({Point3(0, 0, 0), Point3(1, 1e-8, 0), Point3(2, 0, 0), Point3(3, 0, 0)}, 3, {1, 4}, {4, 4});
    const geometry::AnalyticCurve twoPoints = spline({Point3(1, 1, 1), Point3(1, 1, 6)}, 1, {0, 10}, {2, 2});
    {
        GeometryRevisionScope scope(24);
        const freeform_detail::LinearCurveForm form = freeform_detail::linearForm(&straight);
        ASSERT_TRUE(form.linear);
        for (double t : {1.0, 2.5, 4.0}) {
            const Point3 p = form.origin + form.direction * (form.scale * t + form.offset);
            EXPECT_NEAR((p - straight.pointAt(t)).length(), 0.0, 1e-14);
        }
        EXPECT_FALSE(freeform_detail::linearForm(&bent).linear);
        const auto pair = freeform_detail::linearForm(&twoPoints);
        ASSERT_TRUE(pair.linear);
        EXPECT_DOUBLE_EQ(pair.scale, 0.5);
    }
    GeometryRevisionScope before(17);
    EXPECT_FALSE(freeform_detail::linearForm(&straight).linear);
}

TEST(FreeformMeasures, SplineRunningAlongACircle) {
    // A quadratic spline through many points of a 0.5 radian arc of radius 2,
    // close enough to the circle and to its uniform angle to count as on it.
    const double arc = 0.5;
    const int spans = 64;
    std::vector<Point3> points;
    std::vector<double> knots{0};
    std::vector<std::uint32_t> multiplicities{3};
    const double step = arc / spans;
    points.emplace_back(2, 0, 0);
    for (int k = 0; k < spans; ++k) {
        const double mid = (k + 0.5) * step;
        const double reach = 2 / std::cos(step / 2);
        points.emplace_back(reach * std::cos(mid), reach * std::sin(mid), 0);
        if (k + 1 < spans) {
            knots.push_back(k + 1);
            multiplicities.push_back(1);
        }
    }
    points.emplace_back(2 * std::cos(arc), 2 * std::sin(arc), 0);
    knots.push_back(spans);
    multiplicities.push_back(3);
    const geometry::AnalyticCurve spline(
        geometry::BSplineCurve(CurveId(1, 2), 2, points, knots, multiplicities, false, false));
    const geometry::AnalyticCurve circle(geometry::CircularCurve(
        CurveId(1, 3),
        geometry::AxisPlacement3(Point3(0, 0, 0), geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0)), 2,
        {0, 2 * pi}));
    GeometryRevisionScope scope(24);
    const auto map = freeform_detail::splineAlongCircle(spline, circle, linearTolerance / 4);
    ASSERT_TRUE(map);
    EXPECT_NEAR(map->scale, arc / spans, 1e-4 * arc / spans);
    EXPECT_NEAR(map->offset, 0.0, 1e-6);
    EXPECT_EQ(map->radius, 2.0);
    // Off the circle by ten tolerances: not along it.
    const geometry::AnalyticCurve larger(geometry::CircularCurve(
        CurveId(1, 4),
        geometry::AxisPlacement3(Point3(0, 0, 0), geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0)),
        2 + 10 * linearTolerance, {0, 2 * pi}));
    EXPECT_FALSE(freeform_detail::splineAlongCircle(spline, larger, linearTolerance / 4));
}

}  // namespace
}  // namespace morvi::topology
