// The screw-cut engine's own steps: the admission analysis with the reasons
// it refuses, the frame functions, the piece of a B-spline curve and the
// outline of an end.

#include "topology/boolean/screw_cut/screw_cut_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "geometry/curves/bspline_curve.h"
#include "geometry/primitives/two_pi.h"
#include "tests/topology/boolean/screw_cut/thread_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::testing {
namespace {

using geometry::Point3;
using geometry::twoPi;
using screw_cut_detail::Engine;
using screw_cut_detail::Refused;

constexpr auto analysedCut = SolidBooleanOperation::subtract;
constexpr auto analysedJoin = SolidBooleanOperation::unite;
constexpr double analysisTolerance = 1e-5;

const Face& analysedCylinderFace(const Brep& brep) {
    for (const Face& face : brep.storage.faces)
        if (brep.findSurface(face.surface)->kind() == geometry::SurfaceKind::cylindrical) return face;
    throw std::logic_error("no cylinder");
}

// The analysis of the shaft's cylinder face: the refusal's reason, or empty
// when admitted (then `inspect` sees the engine).
std::string analysisOf(SolidBooleanOperation operation, const PlanarSolid& shaft, const PlanarSolid& tool,
                       const std::function<void(const Engine&)>& inspect = {}, bool throughBands = false) {
    const SolidUnionOperand cylinder = operandOf(shaft, 1);
    const SolidUnionOperand toolOperand = operandOf(tool, 2);
    Engine engine(operation, cylinder, toolOperand, 9, {}, {});
    try {
        engine.analyse(analysedCylinderFace(*shaft.brep));
        if (throughBands) {
            engine.buildEndArcs();
            engine.buildMeetingEdges();
            engine.buildFormEnds();
            engine.buildCylinderBands();
        }
    } catch (const Refused& refusal) {
        return refusal.what();
    }
    if (inspect) inspect(engine);
    return {};
}

std::string analysisOf(const ThreadCase& c, const std::function<void(const Engine&)>& inspect = {},
                       bool throughBands = false) {
    return analysisOf(c.operation, makeShaft(41, c.shaft), makeThreadTool(42, c.tool), inspect, throughBands);
}

ThreadCase withThreadForm(ThreadCase c, std::vector<RZ> form) {
    c.tool.form = std::move(form);
    return c;
}

// A copy of the solid whose tables `edit` changed, published unvalidated.
PlanarSolid editedSolid(const PlanarSolid& solid, const std::function<void(BrepStorage&)>& edit) {
    BrepStorage storage = solid.brep->storage;
    edit(storage);
    return {makeBrep(std::move(storage)), solid.body};
}

// The reason a step refuses with, or empty.
std::string refusalOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const Refused& refused) {
        return refused.what();
    }
    return {};
}

// A case's shaft and tool with an engine on them, not yet analysed.
struct ThreadEngine {
    explicit ThreadEngine(const ThreadCase& c)
        : shaft(makeShaft(41, c.shaft)),
          tool(makeThreadTool(42, c.tool)),
          cylinder(operandOf(shaft, 1)),
          toolOperand(operandOf(tool, 2)),
          engine(c.operation, cylinder, toolOperand, 9, {}, {}) {}

    void analyse() { engine.analyse(analysedCylinderFace(*shaft.brep)); }

    PlanarSolid shaft;
    PlanarSolid tool;
    SolidUnionOperand cylinder;
    SolidUnionOperand toolOperand;
    Engine engine;
};

