#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/pcurves/parameter_line.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/bspline_surface.h"
#include "tests/topology/seams/seams_fixtures.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/seams/seam_analysis.h"
#include "topology/seams/seam_free_faces.h"

namespace morvi::topology {
namespace {

using geometry::ParameterLine;
using geometry::ParameterPoint2;
namespace vt = validation_testing;
namespace st = seams_testing;

using geometry::twoPi;

// The closed cylinder's seam: its one edge that is not closed.
const Edge& seamOf(const BrepStorage& storage) {
    for (const Edge& edge : storage.edges)
        if (edge.start != edge.end) return edge;
    throw std::logic_error("no seam");
}

// The two seam p-curves of the closed cylinder fixture (at 2 pi, then at 0).
std::vector<PCurve*> seamPCurves(BrepStorage& storage) {
    std::vector<PCurve*> found;
    const EdgeId seam = seamOf(storage).id;
    for (PCurve& pcurve : storage.pCurves)
        if (pcurve.edge == seam) found.push_back(&pcurve);
    return found;
}

TEST(SeamAnalysis, SeamEdgesNeedTwoUsesOnePeriodApart) {
    struct Case {
        const char* name;
        std::function<BrepStorage()> make;
        bool seam;
    };
    const std::vector<Case> cases{
        {"full cylinder", [] { return vt::closedCylinderStorage(2.0, 5.0); }, true},
        {"slit, not a seam",
         [] {
             BrepStorage s = vt::closedCylinderStorage(2.0, 5.0);
             seamPCurves(s)[0]->curve = ParameterLine(ParameterPoint2(twoPi - 1e-3, 0), {0, 1}, {0.0, 5.0});
             return s;
         },
         false},
        {"no p-curves at all", [] { return vt::closedCylinderStorage(2.0, 5.0, false); }, true},
        {"one p-curve missing",
         [] {
             BrepStorage s = vt::closedCylinderStorage(2.0, 5.0);
             const PCurveId drop = seamPCurves(s)[1]->id;
             std::erase_if(s.pCurves, [&](const PCurve& p) { return p.id == drop; });
             return s;
         },
         false},
        {"cone band", [] { return vt::frustumStorage(1.0, 3.0, 0.4); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto brep = vt::publish(c.make());
        const SeamAnalysis analysis = analyseFacePeriodicity(*brep);
        const Edge& seam = seamOf(brep->storage);
        EXPECT_EQ(analysis.seamEdges.count(seam.id), c.seam ? 1u : 0u);
        EXPECT_EQ(analysis.seamEdges.size(), c.seam ? 1u : 0u);
        // The seam's ends touch only the seam and the closed rims.
        if (c.seam) {
            EXPECT_EQ(analysis.seamVertices, (std::set<VertexId>{seam.start, seam.end}));
        } else {
            EXPECT_TRUE(analysis.seamVertices.empty());
        }
        EXPECT_TRUE(analysis.splitSeamEdges.empty());
    }
}

TEST(SeamAnalysis, PlanarBodiesHaveNoSeamsAndOpenEdgesSpoilSeamVertices) {
    const auto box = vt::publish(vt::boxStorage());
    const SeamAnalysis boxAnalysis = analyseFacePeriodicity(*box);
    EXPECT_TRUE(boxAnalysis.seamEdges.empty());
    EXPECT_TRUE(boxAnalysis.seamVertices.empty());
    EXPECT_TRUE(boxAnalysis.splitSeamEdges.empty());

    BrepStorage s = vt::closedCylinderStorage(2.0, 5.0);
    const Edge seam = seamOf(s);
    // An ordinary open edge (a hole's edge, say) ending at the seam's foot.
    s.edges.push_back(Edge{EdgeId(21, 900), seam.curve, seam.start, VertexId(21, 901), true, std::nullopt});
    const SeamAnalysis analysis = analyseFacePeriodicity(*vt::publish(s));
    EXPECT_EQ(analysis.seamEdges.count(seam.id), 1u);
    EXPECT_EQ(analysis.seamVertices, std::set<VertexId>{seam.end});
}

TEST(SeamAnalysis, SplitSeamsJoinFacesOfOneRotationalSurface) {
    struct Case {
        const char* name;
        double turn;
        bool split;
    };
    const std::vector<Case> cases{
        {"equal surfaces", 0.0, true}, {"frames turned by 1e-6", 1e-6, false}, {"frames turned by 0.5", 0.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const st::FlattedCylinder body = st::flattedCylinder(41, 0, c.turn);
        const SeamAnalysis analysis = analyseFacePeriodicity(*makeBrep(body.storage));
        EXPECT_TRUE(analysis.seamEdges.empty());
        EXPECT_EQ(analysis.splitSeamEdges, c.split ? std::set<EdgeId>{body.splitSeam} : std::set<EdgeId>{});
    }
}

TEST(SeamAnalysis, PeriodTestsFollowTheSurfaceKind) {
    const ParameterLine atZero(ParameterPoint2(0, 0), {0, 1}, {0.0, 1.0});
    const ParameterLine atTwoPi(ParameterPoint2(twoPi, 0), {0, 1}, {0.0, 1.0});
    const ParameterLine shiftedInV(ParameterPoint2(0.5, 4.0), {1, 0}, {0.0, 1.0});
    const ParameterLine base(ParameterPoint2(0.5, 0.0), {1, 0}, {0.0, 1.0});
    const SurfacePeriods angular{twoPi, true, 0.0, false};
    const SurfacePeriods vOnly{0.0, false, 4.0, true};
    EXPECT_TRUE(pcurvesOnePeriodApart(atZero, atTwoPi, angular));
    EXPECT_TRUE(pcurvesOnePeriodApart(atTwoPi, atZero, angular));
    EXPECT_FALSE(pcurvesOnePeriodApart(atZero, atTwoPi, vOnly));
    EXPECT_TRUE(pcurvesOnePeriodApart(base, shiftedInV, vOnly));
    EXPECT_FALSE(pcurvesOnePeriodApart(base, shiftedInV, angular));
    // A p-curve one period away but also displaced along the other direction.
    const ParameterLine skewed(ParameterPoint2(twoPi, 1e-3), {0, 1}, {0.0, 1.0});
    EXPECT_FALSE(pcurvesOnePeriodApart(atZero, skewed, angular));

    const auto torus = vt::publish(vt::torusStorage(4.0, 1.0));
    const SurfacePeriods torusPeriods = surfacePeriods(torus->storage.surfaces.front());
    EXPECT_TRUE(torusPeriods.uPeriodic && torusPeriods.vPeriodic);
    const auto box = vt::publish(vt::splineTopBoxStorage());
    for (const geometry::AnalyticSurface& surface : box->storage.surfaces) {
        const SurfacePeriods periods = surfacePeriods(surface);
        EXPECT_FALSE(periods.uPeriodic || periods.vPeriodic);
        EXPECT_FALSE(rotationalSurfaceKey(surface).has_value());
    }
}

TEST(SeamAnalysis, SplineClosedInVRepeatsInVOnly) {
    using geometry::Point3;
    // Rows along u, columns along v; the last column repeats the first.
    const geometry::ControlNet net{{Point3(0, 0, 0), Point3(0, 1, 1), Point3(0, 0, 0)},
                                   {Point3(3, 0, 0), Point3(3, 1, 1), Point3(3, 0, 0)}};
    const geometry::AnalyticSurface spline = geometry::BSplineSurface(
        SurfaceId(1, 1), 1, 1, net, {0.0, 1.0}, {2, 2}, {0.0, 2.0, 4.0}, {2, 1, 2}, false, true, false, false);
    const SurfacePeriods periods = surfacePeriods(spline);
    EXPECT_FALSE(periods.uPeriodic);
    EXPECT_TRUE(periods.vPeriodic);
    EXPECT_DOUBLE_EQ(periods.vPeriod, 4.0);
    EXPECT_FALSE(rotationalSurfaceKey(spline).has_value());
    const ParameterLine low(ParameterPoint2(0.0, 0.0), {1, 0}, {0.0, 1.0});
    const ParameterLine oneVWidthUp(ParameterPoint2(0.0, 4.0), {1, 0}, {0.0, 1.0});
    const ParameterLine oneUWidthOver(ParameterPoint2(1.0, 0.0), {0, 1}, {0.0, 1.0});
    const ParameterLine alongV(ParameterPoint2(0.0, 0.0), {0, 1}, {0.0, 1.0});
    EXPECT_TRUE(pcurvesOnePeriodApart(low, oneVWidthUp, periods));
    EXPECT_FALSE(pcurvesOnePeriodApart(alongV, oneUWidthOver, periods));
}

TEST(SeamAnalysis, RotationalKeysCompareSizesFramesAndRefuseOverflow) {
    const auto cylinder = vt::publish(vt::closedCylinderStorage(2.0, 5.0));
    const geometry::AnalyticSurface& surface = cylinder->storage.surfaces.front();
    const RotationalSurfaceKey key = *rotationalSurfaceKey(surface);
    EXPECT_TRUE(sameRotationalSurface(key, key));
    RotationalSurfaceKey wider = key;
    wider.firstSize = 2.0 + 1e-9;
    EXPECT_FALSE(sameRotationalSurface(key, wider));
    RotationalSurfaceKey flipped = key;
    flipped.axis = geometry::Direction3(0, 0, -1);
    EXPECT_FALSE(sameRotationalSurface(key, flipped));
    RotationalSurfaceKey cone = key;
    cone.kind = geometry::SurfaceKind::conical;
    EXPECT_FALSE(sameRotationalSurface(key, cone));

    RotationalSurfaceKey far = key;
    far.origin = geometry::Point3(1e308, 0, 0);
    RotationalSurfaceKey opposite = key;
    opposite.origin = geometry::Point3(-1e308, 0, 0);
    try {
        (void)sameRotationalSurface(far, opposite);
        ADD_FAILURE() << "overflow passed";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Geometry coordinates must be finite");
    }
}

TEST(SeamAnalysis, RotatedCopyTurnsTheFrameAndRefusesOtherKinds) {
    const auto cylinder = vt::publish(vt::closedCylinderStorage(2.0, 5.0));
    const geometry::AnalyticSurface copy =
        rotatedSurfaceCopy(cylinder->storage.surfaces.front(), 1.5, {0.5, 4.0}, SurfaceId(3, 4));
    const auto& turned = std::get<geometry::CylindricalSurface>(copy.value());
    EXPECT_EQ(turned.id(), SurfaceId(3, 4));
    EXPECT_NEAR(turned.placement().xDirection().x(), std::cos(1.5), 1e-15);
    EXPECT_NEAR(turned.placement().xDirection().y(), std::sin(1.5), 1e-15);
    EXPECT_EQ(turned.domain().u, (geometry::ParameterDomain{0.0, twoPi}));
    EXPECT_EQ(turned.domain().v, (geometry::ParameterDomain{0.5, 4.0}));
    EXPECT_DOUBLE_EQ(turned.radius(), 2.0);
    // The same point of space sits 1.5 lower in u on the turned copy.
    const geometry::Point3 p =
        std::get<geometry::CylindricalSurface>(cylinder->storage.surfaces.front().value()).evaluate(2.0, 1.0).point;
    const geometry::Point3 q = turned.evaluate(0.5, 1.0).point;
    EXPECT_NEAR((p - q).length(), 0.0, 1e-12);

    const auto box = vt::publish(vt::boxStorage());
    try {
        (void)rotatedSurfaceCopy(box->storage.surfaces.front(), 1.0, {0.0, 1.0}, SurfaceId(3, 5));
        ADD_FAILURE() << "plane framed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Only a surface of revolution is framed again");
    }
    EXPECT_THROW((void)rotatedSurfaceCopy(cylinder->storage.surfaces.front(), 1.0, {2.0, 1.0}, SurfaceId(3, 6)),
                 std::invalid_argument);
}

TEST(SeamAnalysis, BandCyclesOfAFullCylinderAreItsTwoRims) {
    const auto brep = vt::publish(vt::closedCylinderStorage(2.0, 5.0));
    const Face& band = brep->storage.faces.front();
    const Edge& seam = seamOf(brep->storage);
    const PCurveIndex index = indexPCurves(*brep);
    const std::optional<FaceBandCycles> cycles = faceBandCycles(*brep, band, {seam.id}, index);
    ASSERT_TRUE(cycles.has_value());
    ASSERT_EQ(cycles->cycles.size(), 2u);
    EXPECT_EQ(cycles->cycles[0].size(), 1u);
    EXPECT_EQ(cycles->cycles[1].size(), 1u);
    EXPECT_NE(cycles->cycles[0][0].edge, cycles->cycles[1][0].edge);
    EXPECT_NEAR(std::abs(cycles->uTravel[0]), twoPi, 1e-9);
    EXPECT_NEAR(std::abs(cycles->uTravel[1]), twoPi, 1e-9);
    EXPECT_LT(cycles->uTravel[0] * cycles->uTravel[1], 0.0);
    EXPECT_EQ(cycles->firstWrap, 0u);
    EXPECT_EQ(cycles->secondWrap, 1u);
    EXPECT_EQ(cycles->seamVertices, (std::set<VertexId>{seam.start, seam.end}));

    // Left in, the seam is an edge used twice: no band.
    EXPECT_FALSE(faceBandCycles(*brep, band, {}, index).has_value());
    // A rim whose p-curve runs round twice cannot bound a band.
    const st::SeamlessBand band2 = st::seamlessBand(0.5, 0.5);
    BrepStorage twice = band2.storage;
    for (PCurve& pcurve : twice.pCurves)
        if (pcurve.edge == band2.bottom)
            pcurve.curve = ParameterLine(ParameterPoint2(-0.5, 0), {2, 0}, {0.5, 0.5 + twoPi});
    const auto onceBrep = makeBrep(band2.storage);
    const auto twiceBrep = makeBrep(twice);
    EXPECT_TRUE(faceBandCycles(*onceBrep, *onceBrep->findFace(band2.band), {}, indexPCurves(*onceBrep)).has_value());
    EXPECT_FALSE(
        faceBandCycles(*twiceBrep, *twiceBrep->findFace(band2.band), {}, indexPCurves(*twiceBrep)).has_value());
    // Without p-curves there is nothing to measure the travel with.
    const auto bare = vt::publish(vt::closedCylinderStorage(2.0, 5.0, false));
    EXPECT_FALSE(faceBandCycles(*bare, bare->storage.faces.front(), {seamOf(bare->storage).id}, indexPCurves(*bare))
                     .has_value());
}

TEST(SeamAnalysis, TrimOccurrencesFollowTheBoundAndRefuseBrokenLoops) {
    BrepStorage s = vt::closedCylinderStorage(2.0, 5.0);
    s.faceBounds.front().orientation = false;
    const auto reversed = vt::publish(s);
    const PCurveIndex index = indexPCurves(*reversed);
    const auto occurrences = faceTrimOccurrences(*reversed, reversed->storage.faces.front(), index);
    ASSERT_EQ(occurrences.size(), 1u);
    const Loop& loop = reversed->storage.loops.front();
    ASSERT_EQ(occurrences[0].size(), loop.edgeUses.size());
    // Reversed bound: last use first, every sense negated.
    const EdgeUse* last = reversed->findEdgeUse(loop.edgeUses.back());
    EXPECT_EQ(occurrences[0][0].edge, last->edge);
    EXPECT_EQ(occurrences[0][0].sense, !last->orientation);
    // The seam's two uses take its two p-curves in occurrence order.
    const Edge& seam = seamOf(reversed->storage);
    std::vector<const PCurve*> seamCurves;
    for (const TrimOccurrence& o : occurrences[0])
        if (o.edge == seam.id) seamCurves.push_back(o.pcurve);
    ASSERT_EQ(seamCurves.size(), 2u);
    EXPECT_NE(seamCurves[0], seamCurves[1]);

    struct Case {
        const char* name;
        std::function<void(BrepStorage&)> breakIt;
        const char* message;
    };
    const std::vector<Case> cases{
        {"missing bound", [](BrepStorage& b) { b.faces.front().bounds.push_back(FaceBoundId(21, 999)); },
         "A face bound has no loop"},
        {"missing loop", [](BrepStorage& b) { b.faceBounds.front().loop = LoopId(21, 999); },
         "A face bound has no loop"},
        {"missing use", [](BrepStorage& b) { b.loops.front().edgeUses.push_back(EdgeUseId(21, 999)); },
         "A loop has a missing edge use"},
        {"missing edge", [](BrepStorage& b) { b.edgeUses.front().edge = EdgeId(21, 999); },
         "A loop has a missing edge use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrepStorage broken = vt::closedCylinderStorage(2.0, 5.0);
        c.breakIt(broken);
        const auto brep = vt::publish(broken);
        try {
            (void)faceTrimOccurrences(*brep, brep->storage.faces.front(), indexPCurves(*brep));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // The whole-B-rep analysis skips what it cannot find instead.
        EXPECT_NO_THROW((void)analyseFacePeriodicity(*brep));
    }
}

TEST(SeamFreeFaces, FullBandLosesItsSeamAndKeepsItsRimsAsBounds) {
    const auto brep = vt::publish(vt::closedCylinderStorage(2.0, 5.0));
    const Edge seam = seamOf(brep->storage);
    const Face& band = brep->storage.faces.front();
    const std::shared_ptr<const Brep> unseamed = unseamPeriodicFaces(*brep);
    ASSERT_NE(unseamed, nullptr);
    const Face* face = unseamed->findFace(band.id);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->surface, band.surface);
    EXPECT_EQ(face->sameSense, band.sameSense);
    ASSERT_EQ(face->bounds.size(), 2u);
    const FaceBound* outer = unseamed->findFaceBound(face->bounds[0]);
    const FaceBound* inner = unseamed->findFaceBound(face->bounds[1]);
    EXPECT_EQ(outer->role, FaceBoundRole::outer);
    EXPECT_EQ(inner->role, FaceBoundRole::inner);
    // Each bound is one rim circle, used in the direction the old loop ran it.
    const PCurveIndex index = indexPCurves(*brep);
    const FaceBandCycles cycles = *faceBandCycles(*brep, band, {seam.id}, index);
    for (std::size_t i = 0; i < 2; ++i) {
        const Loop* loop = unseamed->findLoop(unseamed->findFaceBound(face->bounds[i])->loop);
        ASSERT_EQ(loop->edgeUses.size(), 1u);
        const EdgeUse* use = unseamed->findEdgeUse(loop->edgeUses[0]);
        EXPECT_EQ(use->edge, cycles.cycles[i][0].edge);
        EXPECT_EQ(use->orientation, cycles.cycles[i][0].orientation);
    }
    EXPECT_EQ(unseamed->findEdge(seam.id), nullptr);
    for (const PCurve& pcurve : unseamed->storage.pCurves) EXPECT_NE(pcurve.edge, seam.id);
    EXPECT_EQ(unseamed->storage.pCurves.size(), brep->storage.pCurves.size() - 2);
    EXPECT_TRUE(analyseFacePeriodicity(*unseamed).seamEdges.empty());
}

TEST(SeamFreeFaces, HoleKeepsItsOwnInnerBound) {
    const BrepStorage plain = vt::closedCylinderStorage(2.0, 5.0);
    const FaceId bandId = plain.faces.front().id;
    const auto brep = makeBrep(st::withHole(plain, bandId, 1.0, 2.0));
    const std::shared_ptr<const Brep> unseamed = unseamPeriodicFaces(*brep);
    ASSERT_NE(unseamed, nullptr);
    const Face* face = unseamed->findFace(bandId);
    ASSERT_EQ(face->bounds.size(), 3u);
    const FaceBound* hole = unseamed->findFaceBound(face->bounds[2]);
    EXPECT_EQ(unseamed->findFaceBound(face->bounds[0])->role, FaceBoundRole::outer);
    EXPECT_EQ(unseamed->findFaceBound(face->bounds[1])->role, FaceBoundRole::inner);
    EXPECT_EQ(hole->role, FaceBoundRole::inner);
    EXPECT_EQ(unseamed->findLoop(hole->loop)->edgeUses.size(), 4u);
    // The hole's cycle is an ordinary one: it does not wind around.
    const FaceBandCycles cycles =
        *faceBandCycles(*brep, *brep->findFace(bandId), {seamOf(brep->storage).id}, indexPCurves(*brep));
    ASSERT_EQ(cycles.cycles.size(), 3u);
    EXPECT_NEAR(cycles.uTravel[2], 0.0, 1e-12);
}

TEST(SeamFreeFaces, NothingToChangeGivesNull) {
    EXPECT_EQ(unseamPeriodicFaces(*vt::publish(vt::boxStorage())), nullptr);
    // Seam edges without p-curves: the band cycles cannot be traced.
    EXPECT_EQ(unseamPeriodicFaces(*vt::publish(vt::closedCylinderStorage(2.0, 5.0, false))), nullptr);
    // A sphere's seam meridian leaves no cycle that winds around.
    EXPECT_EQ(unseamPeriodicFaces(*vt::publish(vt::sphereStorage(3.0))), nullptr);
}

TEST(SeamFreeFaces, ExhaustedNamespaceEndsTheWholeOperation) {
    BrepStorage s = vt::closedCylinderStorage(2.0, 5.0);
    s.vertices.push_back(Vertex{VertexId(s.faces.front().id.namespaceWord(), std::numeric_limits<std::uint64_t>::max()),
                                geometry::Point3(0, 0, 0), std::nullopt});
    try {
        (void)unseamPeriodicFaces(*vt::publish(s));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Seam placement exhausted its identities");
    }
}

}  // namespace
}  // namespace morvi::topology
