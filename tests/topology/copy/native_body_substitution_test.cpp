#include "topology/copy/native_body_substitution.h"

#include <gtest/gtest.h>

#include <map>
#include <numbers>
#include <stdexcept>
#include <string>

#include "geometry/primitives/two_pi.h"
#include "tests/topology/copy/copy_test_support.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep_entities.h"
#include "topology/copy/native_body_copy.h"

namespace morvi::topology {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using testing::buildCopy;
using testing::operandOf;

using geometry::twoPi;
using testing::plentyOfBudget;

NativeBodyCopy substituted(BrepBuilder& builder, const testing::BoxFixture& box, const NativeBodySubstitution& s) {
    return appendSubstitutedNativeBody(builder, operandOf(box.brep, box.body), s, plentyOfBudget, {});
}

// The box's vertex at corner bits (x, y, z) and the edge between two corners.
VertexId corner(const Brep& brep, int bits) {
    for (const Vertex& v : brep.storage.vertices) {
        const int b = (v.position.x() > 0 ? 1 : 0) | (v.position.y() > 0 ? 2 : 0) | (v.position.z() > 0 ? 4 : 0);
        if (b == bits) return v.id;
    }
    return {};
}

EdgeId edgeBetween(const Brep& brep, int a, int b) {
    const VertexId va = corner(brep, a);
    const VertexId vb = corner(brep, b);
    for (const Edge& e : brep.storage.edges) {
        if ((e.start == va && e.end == vb) || (e.start == vb && e.end == va)) return e.id;
    }
    return {};
}

TEST(NativeBodySubstitutionTest, EmptySubstitutionIsAPlainCopy) {
    const auto box = testing::makeBox(7, 2, 3, 4, true);
    const auto plain = buildCopy(
        [&](BrepBuilder& b) { return appendNativeBody(b, operandOf(box.brep, box.body), false, plentyOfBudget, {}); });
    const auto empty = buildCopy([&](BrepBuilder& b) { return substituted(b, box, {}); });
    EXPECT_EQ(plain.copy.workUnits, empty.copy.workUnits);
    EXPECT_EQ(plain.copy.shells, empty.copy.shells);
    EXPECT_EQ(plain.copy.faces, empty.copy.faces);
    EXPECT_EQ(plain.copy.entities, empty.copy.entities);
    ASSERT_EQ(plain.brep->storage.loops.size(), empty.brep->storage.loops.size());
    for (std::size_t i = 0; i < plain.brep->storage.loops.size(); ++i)
        EXPECT_EQ(plain.brep->storage.loops[i].edgeUses, empty.brep->storage.loops[i].edgeUses);
}

TEST(NativeBodySubstitutionTest, OmittedFacesAndEdgesLeaveTheirEntitiesOut) {
    const auto sphere = testing::makeSphere();
    NativeBodySubstitution omitAll;
    omitAll.omittedFaces.insert(sphere->storage.faces[0].id);
    BrepBuilder builder(3, {}, standardBrepLimits());
    const NativeBodyCopy none = appendSubstitutedNativeBody(builder, operandOf(sphere, sphere->storage.bodies[0].id),
                                                            omitAll, plentyOfBudget, {});
    EXPECT_TRUE(none.shells.empty()) << "a shell whose only face is omitted disappears";
    EXPECT_TRUE(none.faces.empty());

    const auto box = testing::makeBox();
    NativeBodySubstitution omitEdge;
    omitEdge.omittedEdges.insert(edgeBetween(*box.brep, 0, 1));
    BrepBuilder edgeBuilder(3, {}, standardBrepLimits());
    (void)substituted(edgeBuilder, box, omitEdge);
    EXPECT_EQ(edgeBuilder.brep().storage.edges.size(), 11u);
    EXPECT_EQ(edgeBuilder.brep().storage.edgeUses.size(), 22u);
}

// Merged vertices are followed to the end of their chain; a cycle would
// follow them for ever and is refused.
TEST(NativeBodySubstitutionTest, MergedVertexChainsAreFollowedAndCyclesRefused) {
    const auto box = testing::makeBox();
    const VertexId v6 = corner(*box.brep, 6), v7 = corner(*box.brep, 7), v5 = corner(*box.brep, 5);
    NativeBodySubstitution chain;
    chain.mergedVertices = {{v7, v6}, {v6, v5}};
    BrepBuilder builder(3, {}, standardBrepLimits());
    const NativeBodyCopy copy = substituted(builder, box, chain);
    EXPECT_EQ(builder.brep().storage.vertices.size(), 6u);
    const VertexId newV5 = [&] {
        for (const NativeEntityCopy& e : copy.entities) {
            if (e.kind == OperandEntityKind::vertex && e.sources[0].entity == IdentityWords::of(v5))
                return VertexId(e.id.namespaceWord, e.id.value);
        }
        return VertexId();
    }();
    ASSERT_TRUE(newV5.isValid());
    int atV5 = 0;
    for (const Edge& e : builder.brep().storage.edges) atV5 += (e.start == newV5) + (e.end == newV5);
    EXPECT_EQ(atV5, 9) << "the three edges of each merged corner now meet at the chain's end";

    const std::map<VertexId, VertexId> cycles[] = {{{v7, v6}, {v6, v7}}, {{v7, v7}}, {{v7, v6}, {v6, v5}, {v5, v7}}};
    for (const auto& merged : cycles) {
        NativeBodySubstitution cyclic;
        cyclic.mergedVertices = merged;
        BrepBuilder b(3, {}, standardBrepLimits());
        try {
            (void)substituted(b, box, cyclic);
            ADD_FAILURE() << "a merge cycle was followed";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Merged vertices of a substitution form a cycle");
        }
    }
}

// Splitting corner 0 and moving the edge to corner 2 away from it: the
// loops that use that edge next to an unmoved one get exactly one bridging
// use, oriented from the split's `from` to its `to` when the moved edge
// comes second.
TEST(NativeBodySubstitutionTest, VertexSplitsBridgeConsecutiveUses) {
    const auto box = testing::makeBox(7, 2, 3, 4, true);
    const VertexId v0 = corner(*box.brep, 0);
    const EdgeId moved = edgeBetween(*box.brep, 0, 2);
    const VertexId to(7, 5000);
    NativeBodySubstitution split;
    split.vertexSplits.push_back({v0, to, Point3(0, 0.5, 0), {moved}});
    const auto built = buildCopy([&](BrepBuilder& b) { return substituted(b, box, split); }, true,
                                 testing::CopyPublication::unchecked);
    const Brep& copy = *built.brep;
    testing::expectLoopsJoin(copy);
    EXPECT_EQ(copy.storage.vertices.size(), 9u);
    EXPECT_EQ(copy.storage.edges.size(), 13u);

    const Edge& bridge = copy.storage.edges.back();
    const Vertex* bridgeStart = copy.findVertex(bridge.start);
    const Vertex* bridgeEnd = copy.findVertex(bridge.end);
    EXPECT_EQ(bridgeStart->position, Point3(0, 0, 0));
    EXPECT_EQ(bridgeEnd->position, Point3(0, 0.5, 0));
    EXPECT_EQ(bridgeEnd->stepInstance, box.brep->findVertex(v0)->stepInstance) << "the new vertex carries from's";
    EXPECT_FALSE(bridge.stepInstance.has_value());
    const auto* line = std::get_if<geometry::StraightLineCurve>(&copy.findCurve(bridge.curve)->value());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->domain(), (geometry::ParameterDomain{0, 0.5}));