TEST(ScrewCutAnalysis, RefusesWithItsReasons) {
    const ThreadCase plain = threadCase(analysedCut, 1.0, 1, ThreadEnds::inside);
    const double r = plain.shaft.radius;
    // A crest line that lies `gap` outside the cylinder.
    auto crestAt = [&](double gap) {
        return withThreadForm(plain, {{r + gap, 1.7}, {r - 0.4, 1.925}, {r - 0.4, 2.075}, {r + gap, 2.3}});
    };
    ThreadCase outside = plain;
    for (RZ& p : outside.tool.form) p.r += 1.0;
    ThreadCase thirds = threadCase(analysedCut, 1.0, 1, ThreadEnds::inside);
    thirds.tool.facesPerTurn = 3;
    ThreadCase halves = plain;
    halves.tool.facesPerTurn = 2;
    ThreadCase beyond = plain;
    for (RZ& p : beyond.tool.form) p.z += 20.0;
    // A mouth 5e-4 narrower than the pitch (less than a turn, so that the
    // tool does not overlap itself).
    ThreadCase wideMouth = withThreadForm(threadCase(analysedCut, 0.75, 1, ThreadEnds::inside),
                                          {{r + 0.3, 1.5}, {r - 0.4, 1.9}, {r - 0.4, 2.1}, {r + 0.3, 2.5}});
    wideMouth.tool.pitch = 1.0 - 2 * (0.3 / 0.7 * 0.4) + 5e-4;

    struct Row {
        const char* name;
        ThreadCase c;
        std::string reason;
    };
    const std::vector<Row> rows{
        {"a tool wholly outside", outside, "the tool does not cross the cylinder"},
        {"a crest 50 tol outside", crestAt(50 * analysisTolerance), "an edge of the tool lies on the cylinder"},
        {"a crest 150 tol outside", crestAt(150 * analysisTolerance), ""},
        {"faces of half a turn", halves, "the swept faces do not advance along the cylinder"},
        {"a tool above the shaft", beyond, "the thread lies beyond the end of the cylinder"},
        {"a mouth as wide as the pitch", wideMouth, "the form's mouth on the cylinder is not narrower than the pitch"},
        {"a ridge run to a chamfer", threadCase(analysedJoin, 1.0, 1, ThreadEnds::runsOutAtTop, 0.5),
         "a ridge runs to a chamfered end of the cylinder"},
        {"a groove run to a chamfer", threadCase(analysedCut, 1.0, 1, ThreadEnds::runsOutAtTop, 0.5), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(analysisOf(row.c), row.reason);
    }
    // Whole turns have sections, but the bands also need the half turn.
    EXPECT_EQ(analysisOf(thirds, {}, true), "the helix has no section at a whole or half turn");
    EXPECT_EQ(analysisOf(plain, {}, true), "");
}

TEST(ScrewCutAnalysis, RefusesBodiesAndToolsOfOtherShapes) {
    const ThreadCase c = threadCase(analysedCut, 1.0, 1, ThreadEnds::inside);
    const PlanarSolid shaft = makeShaft(41, c.shaft);
    const PlanarSolid tool = makeThreadTool(42, c.tool);
    const PlanarSolid holed = editedSolid(shaft, [&](BrepStorage& s) {
        for (Face& face : s.faces)
            if (face.id == analysedCylinderFace(*shaft.brep).id) face.bounds.push_back(face.bounds.front());
    });
    const PlanarSolid voided = editedSolid(shaft, [](BrepStorage& s) {
        Shell inner = s.shells.front();
        inner.id = ShellId(41, 9999);
        inner.role = ShellRole::inner;
        s.shells.push_back(inner);
        s.bodies.front().shells.push_back(inner.id);
    });
    // The first flank's plane across the form doubled into a degree-2 net.
    const PlanarSolid bent = editedSolid(tool, [](BrepStorage& s) {
        for (geometry::AnalyticSurface& surface : s.surfaces) {
            const auto* spline = std::get_if<geometry::BSplineSurface>(&surface.value());
            if (spline == nullptr) continue;
            std::vector<std::vector<Point3>> net = spline->controlNet();
            std::vector<Point3> middle;
            for (std::size_t j = 0; j < net[0].size(); ++j) middle.push_back(net[0][j] + (net[1][j] - net[0][j]) * 0.5);
            net.insert(net.begin() + 1, middle);
            surface =
                geometry::BSplineSurface(spline->id(), 2, spline->degreeV(), std::move(net), {0.0, 1.0}, {3, 3},
                                         spline->knotValuesV(), spline->multiplicitiesV(), false, false, false, false);
            break;
        }
    });
    // A flat beside the cylinder along its seam, like a keyway's wall, at
    // `distance` from the axis.
    auto keyway = [&](double distance) {
        return editedSolid(shaft, [&](BrepStorage& s) {
            const auto seam = std::find_if(s.edges.begin(), s.edges.end(), [&](const Edge& edge) {
                return shaft.brep->findCurve(edge.curve)->kind() == geometry::CurveKind::straightLine;
            });
            const SurfaceId plane(41, 9001);
            s.surfaces.push_back(geometry::PlanarSurface(plane, Point3(distance, 0, 0), geometry::Direction3(1, 0, 0),
                                                         geometry::Direction3(0, 1, 0)));
            s.edgeUses.push_back({EdgeUseId(41, 9002), seam->id, true, std::nullopt});
            s.loops.push_back({LoopId(41, 9003), {EdgeUseId(41, 9002)}, std::nullopt});
            s.faceBounds.push_back({FaceBoundId(41, 9004), LoopId(41, 9003), FaceBoundRole::outer, true, std::nullopt});
            s.faces.push_back({FaceId(41, 9005), plane, {FaceBoundId(41, 9004)}, true, std::nullopt});
            s.shells.front().faces.push_back(FaceId(41, 9005));
        });
    };
    EXPECT_EQ(analysisOf(analysedCut, keyway(4.8), tool), "another face of the body is within the thread's reach");
    EXPECT_EQ(analysisOf(analysedCut, keyway(5.5), tool), "");
    EXPECT_EQ(analysisOf(analysedCut, holed, tool), "the cylinder has a hole in it");
    EXPECT_EQ(analysisOf(analysedCut, voided, tool), "the body has a void");
    EXPECT_EQ(analysisOf(analysedCut, shaft, bent),
              "a face of the tool is not a straight segment carried along the helix");
    EXPECT_EQ(analysisOf(analysedCut, shaft, tool), "");
}

TEST(ScrewCutAnalysis, DerivesTheHelixAndTheEndsItReaches) {
    struct Row {
        double turns;
        int hand;
        std::uint64_t wholeTurns;
        double remainder;
    };
    for (const Row& row :
         {Row{3.0, 1, 3, 0.0}, Row{2.5, -1, 2, std::numbers::pi}, Row{0.75, 1, 0, 1.5 * std::numbers::pi}}) {
        SCOPED_TRACE(row.turns);
        const ThreadCase c = threadCase(analysedCut, row.turns, row.hand, ThreadEnds::inside);
        EXPECT_EQ(analysisOf(c,
                             [&](const Engine& engine) {
                                 EXPECT_EQ(engine.hand, row.hand);
                                 EXPECT_NEAR(engine.pitch, 1.0, 1e-12);
                                 EXPECT_EQ(engine.wholeTurns, row.wholeTurns);
                                 EXPECT_NEAR(engine.remainderAngle, row.remainder, 1e-9);
                                 ASSERT_EQ(engine.turnSections.size(), row.wholeTurns + 1);
                                 for (std::size_t k = 0; k < engine.turnSections.size(); ++k)
                                     EXPECT_NEAR(engine.sectionAngles[engine.turnSections[k]],
                                                 twoPi * static_cast<double>(k), 1e-7);
                                 EXPECT_EQ(engine.facesPerFlank, static_cast<std::uint64_t>(4 * row.turns));
                                 // The groove's mouth on the cylinder, from the form.
                                 EXPECT_NEAR(engine.mouthWidth, 0.15 + 2 * 0.4 / 0.7 * (0.46875 - 0.075), 1e-9);
                             }),
                  "");
    }
    // A tool that stops 1 mm short of the upper end leaves it; one that
    // passes beyond reaches it.
    ThreadCase shortOf = threadCase(analysedCut, 1.0, 1, ThreadEnds::inside);
    shortOf.shaft.z1 = shortOf.tool.form[3].z + 1.0 + 1.0;
    ThreadCase past = shortOf;
    past.shaft.z1 = shortOf.tool.form[3].z + 0.5;
    EXPECT_EQ(analysisOf(shortOf, [](const Engine& engine) { EXPECT_FALSE(engine.ends[1].reached); }), "");
    EXPECT_EQ(analysisOf(past, [](const Engine& engine) { EXPECT_TRUE(engine.ends[1].reached); }), "");
}

TEST(ScrewCutEngine, FrameFunctionsAndSections) {
    const ThreadCase c = threadCase(analysedCut, 1.0, 1, ThreadEnds::inside);
    ThreadEngine thread(c);
    Engine& engine = thread.engine;
    EXPECT_EQ(engine.radiusOf(Point3(0, 0, 3)), 0.0);
    const Point3 p(std::cos(-0.1), std::sin(-0.1), 2);
    EXPECT_NEAR(engine.helixAngleOf(p), twoPi - 0.1, 1e-12);
    engine.hand = -1;
    EXPECT_NEAR(engine.helixAngleOf(p), 0.1, 1e-12);

    engine.sectionAngles = {0.0, std::numbers::pi / 2, std::numbers::pi};
    EXPECT_EQ(engine.sectionIndexAt(std::numbers::pi / 2 + 5e-8), 1u);
    try {
        (void)engine.sectionIndexAt(std::numbers::pi / 2 + 2e-7);
        ADD_FAILURE() << "no section within 1e-7";
    } catch (const Refused& refusal) {
        EXPECT_STREQ(refusal.what(), "the helix has no section at a whole or half turn");
    }
}

TEST(ScrewCutEngine, APieceOfABSplineFollowsTheCurve) {
    const std::vector<Point3> controls{Point3(0, 0, 0), Point3(1, 2, 0), Point3(2, -1, 1), Point3(3, 1, 2),
                                       Point3(4, 0, 1), Point3(5, 2, 0), Point3(6, 0, 3)};
    const std::vector<double> knots{0.0, 1.0, 2.5, 4.0};
    const std::vector<std::uint32_t> multiplicities{4, 2, 1, 4};
    const geometry::BSplineCurve curve(geometry::CurveId(1, 1), 3, controls, knots, multiplicities, false, false);
    struct Range {
        double from;
        double to;
    };
    // Ranges inside a span, across knots, on knots and a hair off one.
    for (const Range range :
         {Range{0.2, 0.7}, Range{0.5, 3.2}, Range{1.0, 2.5}, Range{0.0, 4.0}, Range{1.0 + 1e-13, 4.0}}) {
        SCOPED_TRACE(std::to_string(range.from) + " .. " + std::to_string(range.to));
        const screw_cut_detail::BSplinePiece piece =
            screw_cut_detail::bsplineSubCurve(3, controls, knots, multiplicities, range.from, range.to);
        EXPECT_EQ(piece.multiplicities.front(), 4u);
        EXPECT_EQ(piece.multiplicities.back(), 4u);
        const geometry::BSplineCurve sub(geometry::CurveId(1, 2), 3, piece.controlPoints, piece.knotValues,
                                         piece.multiplicities, false, false);
        EXPECT_NEAR(sub.domain().lower, range.from, 1e-12);
        EXPECT_NEAR(sub.domain().upper, range.to, 1e-12);
        for (int k = 0; k <= 20; ++k) {
            const double t = sub.domain().lower + (sub.domain().upper - sub.domain().lower) * k / 20.0;
            EXPECT_LT((sub.evaluate(t).point - curve.evaluate(t).point).length(), 1e-12);
        }
    }
}

// At a chamfered end the end's surface bends where the cone meets the flat
// face, so a straight edge shallower than the cone can lie beyond the end at
// both its ends and within the span in its middle. The run-out cuts it twice
// and keeps only the middle. The plan's vertex table is full when the cut
// begins, so the first new vertex moves it: the second crossing must still
// be placed on the edge as it was.
TEST(ScrewCutRunOut, AStraightEdgeThatDipsWithinInItsMiddleKeepsOnlyTheMiddle) {
    const ThreadCase c = threadCase(analysedCut, 1.0, 1, ThreadEnds::runsOutAtTop, 0.3);
    ThreadEngine thread(c);
    Engine& engine = thread.engine;
    thread.analyse();
    const screw_cut_detail::EndCircle& top = engine.ends[1];
    ASSERT_TRUE(top.reached);
    ASSERT_NEAR(top.chamferDepth, 0.3, 1e-12);
    ASSERT_NEAR(top.chamferLength, 0.6, 1e-12);

    // From depth 0.1 (0.1 beyond the cone) to depth 0.5 (0.1 beyond the flat
    // face), rising 1 per unit of depth against the cone's 2: 0.1 within at
    // the far circle's depth. It crosses the cone at depth 0.2 and the flat
    // face at depth 0.4, a quarter of the way from either end.
    const geometry::Vector3 outward = engine.xDirection;
    auto inPlane = [&](double depth, double above) {
        return engine.axisOrigin + engine.axis * (top.axialPosition + above) + outward * (engine.radius - depth);
    };
    engine.vertices.clear();
    engine.edges.clear();
    engine.faces.clear();
    engine.vertexPairs.clear();
    const Point3 from = inPlane(0.1, 0.3);
    const Point3 to = inPlane(0.5, 0.7);
    const screw_cut_detail::Sources toolFace{{thread.toolOperand.identity, FaceId(42, 1)}};
    const int start = engine.addVertex(from, toolFace, false);
    const int end = engine.addVertex(to, toolFace, false);
    engine.vertices.shrink_to_fit();
    const int straight = engine.edgeBetween(start, end, toolFace, false);
    ASSERT_EQ(engine.sideOfEnd(1, from), 1);
    ASSERT_EQ(engine.sideOfEnd(1, to), 1);

    try {
        engine.runOut(1);
        ADD_FAILURE() << "a plan without swept faces leaves nothing of the thread";
    } catch (const Refused& refusal) {
        EXPECT_STREQ(refusal.what(), "the thread lies beyond the end of the cylinder");
    }
    EXPECT_TRUE(engine.edges[static_cast<std::size_t>(straight)].dropped);
    ASSERT_EQ(engine.vertices.size(), 4u);
    ASSERT_EQ(engine.edges.size(), 2u) << "the middle piece and nothing beyond";
    const screw_cut_detail::PlanEdge& middle = engine.edges[1];
    EXPECT_EQ(middle.startVertex, 2);
    EXPECT_EQ(middle.endVertex, 3);
    EXPECT_EQ(middle.sources, toolFace);
    struct Crossing {
        double depth;
        double above;
        FaceId endFace;
    };
    const std::array<Crossing, 2> crossings{Crossing{0.2, 0.4, top.chamferFace}, Crossing{0.4, 0.6, top.facePast}};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE("crossing at depth " + std::to_string(crossings[k].depth));
        const screw_cut_detail::PlanVertex& crossing = engine.vertices[2 + k];
        EXPECT_LT((crossing.point - inPlane(crossings[k].depth, crossings[k].above)).length(), 1e-12);
        EXPECT_EQ(engine.sideOfEnd(1, crossing.point), 0);
        const screw_cut_detail::Sources expected{toolFace.front(), {thread.cylinder.identity, crossings[k].endFace}};
        EXPECT_EQ(crossing.sources, expected);
    }
}

