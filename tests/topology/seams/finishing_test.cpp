#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/pcurves/parameter_circle.h"
#include "geometry/pcurves/parameter_line.h"
#include "tests/topology/seams/seams_fixtures.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/boolean/boolean_provenance.h"
#include "topology/boolean/finishing/collinear_edge_consolidation.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep.h"
#include "topology/seams/boolean_seam_finishing.h"
#include "topology/seams/seam_analysis.h"
#include "topology/seams/seam_placement.h"
#include "topology/seams/split_face_merge.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

namespace st = seams_testing;

const BrepValidationPolicy policy{};
const IdentityWords operand{1, 1};

// A Boolean result over `storage`: every face, edge and vertex made from the
// operand entity of the same identity, every face its own origin.
SolidUnionResult resultOf(const BrepStorage& storage) {
    SolidUnionResult result;
    result.brep = makeBrep(storage);
    for (const Vertex& v : storage.vertices) result.entityProvenance.push_back({v.id, {{operand, v.id}}, true});
    for (const Edge& e : storage.edges) result.entityProvenance.push_back({e.id, {{operand, e.id}}, true});
    for (const Face& f : storage.faces) {
        result.entityProvenance.push_back({f.id, {{operand, f.id}}, true});
        result.faceSources.push_back({f.id, operand, f.id});
    }
    return result;
}

const EntityProvenance* sourcesOf(const SolidUnionResult& result, const IdentityWords& id) {
    for (const EntityProvenance& record : result.entityProvenance)
        if (identityOf(record.entity) == id) return &record;
    return nullptr;
}

std::set<IdentityWords> sourceEntities(const EntityProvenance& record) {
    std::set<IdentityWords> entities;
    for (const EntitySource& s : record.sources) entities.insert(identityOf(s.entity));
    return entities;
}

std::size_t cylinderFaces(const Brep& brep) {
    return static_cast<std::size_t>(std::count_if(
        brep.storage.faces.begin(), brep.storage.faces.end(),
        [&](const Face& f) { return brep.findSurface(f.surface)->kind() == geometry::SurfaceKind::cylindrical; }));
}

// The flatted cylinder's B-rep with F1 re-identified as a new face standing
// for F1 and F2 (F2 dropped), and the replacement that says so.
struct MergedFlatFaces {
    BrepStorage storage;
    FaceId merged{41, 5000};
    std::shared_ptr<const Brep> brep;
    TopologyReplacement replacement;
};

MergedFlatFaces mergeFlatFaces(const st::FlattedCylinder& body) {
    MergedFlatFaces merging;
    merging.storage = body.storage;
    for (Face& f : merging.storage.faces)
        if (f.id == body.first) f.id = merging.merged;
    std::erase_if(merging.storage.faces, [&](const Face& f) { return f.id == body.second; });
    merging.brep = makeBrep(merging.storage);
    merging.replacement = TopologyReplacement{
        IdentityWords::of(merging.merged),
        topologyFaceKind,
        {{IdentityWords::of(body.first), topologyFaceKind}, {IdentityWords::of(body.second), topologyFaceKind}}};
    return merging;
}