    // Bottom face (z = 0): its loop ends with the use arriving at corner 0
    // and starts with the moved edge, so the bridge closes the loop forward.
    const Face& bottom = *copy.findFace(built.copy.faces[0].face);
    const Loop& loop = *copy.findLoop(copy.findFaceBound(bottom.bounds[0])->loop);
    ASSERT_EQ(loop.edgeUses.size(), 5u);
    const EdgeUse& last = *copy.findEdgeUse(loop.edgeUses.back());
    EXPECT_EQ(last.edge, bridge.id);
    EXPECT_TRUE(last.orientation);
    int bridged = 0;
    for (const Loop& l : copy.storage.loops) {
        for (const EdgeUseId& id : l.edgeUses) bridged += copy.findEdgeUse(id)->edge == bridge.id;
    }
    EXPECT_EQ(bridged, 2) << "the two faces along the moved edge get a bridge; the third at the corner none";
}

// A seam of two pieces (A to M, M to B) on a band whose hole touches the seam
// at M: the loop crosses the seam with half of the hole on each side.
struct SeamSource {
    std::shared_ptr<const Brep> brep;
    BodyId body;
    FaceId face;
    SurfaceId surface;
    VertexId a, m, b;
    std::map<std::string, EdgeId> edges;
};

SeamSource makeSeamSource(const std::vector<std::string>& loopTokens) {
    BrepBuilder builder(15, {}, standardBrepLimits());
    const double r = 1.0, h = 4.0;
    const AxisPlacement3 axis(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    SeamSource s;
    s.a = builder.addVertex(Point3(r, 0, 0));
    s.m = builder.addVertex(Point3(r, 0, h / 2));
    s.b = builder.addVertex(Point3(r, 0, h));
    auto line = [&](double z0, double z1) {
        return builder.addLine(Point3(r, 0, z0), Direction3(0, 0, 1), {0, z1 - z0});
    };
    s.edges["P0"] = builder.addEdge(line(0, h / 2), s.a, s.m);
    s.edges["P1"] = builder.addEdge(line(h / 2, h), s.m, s.b);
    const AxisPlacement3 small(Point3(r, 0, h / 2), Direction3(1, 0, 0), Direction3(0, 0, 1));
    s.edges["Ha"] = builder.addEdge(builder.addCircle(small, 0.3, {0, twoPi}), s.m, s.m);
    s.edges["Hb"] = builder.addEdge(builder.addCircle(small, 0.3, {0, twoPi}), s.m, s.m);
    s.edges["bottom"] = builder.addEdge(builder.addCircle(axis, r, {0, twoPi}), s.a, s.a);
    const AxisPlacement3 topAxis(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0));
    s.edges["top"] = builder.addEdge(builder.addCircle(topAxis, r, {0, twoPi}), s.b, s.b);
    s.surface = builder.addCylinder(axis, r, {{0, twoPi}, {0, h}});
    std::vector<EdgeUseId> uses;
    for (const std::string& token : loopTokens) {
        const std::string name = token.substr(0, token.size() - 1);
        uses.push_back(builder.addEdgeUse(s.edges.at(name), token.back() == '+'));
    }
    const LoopId loop = builder.addLoop(std::move(uses));
    s.face = builder.addFace(s.surface, {builder.addFaceBound(loop, FaceBoundRole::outer, false)}, true);
    s.body = builder.addBody({builder.addShell({s.face}, std::nullopt, ShellRole::outer, true)}, false);
    s.brep = makeBrep(builder.brep().storage);  // sketch geometry: only its topology matters here
    return s;
}