// Plan points closer than 1e-7 are one vertex, and the construction never
// asks for an edge from a vertex to itself; a form end takes the edges at
// its section as one chain from flank B's vertex back to flank A's.
TEST(ScrewCutPlan, VerticesMergeAndFormEndsCloseOnTheCylinder) {
    const ThreadCase c = threadCase(analysedCut, 1.0, 1, ThreadEnds::inside);
    ThreadEngine thread(c);
    Engine& engine = thread.engine;
    thread.analyse();
    engine.buildEndArcs();
    engine.buildMeetingEdges();

    const std::size_t before = engine.vertices.size();
    const int p = engine.addVertex(Point3(20, 0, 0), {}, false);
    EXPECT_EQ(engine.addVertex(Point3(20, 0, 9e-8), {}, false), p);
    const int q = engine.addVertex(Point3(20, 0, 1.1e-7), {}, false);
    EXPECT_NE(q, p);
    EXPECT_EQ(engine.vertices.size(), before + 2);
    EXPECT_EQ(refusalOf([&] { (void)engine.edgeBetween(p, p, {}, false); }), "an edge of the thread has no length");
    const int pq = engine.edgeBetween(p, q, {}, false);
    EXPECT_EQ(engine.edgeBetween(q, p, {}, false), pq) << "one edge per pair of vertices, either way";

    // The first section's segments with a stray one, and with none.
    const std::vector<int> atFirst = engine.sectionEdges.at(0);
    std::vector<int> withStray = atFirst;
    withStray.push_back(pq);
    EXPECT_EQ(refusalOf([&] { engine.addFormEndFace(0, withStray, -1); }),
              "the form's end has more than one piece on one side of the cylinder");
    EXPECT_EQ(refusalOf([&] { engine.addFormEndFace(0, {}, -1); }), "the form's end does not close on the cylinder");
    const std::size_t faces = engine.faces.size();
    EXPECT_EQ(refusalOf([&] { engine.addFormEndFace(0, atFirst, -1); }), "");
    ASSERT_EQ(engine.faces.size(), faces + 1);
    const screw_cut_detail::PlanFace& end = engine.faces.back();
    EXPECT_EQ(end.kind, screw_cut_detail::formEnd);
    ASSERT_EQ(end.loop.size(), atFirst.size() + 1);
    EXPECT_EQ(engine.refStartVertex(end.loop.front()), engine.flankASectionVertices[0]);
    EXPECT_EQ(engine.refEndVertex(end.loop.front()), engine.flankBSectionVertices[0]);
    for (std::size_t k = 0; k < end.loop.size(); ++k)
        EXPECT_EQ(engine.refEndVertex(end.loop[k]), engine.refStartVertex(end.loop[(k + 1) % end.loop.size()]));
}