TEST(TopologySources, ReplacementsUniteTheirSourcesAndEveryOutputNeedsOne) {
    const st::FlattedCylinder body = st::flattedCylinder();
    const SolidUnionResult given = resultOf(body.storage);
    const MergedFlatFaces merging = mergeFlatFaces(body);
    const FaceId merged = merging.merged;
    const auto& brep = merging.brep;
    const TopologyReplacement& replacement = merging.replacement;

    SolidUnionResult result = given;
    result.replaceTopologySources(*brep, std::span<const TopologyReplacement>(&replacement, 1));
    EXPECT_EQ(result.brep, given.brep);  // the caller sets the B-rep
    const EntityProvenance* record = sourcesOf(result, IdentityWords::of(merged));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(sourceEntities(*record),
              (std::set<IdentityWords>{IdentityWords::of(body.first), IdentityWords::of(body.second)}));
    EXPECT_EQ(sourcesOf(result, IdentityWords::of(body.first)), nullptr);
    EXPECT_EQ(result.entityProvenance.size(),
              brep->storage.faces.size() + brep->storage.edges.size() + brep->storage.vertices.size());

    struct Case {
        const char* name;
        TopologyReplacement replacement;
        const char* message;
    };
    const std::vector<Case> cases{
        {"unknown source",
         {IdentityWords::of(merged), topologyFaceKind, {{{41, 7777}, topologyFaceKind}}},
         "Boolean topology replacement has no source"},
        {"no sources", {IdentityWords::of(merged), topologyFaceKind, {}}, "Invalid Boolean topology replacement"},
        {"new entity already known",
         {IdentityWords::of(body.flat), topologyFaceKind, {{IdentityWords::of(body.first), topologyFaceKind}}},
         "Invalid Boolean topology replacement"},
        {"source named twice",
         {IdentityWords::of(merged),
          topologyFaceKind,
          {{IdentityWords::of(body.first), topologyFaceKind}, {IdentityWords::of(body.first), topologyFaceKind}}},
         "Duplicate Boolean topology source"},
        {"merged face left without record",
         {IdentityWords{41, 6000}, topologyFaceKind, {{IdentityWords::of(body.first), topologyFaceKind}}},
         "Boolean output has no construction source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolidUnionResult attempt = given;
        try {
            attempt.replaceTopologySources(*brep, std::span<const TopologyReplacement>(&c.replacement, 1));
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // A result that keeps no construction sources has nothing to maintain.
    SolidUnionResult bare;
    EXPECT_NO_THROW(bare.replaceTopologySources(*brep, std::span<const TopologyReplacement>(&cases[0].replacement, 1)));
}

// The records keep the reconstruction's order (faces, edges, vertices, each
// ascending) through replacements, and a list that names one entity twice is
// refused rather than silently losing one of the two source lists.
TEST(TopologySources, ReplacementsKeepTheReconstructedOrderAndRefuseDuplicateRecords) {
    const st::FlattedCylinder body = st::flattedCylinder();
    SolidUnionResult resolved;
    resolved.brep = makeBrep(body.storage);
    for (const Face& f : body.storage.faces) resolved.faceSources.push_back({f.id, operand, f.id});
    resolveResultProvenance(resolved);
    ASSERT_TRUE(resolved.provenanceResolved);

    SolidUnionResult unchanged = resolved;
    unchanged.replaceTopologySources(*resolved.brep, {});
    EXPECT_EQ(unchanged.entityProvenance, resolved.entityProvenance);

    const MergedFlatFaces merging = mergeFlatFaces(body);
    const BrepStorage& renamed = merging.storage;
    const auto& brep = merging.brep;
    const TopologyReplacement& replacement = merging.replacement;
    SolidUnionResult replaced = resolved;
    replaced.replaceTopologySources(*brep, std::span<const TopologyReplacement>(&replacement, 1));
    std::vector<ResultEntity> order;
    for (const EntityProvenance& record : replaced.entityProvenance) order.push_back(record.entity);
    EXPECT_TRUE(std::adjacent_find(order.begin(), order.end(), std::greater_equal<>()) == order.end());
    EXPECT_EQ(order.size(), renamed.faces.size() + renamed.edges.size() + renamed.vertices.size());
    EXPECT_EQ(order.front().index(), 0u);
    EXPECT_EQ(order.back().index(), 2u);

    SolidUnionResult doubled = resolved;
    doubled.entityProvenance.push_back(doubled.entityProvenance.front());
    const std::vector<EntityProvenance> before = doubled.entityProvenance;
    try {
        doubled.replaceTopologySources(*resolved.brep, {});
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Duplicate Boolean topology source");
    }
    EXPECT_EQ(doubled.entityProvenance, before);
}

TEST(SplitFaceMerge, GroupsUniteFacesAlongSplitSeamsUnderTheSmallestFace) {
    const st::FlattedCylinder flatted = st::flattedCylinder(41);
    const st::HalvedCylinder halved = st::halvedCylinder(71);
    const auto brep = makeBrep(st::joinedStorage(flatted.storage, halved.storage));
    const std::vector<SeamRemovalGroup> groups = seamRemovalGroups(*brep, analyseFacePeriodicity(*brep));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].faces, (std::vector<FaceId>{flatted.first, flatted.second}));
    EXPECT_EQ(groups[0].seamEdges, std::set<EdgeId>{flatted.splitSeam});
    EXPECT_EQ(groups[1].faces, (std::vector<FaceId>{halved.first, halved.second}));
    EXPECT_EQ(groups[1].seamEdges, std::set<EdgeId>{halved.splitSeam});

    // A split seam whose faces the B-rep no longer lists.
    SeamAnalysis broken;
    broken.splitSeamEdges.insert(EdgeId(41, 9999));
    EXPECT_TRUE(seamRemovalGroups(*brep, broken).empty());
}

TEST(SplitFaceMerge, MergedFaceTakesOverRecordsAndItsRimArcsAreJoined) {
    const st::FlattedCylinder body = st::flattedCylinder();
    const SolidUnionResult given = resultOf(body.storage);
    int calls = 0;
    const SolidUnionResult merged = mergeSplitUnionFaces(given, policy, {}, [&] {
        ++calls;
        return false;
    });
    ASSERT_NE(merged.brep, nullptr);
    ASSERT_NE(merged.brep, given.brep);
    EXPECT_TRUE(validateBrep(*merged.brep, policy).valid);
    ASSERT_EQ(merged.faceMerges.size(), 1u);
    const FaceId face = std::get<FaceId>(merged.faceMerges[0].merged);
    EXPECT_EQ(merged.faceMerges[0].replaced, (std::vector<ResultEntity>{body.first, body.second}));
    EXPECT_EQ(cylinderFaces(*merged.brep), 1u);
    std::size_t pointing = 0;
    for (const ResultFaceSource& origin : merged.faceSources) {
        EXPECT_NE(origin.resultFace, body.first);
        EXPECT_NE(origin.resultFace, body.second);
        pointing += origin.resultFace == face ? 1 : 0;
    }
    EXPECT_EQ(pointing, 2u);
    EXPECT_EQ(sourceEntities(*sourcesOf(merged, IdentityWords::of(face))),
              (std::set<IdentityWords>{IdentityWords::of(body.first), IdentityWords::of(body.second)}));
    // The removed seam's vertices are gone: the arcs through them were joined
    // into one bottom and one top arc.
    EXPECT_EQ(merged.brep->findVertex(body.seamBottom), nullptr);
    EXPECT_EQ(merged.brep->findVertex(body.seamTop), nullptr);
    EXPECT_EQ(merged.brep->storage.edges.size(), body.storage.edges.size() - 3);
    for (const Edge& edge : merged.brep->storage.edges)
        ASSERT_NE(sourcesOf(merged, IdentityWords::of(edge.id)), nullptr);
    EXPECT_GE(calls, 1);
}

TEST(SplitFaceMerge, ResultsWithNothingToMergeComeBackUnchanged) {
    const st::DoubleSeamCylinder plain = st::doubleSeamCylinder();
    const SolidUnionResult given = resultOf(plain.storage);
    EXPECT_EQ(mergeSplitUnionFaces(given, policy, {}, {}).brep, given.brep);

    SolidUnionResult definitive = resultOf(st::flattedCylinder().storage);
    definitive.definitive = true;
    EXPECT_EQ(mergeSplitUnionFaces(definitive, policy, {}, {}).brep, definitive.brep);
    SolidUnionResult empty;
    empty.code = "union_empty";
    EXPECT_EQ(mergeSplitUnionFaces(empty, policy, {}, {}).code, "union_empty");

    // A lone group that cannot merge: no one-at-a-time pass, no cancel asked.
    const SolidUnionResult halved = resultOf(st::halvedCylinder().storage);
    int calls = 0;
    const SolidUnionResult kept = mergeSplitUnionFaces(halved, policy, {}, [&] {
        ++calls;
        return true;
    });
    EXPECT_EQ(kept.brep, halved.brep);
    EXPECT_EQ(calls, 0);
}

TEST(SplitFaceMerge, GroupsAreTriedOneAtATimeWhenTheyFailTogether) {
    const st::FlattedCylinder flatted = st::flattedCylinder(41);
    const st::HalvedCylinder halved = st::halvedCylinder(71);
    const SolidUnionResult given = resultOf(st::joinedStorage(flatted.storage, halved.storage));
    const SolidUnionResult merged = mergeSplitUnionFaces(given, policy, {}, {});
    ASSERT_NE(merged.brep, given.brep);
    ASSERT_EQ(merged.faceMerges.size(), 1u);
    EXPECT_EQ(merged.faceMerges[0].replaced, (std::vector<ResultEntity>{flatted.first, flatted.second}));
    EXPECT_NE(merged.brep->findFace(halved.first), nullptr);
    EXPECT_NE(merged.brep->findFace(halved.second), nullptr);
    EXPECT_EQ(cylinderFaces(*merged.brep), 3u);

    // Cancelled before the first single-group attempt.
    int calls = 0;
    const SolidUnionResult cancelled = mergeSplitUnionFaces(given, policy, {}, [&] {
        ++calls;
        return true;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cancelled.brep, nullptr);
    EXPECT_EQ(cancelled.code, "union_cancelled");
    EXPECT_EQ(cancelled.message, "Solid Boolean cancelled");
    EXPECT_TRUE(cancelled.entityProvenance.empty() && cancelled.faceSources.empty());
}

TEST(SplitFaceMerge, OneGroupIsCancelledOnlyAfterItsRecordsAreCarriedOver) {
    const SolidUnionResult given = resultOf(st::flattedCylinder().storage);
    int calls = 0;
    const SolidUnionResult cancelled = mergeSplitUnionFaces(given, policy, {}, [&] {
        ++calls;
        return true;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cancelled.code, "union_cancelled");
    EXPECT_EQ(cancelled.brep, nullptr);
}

TEST(BooleanSeams, BandWithTwoSeamEdgesGetsOne) {
    const st::DoubleSeamCylinder body = st::doubleSeamCylinder();
    const SolidUnionResult given = resultOf(body.storage);
    const SolidUnionResult placed = placeBooleanSeams(given, policy, {}, {}, {});
    ASSERT_NE(placed.brep, given.brep);
    EXPECT_TRUE(validateBrep(*placed.brep, policy).valid);
    const SeamAnalysis analysis = analyseFacePeriodicity(*placed.brep);
    ASSERT_EQ(analysis.seamEdges.size(), 1u);
    const EdgeId seam = *analysis.seamEdges.begin();
    EXPECT_EQ(placed.brep->findEdge(body.lowerSeam), nullptr);
    EXPECT_EQ(placed.brep->findEdge(body.upperSeam), nullptr);
    EXPECT_EQ(placed.brep->findVertex(body.middle), nullptr);
    EXPECT_EQ(sourceEntities(*sourcesOf(placed, IdentityWords::of(seam))),
              (std::set<IdentityWords>{IdentityWords::of(body.lowerSeam), IdentityWords::of(body.upperSeam)}));
    // Already tidy: a second pass finds one seam per band and changes nothing.
    EXPECT_EQ(placeBooleanSeams(placed, policy, {}, {}, {}).brep, placed.brep);
    // Faces without seam edges are left alone.
    const SolidUnionResult flatted = resultOf(st::flattedCylinder().storage);
    EXPECT_EQ(placeBooleanSeams(flatted, policy, {}, {}, {}).brep, flatted.brep);
    // A band with exactly one seam is never re-seamed, wherever the seam is.
    const SolidUnionResult oneSeam = resultOf(placed.brep->storage);
    EXPECT_EQ(placeBooleanSeams(oneSeam, policy, {}, {}, {}).brep, oneSeam.brep);
}

TEST(BooleanSeams, CancelAtTheFirstCandidateEndsTheFinishing) {
    const SolidUnionResult given = resultOf(st::doubleSeamCylinder().storage);
    int calls = 0;
    const SolidUnionResult cancelled = finishBooleanSeams(given, policy, {}, [&] {
        ++calls;
        return true;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cancelled.code, "union_cancelled");
    EXPECT_EQ(cancelled.message, "Solid Boolean cancelled");
    EXPECT_EQ(cancelled.brep, nullptr);
}

// The flatted cylinder with its second bottom arc carried by the opposed
// circle (axis -z), run backwards with its p-curve.
BrepStorage opposedArcs(const st::FlattedCylinder& body, EdgeId& turnedEdge) {
    BrepStorage s = body.storage;
    const Edge& bottom2 = s.edges[1];
    turnedEdge = bottom2.id;
    for (geometry::AnalyticCurve& curve : s.curves) {
        if (curve.id() != bottom2.curve) continue;
        const auto& circle = std::get<geometry::CircularCurve>(curve.value());
        const geometry::AxisPlacement3 flipped(circle.placement().origin(),
                                               geometry::Direction3(-circle.placement().axis().vector()),
                                               circle.placement().xDirection());
        curve = geometry::CircularCurve(circle.id(), flipped, circle.radius(),
                                        {-circle.domain().upper, -circle.domain().lower});
    }
    s.edges[1].sameSense = false;
    for (PCurve& p : s.pCurves)
        if (p.edge == turnedEdge) p.curve = *reversedPCurve(p.curve);
    return s;
}

TEST(BooleanSeams, OpposedArcIsTurnedAndThenJoinedWithItsNeighbour) {
    const st::FlattedCylinder body = st::flattedCylinder();
    EdgeId turned;
    // Merging the split faces leaves the seam's foot between two arcs of one
    // circle whose axes are opposed, which the merge cannot join.
    const SolidUnionResult given = mergeSplitUnionFaces(resultOf(opposedArcs(body, turned)), policy, {}, {});
    ASSERT_NE(given.brep, nullptr);
    ASSERT_NE(given.brep->findVertex(body.seamBottom), nullptr);
    ASSERT_NE(given.brep->findEdge(turned), nullptr);
    EXPECT_EQ(given.brep->findVertex(body.seamTop), nullptr);

    const SolidUnionResult harmonised = harmoniseSeamCircles(given, policy, {}, {});
    ASSERT_NE(harmonised.brep, given.brep);
    EXPECT_TRUE(validateBrep(*harmonised.brep, policy).valid);
    for (const geometry::AnalyticCurve& curve : harmonised.brep->storage.curves) {
        if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value())) {
            EXPECT_GT(circle->placement().axis().z(), 0.0);
        }
    }
    EXPECT_EQ(harmonised.brep->findVertex(body.seamBottom), nullptr);
    EXPECT_EQ(harmonised.brep->findEdge(turned), nullptr);
    EXPECT_EQ(harmonised.brep->storage.edges.size(), given.brep->storage.edges.size() - 1);
    for (const Edge& edge : harmonised.brep->storage.edges)
        EXPECT_NE(sourcesOf(harmonised, IdentityWords::of(edge.id)), nullptr);
    // Nothing to turn when every vertex joins arcs that agree.
    const SolidUnionResult plain = resultOf(body.storage);
    EXPECT_EQ(harmoniseSeamCircles(plain, policy, {}, {}).brep, plain.brep);

    // With the arc's p-curve a spline the arc cannot be run backwards: it
    // keeps its sense, and the joining asked for at its vertex finds opposed
    // arcs it cannot join either.
    BrepStorage splined = given.brep->storage;
    for (PCurve& p : splined.pCurves) {
        if (p.edge != turned) continue;
        const geometry::ParameterDomain d = p.curve.domain();
        p.curve = geometry::ParameterBSplineCurve(1, {p.curve.evaluate(d.lower).point, p.curve.evaluate(d.upper).point},
                                                  {d.lower, d.upper}, {2, 2}, false, false);
    }
    SolidUnionResult stuck = given;
    stuck.brep = makeBrep(splined);
    const SolidUnionResult untouched = harmoniseSeamCircles(stuck, policy, {}, {});
    EXPECT_EQ(untouched.brep, stuck.brep);
    EXPECT_FALSE(untouched.brep->findEdge(turned)->sameSense);
}

TEST(BooleanSeams, PcurveReversalRunsBackwardsOverTheNegatedDomain) {
    const geometry::ParameterLine line(geometry::ParameterPoint2(1, 2), {0.5, -1}, {0.25, 3.0});
    const geometry::ParameterCircle circle(geometry::ParameterPoint2(0, 1), {2, 0}, {0, 2}, {0.5, 2.5});
    for (const geometry::ParametricCurve& curve :
         {geometry::ParametricCurve(line), geometry::ParametricCurve(circle)}) {
        const std::optional<geometry::ParametricCurve> back = reversedPCurve(curve);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->kind(), curve.kind());
        EXPECT_EQ(back->domain(), (geometry::ParameterDomain{-curve.domain().upper, -curve.domain().lower}));
        for (double t : {curve.domain().lower, 1.0, curve.domain().upper}) {
            EXPECT_NEAR(back->evaluate(-t).point.u, curve.evaluate(t).point.u, 1e-14);
            EXPECT_NEAR(back->evaluate(-t).point.v, curve.evaluate(t).point.v, 1e-14);
        }
    }
    const geometry::ParameterBSplineCurve spline(1, {geometry::ParameterPoint2(0, 0), geometry::ParameterPoint2(1, 1)},
                                                 {0.0, 1.0}, {2, 2}, false, false);
    EXPECT_FALSE(reversedPCurve(spline).has_value());
}

TEST(BooleanSeams, FinishingMergesSplitFacesAndLeavesOneCylinderFace) {
    const st::FlattedCylinder body = st::flattedCylinder();
    const SolidUnionResult given = resultOf(body.storage);
    const SolidUnionResult finished = finishBooleanSeams(given, policy, {}, {});
    ASSERT_NE(finished.brep, nullptr);
    EXPECT_TRUE(validateBrep(*finished.brep, policy).valid);
    EXPECT_EQ(cylinderFaces(*finished.brep), 1u);
    EXPECT_EQ(finished.faceMerges.size(), 1u);
    // A definitive result passes through all three passes untouched.
    SolidUnionResult definitive = given;
    definitive.definitive = true;
    EXPECT_EQ(finishBooleanSeams(definitive, policy, {}, {}).brep, given.brep);
}

// The block with its first edge cut in two at its middle; both halves keep
// the edge's line and its parameters.
struct CutBlock {
    BrepStorage storage;
    EdgeId first;
    EdgeId second;
    VertexId middle;
};

CutBlock cutBlock() {
    CutBlock out{validation_testing::boxStorage(2.0, 3.0, 4.0), EdgeId(21, 9001), EdgeId(21, 9002), VertexId(21, 9000)};
    BrepStorage& s = out.storage;
    const Edge old = s.edges.front();
    geometry::StraightLineCurve line = std::get<geometry::StraightLineCurve>(
        std::find_if(s.curves.begin(), s.curves.end(), [&](const auto& c) { return c.id() == old.curve; })->value());
    const geometry::ParameterDomain d = line.domain();
    const double m = std::midpoint(d.lower, d.upper);
    s.vertices.push_back(Vertex{out.middle, geometry::AnalyticCurve(line).pointAt(m), std::nullopt});
    s.curves.push_back(geometry::StraightLineCurve(CurveId(21, 9003), line.origin(), line.direction(), {d.lower, m}));
    s.curves.push_back(geometry::StraightLineCurve(CurveId(21, 9004), line.origin(), line.direction(), {m, d.upper}));
    const VertexId lowEnd = old.sameSense ? old.start : old.end;
    const VertexId highEnd = old.sameSense ? old.end : old.start;
    s.edges.push_back(Edge{out.first, CurveId(21, 9003), lowEnd, out.middle, true, std::nullopt});
    s.edges.push_back(Edge{out.second, CurveId(21, 9004), out.middle, highEnd, true, std::nullopt});
    std::uint64_t next = 9100;
    for (Loop& loop : s.loops) {
        std::vector<EdgeUseId> uses;
        for (const EdgeUseId& id : loop.edgeUses) {
            const EdgeUse use =
                *std::find_if(s.edgeUses.begin(), s.edgeUses.end(), [&](const EdgeUse& u) { return u.id == id; });
            if (use.edge != old.id) {
                uses.push_back(id);
                continue;
            }
            // Running from the line's low end to its high end is forward.
            const bool forward = use.orientation == old.sameSense;
            const EdgeUseId a(21, next++);
            const EdgeUseId b(21, next++);
            s.edgeUses.push_back(EdgeUse{a, forward ? out.first : out.second, forward, std::nullopt});
            s.edgeUses.push_back(EdgeUse{b, forward ? out.second : out.first, forward, std::nullopt});
            uses.push_back(a);
            uses.push_back(b);
        }
        loop.edgeUses = uses;
    }
    std::erase_if(s.edgeUses, [&](const EdgeUse& u) { return u.edge == old.id; });
    std::erase_if(s.edges, [&](const Edge& e) { return e.id == old.id; });
    std::erase_if(s.curves, [&](const auto& c) { return c.id() == old.curve; });
    return out;
}

// The collinear pass scoped to the given vertices, as the seam code runs it.
SolidUnionResult joinAt(const SolidUnionResult& result, std::set<VertexId> vertices,
                        std::function<bool()> cancel = {}) {
    return consolidateCollinearEdgesInScope(result, &vertices, policy, {}, std::move(cancel));
}

TEST(EdgeConsolidation, CollinearHalvesOfAnEdgeAreJoinedBack) {
    const CutBlock block = cutBlock();
    const SolidUnionResult given = resultOf(block.storage);
    ASSERT_TRUE(validateBrep(*given.brep, policy).valid);
    const SolidUnionResult joined = joinAt(given, {block.middle});
    ASSERT_NE(joined.brep, given.brep);
    EXPECT_TRUE(validateBrep(*joined.brep, policy).valid);
    EXPECT_EQ(joined.brep->findVertex(block.middle), nullptr);
    EXPECT_EQ(joined.brep->findEdge(block.first), nullptr);
    EXPECT_EQ(joined.brep->findEdge(block.second), nullptr);
    EXPECT_EQ(joined.brep->storage.edges.size(), 12u);
    const Edge& made = joined.brep->storage.edges.back();
    EXPECT_EQ(sourceEntities(*sourcesOf(joined, IdentityWords::of(made.id))),
              (std::set<IdentityWords>{IdentityWords::of(block.first), IdentityWords::of(block.second)}));
    const geometry::AnalyticCurve* curve = joined.brep->findCurve(made.curve);
    EXPECT_NEAR((curve->pointAt(curve->domain().lower) - curve->pointAt(curve->domain().upper)).length(),
                (joined.brep->findVertex(made.start)->position - joined.brep->findVertex(made.end)->position).length(),
                1e-12);
    // A vertex where three edges meet is no place to join.
    const Vertex& corner = block.storage.vertices.front();
    EXPECT_EQ(joinAt(given, {corner.id}).brep, given.brep);
}

TEST(EdgeConsolidation, JoinsOnlyWhereEveryLoopRunsThroughBothEdges) {
    // In the flatted cylinder the rim arcs meeting at the seam foot belong to
    // different curved faces: nothing may be joined there.
    const st::FlattedCylinder body = st::flattedCylinder();
    const SolidUnionResult given = resultOf(body.storage);
    EXPECT_EQ(joinAt(given, {body.seamBottom, body.seamTop}).brep, given.brep);
    // The cancel callback is asked before each vertex.
    const SolidUnionResult cancelled = joinAt(given, {body.seamBottom}, [] { return true; });
    EXPECT_EQ(cancelled.code, "union_cancelled");
}

}  // namespace
}  // namespace morvi::topology