NativeBodySubstitution rejoinOf(const SeamSource& s) {
    NativeBodySubstitution sub;
    sub.omittedEdges = {s.edges.at("P0"), s.edges.at("P1")};
    sub.seamRejoins.push_back({{s.edges.at("P0"), s.edges.at("P1")},
                               s.a,
                               s.b,
                               s.surface,
                               {ParameterLine(ParameterPoint2(twoPi, 0), {0, 1}, {0, 4}),
                                ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0, 4})}});
    return sub;
}

const std::vector<std::string> crossingLoop{"bottom+", "P0+", "Ha+", "P1+", "top-", "P1-", "Hb+", "P0-"};

TEST(NativeBodySubstitutionTest, SeamPiecesRejoinIntoOneEdgeAndTheHoleBecomesAnInnerBound) {
    const SeamSource s = makeSeamSource(crossingLoop);
    ASSERT_NE(s.brep, nullptr);
    const auto built = buildCopy(
        [&](BrepBuilder& b) {
            return appendSubstitutedNativeBody(b, operandOf(s.brep, s.body), rejoinOf(s), plentyOfBudget, {});
        },
        false, testing::CopyPublication::unchecked);
    const Brep& copy = *built.brep;
    testing::expectLoopsJoin(copy);
    ASSERT_EQ(built.copy.faces.size(), 1u);
    const Face& face = *copy.findFace(built.copy.faces[0].face);
    ASSERT_EQ(face.bounds.size(), 2u);
    const FaceBound& outer = *copy.findFaceBound(face.bounds[0]);
    const FaceBound& hole = *copy.findFaceBound(face.bounds[1]);
    EXPECT_EQ(hole.role, FaceBoundRole::inner);
    EXPECT_EQ(hole.orientation, outer.orientation);
    EXPECT_FALSE(hole.stepInstance.has_value());

    // The seam edge is the one new straight edge from A to B.
    const NativeEntityCopy& seamEntry = *std::find_if(built.copy.entities.begin(), built.copy.entities.end(),
                                                      [](const NativeEntityCopy& e) { return !e.sameOrientation; });
    EXPECT_EQ(seamEntry.kind, OperandEntityKind::edge);
    ASSERT_EQ(seamEntry.sources.size(), 2u);
    EXPECT_EQ(seamEntry.sources[0].entity, IdentityWords::of(s.edges.at("P0")));
    EXPECT_EQ(seamEntry.sources[1].entity, IdentityWords::of(s.edges.at("P1")));
    EXPECT_EQ(built.copy.entities.back().kind, OperandEntityKind::face) << "seam entries come before faces";
    const EdgeId seam(seamEntry.id.namespaceWord, seamEntry.id.value);
    EXPECT_EQ(copy.findVertex(copy.findEdge(seam)->start)->position, Point3(1, 0, 0));
    EXPECT_EQ(copy.findVertex(copy.findEdge(seam)->end)->position, Point3(1, 0, 4));

    const Loop& main = *copy.findLoop(outer.loop);
    std::vector<std::pair<EdgeId, bool>> mainUses;
    for (const EdgeUseId& id : main.edgeUses)
        mainUses.emplace_back(copy.findEdgeUse(id)->edge, copy.findEdgeUse(id)->orientation);
    ASSERT_EQ(mainUses.size(), 4u);
    EXPECT_EQ(mainUses[0], std::make_pair(seam, true));
    EXPECT_EQ(mainUses[2], std::make_pair(seam, false));
    EXPECT_EQ(copy.findLoop(hole.loop)->edgeUses.size(), 2u);

    std::vector<std::uint64_t> occurrences;
    for (const PCurve& p : copy.storage.pCurves) {
        if (p.edge == seam) occurrences.push_back(p.occurrence);
    }
    EXPECT_EQ(occurrences, (std::vector<std::uint64_t>{0, 1}));
}