// The plan of a case through the run-outs at the ends it reaches, before
// it is built.
void planThroughRunOuts(ThreadEngine& thread) {
    thread.analyse();
    Engine& engine = thread.engine;
    engine.buildEndArcs();
    engine.buildMeetingEdges();
    engine.buildFormEnds();
    engine.buildCylinderBands();
    for (int end = 0; end < 2; ++end)
        if (engine.ends[static_cast<std::size_t>(end)].reached) engine.runOut(end);
}

// Where the thread runs out, each swept face is crossed along the end's
// surface: once at a plain end; at a chamfer shallower than the thread in
// pieces on the cone and on the flat face, joined on the far circle. The
// far circle is divided where the thread crosses it, at the two split
// angles and at its own vertex; the cone's faces are closed loops of less
// than half a turn each.
TEST(ScrewCutRunOut, EndsAreCrossedAlongTheirSurfaces) {
    struct Row {
        const char* name;
        double chamferDepth;
        // Axial length of both chamfers (0: the case's 0.4 below and 0.6
        // above); the thread's middle runs 0.2 below the lower end and 0.3
        // above the upper one.
        double chamferLength;
        bool farCircleCrossed;
    };
    for (const Row& row : {Row{"plain", 0.0, 0.0, false}, Row{"chamfer below the thread", 0.5, 0.0, false},
                           Row{"chamfer within the thread, the thread short of its flat", 0.3, 0.0, false},
                           Row{"chamfer within the thread, the thread past its flat", 0.2, 0.1, true}}) {
        SCOPED_TRACE(row.name);
        ThreadCase c = threadCase(analysedCut, 1.0, 1, ThreadEnds::runsOutAtBoth, row.chamferDepth);
        if (row.chamferLength > 0.0) c.shaft.lowChamferLength = c.shaft.highChamferLength = row.chamferLength;
        ThreadEngine thread(c);
        Engine& engine = thread.engine;
        planThroughRunOuts(thread);

        std::size_t onCone = 0;
        std::size_t onFlat = 0;
        for (const screw_cut_detail::PlanEdge& edge : engine.edges) {
            if (edge.kind != screw_cut_detail::meetingEdge) continue;
            (edge.endSurface == 0 ? onCone : onFlat) += 1;
            // Its ends are exactly its vertices, and both lie on the end's surface.
            EXPECT_EQ(edge.controlPoints.front(), engine.vertexPoint(edge.startVertex));
            EXPECT_EQ(edge.controlPoints.back(), engine.vertexPoint(edge.endVertex));
            auto onEnd = [&](int end) {
                return engine.sideOfEnd(end, edge.controlPoints.front()) == 0 &&
                       engine.sideOfEnd(end, edge.controlPoints.back()) == 0;
            };
            EXPECT_TRUE(onEnd(0) || onEnd(1));
        }
        EXPECT_EQ(onFlat > 0, row.chamferDepth == 0.0 || row.farCircleCrossed);
        EXPECT_EQ(onCone > 0, row.chamferDepth > 0.0);

        for (const screw_cut_detail::EndCircle& end : engine.ends) {
            ASSERT_TRUE(end.reached);
            if (row.chamferDepth == 0.0) {
                EXPECT_FALSE(end.keptArcs.empty());
                continue;
            }
            std::size_t farArcs = 0;
            std::size_t thread = 0;
            for (const auto& [edge, forward] : end.keptFarArcs)
                (engine.edges[static_cast<std::size_t>(edge)].kind == screw_cut_detail::arcEdge ? farArcs : thread) +=
                    1;
            if (row.farCircleCrossed) {
                EXPECT_GT(thread, 0u) << "the flat face follows the thread's mouth";
            } else {
                EXPECT_EQ(farArcs, 3u);
                EXPECT_EQ(thread, 0u);
            }
        }
        std::size_t chamferFaces = 0;
        for (const screw_cut_detail::PlanFace& face : engine.faces) {
            if (face.dropped || face.kind != screw_cut_detail::chamferPart) continue;
            ++chamferFaces;
            const double split = face.referenceAngle - 1.5 * std::numbers::pi;
            for (std::size_t k = 0; k < face.loop.size(); ++k) {
                const screw_cut_detail::EdgeRef& here = face.loop[k];
                EXPECT_EQ(engine.refEndVertex(here), engine.refStartVertex(face.loop[(k + 1) % face.loop.size()]));
                const double offset = screw_cut_detail::reducedAngle(
                    engine.helixAngleOf(engine.pointOnEdge(engine.edges[static_cast<std::size_t>(here.edge)], 0.5)) -
                    split);
                EXPECT_LE(offset, std::numbers::pi + 1e-9);
            }
        }
        EXPECT_EQ(chamferFaces >= 4, row.chamferDepth > 0.0) << "two halves at each of two ends";
    }
}

TEST(ScrewCutEngine, TheOutlineOfAnEndIsOneLoop) {
    const ThreadCase c = threadCase(analysedCut, 1.0, 1, ThreadEnds::inside);
    ThreadEngine thread(c);
    Engine& engine = thread.engine;
    thread.analyse();
    const screw_cut_detail::EndCircle& end = engine.ends[1];
    const geometry::CircularCurve& circle = *end.circle;
    auto at = [&](double angle) {
        return engine.addVertex(
            engine.axisOrigin + engine.axis * end.axialPosition + engine.radialDirection(angle) * circle.radius(), {},
            false);
    };
    const int v0 = at(0.5);
    const int v1 = at(1.5);
    const int v2 = at(3.0);
    const int v3 = at(4.0);
    const int arc1 = engine.addEndArc(circle, end.sense, end.edge, 0.5, 1.5, v0, v1, 1, 1);
    const int arc2 = engine.addEndArc(circle, end.sense, end.edge, 3.0, 4.0, v2, v3, 1, 1);
    const int across1 = engine.edgeBetween(v1, v2, {}, false);
    const int across2 = engine.edgeBetween(v0, v3, {}, false);
    const std::vector<screw_cut_detail::KeptEdge> outline = engine.chainOutline({across1, arc1, arc2, across2});
    ASSERT_EQ(outline.size(), 4u);
    EXPECT_EQ(outline.front().first, arc1);
    for (std::size_t k = 0; k < outline.size(); ++k) {
        const screw_cut_detail::EdgeRef here{outline[k].first, outline[k].second, 0.0};
        const screw_cut_detail::EdgeRef next{outline[(k + 1) % 4].first, outline[(k + 1) % 4].second, 0.0};
        EXPECT_EQ(engine.refEndVertex(here), engine.refStartVertex(next));
    }

    const int stray = engine.edgeBetween(at(5.0), at(5.5), {}, false);
    EXPECT_EQ(refusalOf([&] {
                  (void)engine.chainOutline({arc1, across1, arc2, across2, stray});
              }),
              "the cylinder's end has more than one outline where the thread runs out");
    EXPECT_EQ(refusalOf([&] {
                  (void)engine.chainOutline({across1, across2});
              }),
              "the thread leaves nothing of an end's circle");
    EXPECT_EQ(refusalOf([&] {
                  (void)engine.chainOutline({arc1, across1, arc2});
              }),
              "the cylinder's end is not closed where the thread runs out");
    EXPECT_EQ(refusalOf([&] { (void)engine.addEndArc(circle, end.sense, end.edge, 0.5, 0.5 + 1e-9, v0, v0, 1, 1); }),
              "an arc of an end's circle has no length");
}

}  // namespace
}  // namespace morvi::topology::testing