TEST(NativeBodySubstitutionTest, MalformedSeamRunsAreRefusedWithTheirReason) {
    struct Case {
        std::vector<std::string> loop;
        std::function<void(NativeBodySubstitution&, const SeamSource&)> change;
        const char* message;
    };
    const auto none = [](NativeBodySubstitution&, const SeamSource&) {};
    const Case cases[] = {
        {{"bottom+", "P0+", "Ha+", "P1+", "top-", "P1-", "P0-"}, none, "A rejoined seam's hole lies on one side only"},
        {{"bottom+", "P0+", "Ha+", "P1+", "top-", "P0-"},
         none,
         "A rejoined seam's pieces are not each used twice by one loop"},
        {{"bottom+", "P0+", "Ha+", "P1+", "top-", "P1-", "Hb+", "P0+"},
         [](NativeBodySubstitution& sub, const SeamSource& s) { sub.seamRejoins[0].start = s.m; },
         "A rejoined seam's run has no start"},
        {{"bottom+", "P0+", "Ha+", "P1+", "top-", "P0-", "Hb+", "P1-"}, none, "A rejoined seam's run starts inside it"},
        {{"bottom+", "P0+", "P0-", "top-", "P1-", "P1+"}, none, "A rejoined seam's pieces are out of order"},
        {crossingLoop,
         [](NativeBodySubstitution& sub, const SeamSource& s) { sub.omittedEdges.insert(s.edges.at("Ha")); },
         "A rejoined seam's hole edge was left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const SeamSource s = makeSeamSource(c.loop);
        ASSERT_NE(s.brep, nullptr);
        NativeBodySubstitution sub = rejoinOf(s);
        c.change(sub, s);
        BrepBuilder builder(3, {}, standardBrepLimits());
        try {
            (void)appendSubstitutedNativeBody(builder, operandOf(s.brep, s.body), sub, plentyOfBudget, {});
            ADD_FAILURE() << "rejoin accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.message);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
    // A rejoin naming a surface the copy did not make fails on the identity maps.
    const SeamSource s = makeSeamSource(crossingLoop);
    NativeBodySubstitution unknown = rejoinOf(s);
    unknown.seamRejoins[0].surface = SurfaceId(15, 9999);
    BrepBuilder builder(3, {}, standardBrepLimits());
    EXPECT_THROW((void)appendSubstitutedNativeBody(builder, operandOf(s.brep, s.body), unknown, plentyOfBudget, {}),
                 std::out_of_range);
}

TEST(NativeBodySubstitutionTest, MakersReplacementsAndExtraPCurvesTakeEffect) {
    const auto cylinder = testing::makeClosedCylinder();
    const Brep& source = *cylinder.brep;
    const Edge& seam = *source.findEdge(cylinder.seam);
    std::map<std::string, int> calls;
    NativeBodySubstitution sub;
    sub.surfaces[cylinder.cylinder] = [&](BrepBuilder& b) {
        ++calls["surface"];
        return b.addCylinder(AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 3.0,
                             {{0, twoPi}, {0, 5}});
    };
    sub.reversedSurfaces.insert(cylinder.cylinder);
    sub.curves[seam.curve] = [&](BrepBuilder& b) {
        ++calls["curve"];
        return b.addLine(Point3(3, 0, 0), Direction3(0, 0, 1), {0, 5});
    };
    sub.vertexPositions.emplace(seam.start, Point3(3, 0, 0));
    sub.vertexPositions.emplace(seam.end, Point3(3, 0, 5));
    sub.addedPCurves[{cylinder.seam, cylinder.cylinder}] = {ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0, 5})};
    sub.addedPCurves[{EdgeId(9, 9999), cylinder.cylinder}] = {ParameterLine(ParameterPoint2(1, 0), {0, 1}, {0, 5})};

    const auto built = buildCopy(
        [&](BrepBuilder& b) {
            return appendSubstitutedNativeBody(b, operandOf(cylinder.brep, cylinder.body), sub, plentyOfBudget, {});
        },
        true, testing::CopyPublication::unchecked);
    EXPECT_EQ(calls["surface"], 1);
    EXPECT_EQ(calls["curve"], 1);
    const Brep& copy = *built.brep;
    for (const NativeFaceCopy& face : built.copy.faces) {
        const bool onReplaced = face.source == cylinder.band;
        EXPECT_EQ(copy.findFace(face.face)->sameSense, !onReplaced) << "a reversed replacement inverts its faces";
    }
    std::size_t seamPCurves = 0;
    const NativeEntityCopy& firstVertex = built.copy.entities[0];
    EXPECT_EQ(copy.findVertex(VertexId(firstVertex.id.namespaceWord, firstVertex.id.value))->position, Point3(3, 0, 0));
    for (const NativeEntityCopy& entry : built.copy.entities) {
        if (entry.kind != OperandEntityKind::edge || entry.sources[0].entity != IdentityWords::of(cylinder.seam))
            continue;
        for (const PCurve& p : copy.storage.pCurves)
            seamPCurves += p.edge == EdgeId(entry.id.namespaceWord, entry.id.value);
    }
    EXPECT_EQ(seamPCurves, 1u) << "the seam's own p-curves go with its replaced curve; the added one stays";
    EXPECT_EQ(copy.storage.pCurves.size(), 5u);

    NativeBodySubstitution replaced;
    replaced.replacedEdges[cylinder.seam] = {cylinder.seam, true};
    BrepBuilder builder(3, {}, standardBrepLimits());
    (void)appendSubstitutedNativeBody(builder, operandOf(cylinder.brep, cylinder.body), replaced, plentyOfBudget, {});
    std::vector<bool> seamOrientations;
    for (const EdgeUse& use : builder.brep().storage.edgeUses) {
        const Edge* edge = builder.brep().findEdge(use.edge);
        if (builder.findCurve(edge->curve)->kind() == geometry::CurveKind::straightLine)
            seamOrientations.push_back(use.orientation);
    }
    EXPECT_EQ(seamOrientations, (std::vector<bool>{false, true}));

    NativeBodySubstitution failing;
    failing.surfaces[cylinder.cylinder] = [](BrepBuilder&) -> SurfaceId { throw std::runtime_error("maker failed"); };
    BrepBuilder failingBuilder(3, {}, standardBrepLimits());
    EXPECT_THROW((void)appendSubstitutedNativeBody(failingBuilder, operandOf(cylinder.brep, cylinder.body), failing,
                                                   plentyOfBudget, {}),
                 std::runtime_error);
}

}  // namespace
}  // namespace morvi::topology
