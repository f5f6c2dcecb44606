#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/curves/elliptical_curve.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/pcurves/parameter_circle.h"
#include "geometry/pcurves/parameter_line.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/seams/seams_fixtures.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/seams/seam_analysis.h"
#include "topology/seams/seam_placement.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using geometry::ParameterLine;
using geometry::ParameterPoint2;
namespace vt = validation_testing;
namespace st = seams_testing;

using geometry::twoPi;

using seams_testing::defaultPolicy;

const geometry::CylindricalSurface& cylinderOf(const Brep& brep, const FaceId& face) {
    return std::get<geometry::CylindricalSurface>(brep.findSurface(brep.findFace(face)->surface)->value());
}

double frameAngle(const geometry::CylindricalSurface& surface) {
    const geometry::Direction3& x = surface.placement().xDirection();
    double angle = std::atan2(x.y(), x.x());
    return angle < 0 ? angle + twoPi : angle;
}

// The edges of the face's outer loop in order.
std::vector<EdgeId> outerEdges(const Brep& brep, const FaceId& faceId) {
    const Face* face = brep.findFace(faceId);
    const Loop* loop = brep.findLoop(brep.findFaceBound(face->bounds.front())->loop);
    std::vector<EdgeId> edges;
    for (const EdgeUseId& use : loop->edgeUses) edges.push_back(brep.findEdgeUse(use)->edge);
    return edges;
}

void expectValid(const Brep& brep) {
    const BrepValidationReport report = validateBrep(brep, defaultPolicy);
    EXPECT_TRUE(report.valid);
    for (const BrepDiagnostic& d : report.diagnostics)
        ADD_FAILURE() << "stage " << d.stage << " code " << d.code << " entity " << d.primary.id.second << ": "
                      << d.detail;
}

// One outer loop in which exactly one edge, the seam, is used twice.
void expectOneSeamBand(const Brep& brep, const FaceId& face, double seamAngle, std::size_t loopSize = 4) {
    const std::vector<EdgeId> loop = outerEdges(brep, face);
    ASSERT_EQ(loop.size(), loopSize);
    std::map<EdgeId, int> uses;
    for (const EdgeId& edge : loop) ++uses[edge];
    std::set<EdgeId> twice;
    for (const auto& [edge, count] : uses) {
        EXPECT_LE(count, 2);
        if (count == 2) twice.insert(edge);
    }
    EXPECT_EQ(twice.size(), 1u);
    EXPECT_EQ(brep.findFace(face)->bounds.size(), 1u);
    EXPECT_NEAR(frameAngle(cylinderOf(brep, face)), seamAngle, 1e-12);
    EXPECT_EQ(analyseFacePeriodicity(brep).seamEdges, twice);
}

TEST(SeamPlacement, BandWithoutSeamGetsOneThroughItsSharedVertexAngle) {
    const st::SeamlessBand band = st::seamlessBand(0.5, 0.5);
    const auto brep = makeBrep(band.storage);
    const std::shared_ptr<const Brep> placed = normaliseSeams(*brep, defaultPolicy);
    ASSERT_NE(placed, nullptr);
    expectOneSeamBand(*placed, band.band, 0.5);
    // Both rims kept their edges: nothing was split.
    const std::vector<EdgeId> loop = outerEdges(*placed, band.band);
    EXPECT_EQ(std::set<EdgeId>({loop[0], loop[2]}), std::set<EdgeId>({band.bottom, band.top}));
    expectValid(*placed);
    // A band that already has its one seam is left alone.
    EXPECT_EQ(normaliseSeams(*placed, defaultPolicy), nullptr);
}

TEST(SeamPlacement, RimVertexAtAnotherAngleIsSplitWithItsReplacementRecords) {
    const st::SeamlessBand band = st::seamlessBand(0.5, 2.0);
    const auto brep = makeBrep(band.storage);
    const std::optional<SeamPlacement> placement =
        placeSeam(*brep, *brep->findFace(band.band), {}, {}, defaultPolicy, true);
    ASSERT_TRUE(placement.has_value());
    expectOneSeamBand(*placement->brep, band.band, 0.5, 5);
    // The top rim was split at 0.5: two arcs and one new vertex, plus the seam.
    ASSERT_EQ(placement->replacements.size(), 4u);
    const TopologySourceRef top{IdentityWords::of(band.top), topologyEdgeKind};
    EXPECT_EQ(placement->replacements[0].kind, topologyEdgeKind);
    EXPECT_EQ(placement->replacements[1].kind, topologyEdgeKind);
    EXPECT_EQ(placement->replacements[2].kind, topologyVertexKind);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(placement->replacements[i].sources, std::vector<TopologySourceRef>{top});
    EXPECT_EQ(placement->replacements[3].kind, topologyEdgeKind);
    EXPECT_TRUE(placement->replacements[3].sources.empty());
    EXPECT_EQ(placement->brep->findEdge(band.top), nullptr);
    EXPECT_NE(placement->brep->findEdge(band.bottom), nullptr);
    // Every new identity lies in the face's namespace, above the old ones.
    for (const TopologyReplacement& r : placement->replacements) {
        EXPECT_EQ(r.newId.namespaceWord, band.band.namespaceWord());
        EXPECT_GT(r.newId.value, brep->storage.bodies.back().id.value());
    }
    expectValid(*placement->brep);
    // The input is untouched.
    EXPECT_NE(brep->findEdge(band.top), nullptr);
}

TEST(SeamPlacement, ProtectedVerticesPushTheSeamIntoTheWidestFreeGap) {
    const st::SeamlessBand band = st::seamlessBand(0.5, 0.5);
    const auto brep = makeBrep(band.storage);
    const Edge* bottom = brep->findEdge(band.bottom);
    const std::optional<SeamPlacement> placement =
        placeSeam(*brep, *brep->findFace(band.band), {}, {bottom->start}, defaultPolicy, true);
    ASSERT_TRUE(placement.has_value());
    // Blocked around 0.5: the widest gap runs from 0.5 + 1e-6 to 2 pi.
    const double expected = (0.5 + 1e-6) + (twoPi - (0.5 + 1e-6)) / 2;
    expectOneSeamBand(*placement->brep, band.band, expected, 6);
    EXPECT_EQ(placement->replacements.size(), 7u);  // both rims split, then the seam
    expectValid(*placement->brep);
}

std::shared_ptr<const Brep> bandWithHole(const st::SeamlessBand& band, double a, double b) {
    return makeBrep(st::withHole(band.storage, band.band, a, b));
}

TEST(SeamPlacement, HolesBlockTheirAnglesAndTheSeamTakesTheWidestGap) {
    const st::SeamlessBand band = st::seamlessBand(0.5, 0.5);
    // The hole covers [0.2, 6.1]: the gaps are [0, 0.2) and (6.1, 2 pi], the
    // first one wider, and both rims must be split there.
    const auto holed = bandWithHole(band, 0.2, 6.1);
    const std::optional<SeamPlacement> placement =
        placeSeam(*holed, *holed->findFace(band.band), {}, {}, defaultPolicy, false);
    ASSERT_TRUE(placement.has_value());
    const double expected = (0.2 - 1e-6) / 2;
    EXPECT_NEAR(frameAngle(cylinderOf(*placement->brep, band.band)), expected, 1e-12);
    EXPECT_EQ(placement->replacements.size(), 7u);
    const Face* face = placement->brep->findFace(band.band);
    ASSERT_EQ(face->bounds.size(), 2u);
    EXPECT_EQ(placement->brep->findFaceBound(face->bounds[1])->role, FaceBoundRole::inner);
    // The hole's p-curves moved with the surface's origin.
    for (const PCurve& pcurve : placement->brep->storage.pCurves) {
        if (pcurve.surface != face->surface) continue;
        const double u = pcurve.curve.evaluate(pcurve.curve.domain().lower).point.u;
        EXPECT_GE(u, -1e-9);
        EXPECT_LE(u, twoPi + 1e-9);
    }

    // A hole all the way round leaves no gap of 1e-5.
    const auto closed = bandWithHole(band, 0.0, twoPi - 5e-6);
    EXPECT_FALSE(placeSeam(*closed, *closed->findFace(band.band), {}, {}, defaultPolicy, false).has_value());
}

TEST(SeamPlacement, ShapesItCannotImproveGiveNoPlacement) {
    struct Case {
        const char* name;
        std::function<BrepStorage()> make;
        bool passSeam;
    };
    const std::vector<Case> cases{
        {"one seam already at the origin", [] { return vt::closedCylinderStorage(2.0, 5.0); }, true},
        {"cone of a partial turn",
         [] {
             BrepStorage s = vt::frustumStorage(1.0, 3.0, 0.4);
             for (geometry::AnalyticSurface& surface : s.surfaces) {
                 if (const auto* cone = std::get_if<geometry::ConicalSurface>(&surface.value()))
                     surface = geometry::ConicalSurface(cone->id(), cone->placement(), cone->referenceRadius(),
                                                        cone->semiAngle(), {{0.0, 3.0}, cone->domain().v});
             }
             return s;
         },
         true},
        {"planar face", [] { return vt::boxStorage(); }, false},
        {"sphere", [] { return vt::sphereStorage(3.0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto brep = vt::publish(c.make());
        const Face& face = brep->storage.faces.front();
        const std::set<EdgeId> seams = c.passSeam ? analyseFacePeriodicity(*brep).seamEdges : std::set<EdgeId>{};
        EXPECT_FALSE(placeSeam(*brep, face, seams, {}, defaultPolicy, true).has_value());
    }
}

TEST(SeamPlacement, RimsThatCannotBeCutExactlyGiveNoPlacement) {
    // The top rim must be split at the bottom vertex's angle; as an ellipse
    // (even a round one) it cannot be cut into exact pieces.
    st::SeamlessBand band = st::seamlessBand(0.5, 2.0);
    for (geometry::AnalyticCurve& curve : band.storage.curves) {
        const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value());
        if (circle == nullptr || circle->placement().origin().z() == 0.0) continue;
        curve = geometry::EllipticalCurve(circle->id(), circle->placement(), 2.0, 2.0, circle->domain());
    }
    const auto brep = makeBrep(band.storage);
    EXPECT_FALSE(placeSeam(*brep, *brep->findFace(band.band), {}, {}, defaultPolicy, false).has_value());

    // A rim p-curve that is not a parameter line cannot be split either.
    st::SeamlessBand curved = st::seamlessBand(0.5, 2.0);
    for (PCurve& pcurve : curved.storage.pCurves) {
        if (pcurve.edge != curved.top) continue;
        const geometry::ParameterDomain d = pcurve.curve.domain();
        pcurve.curve = geometry::ParameterBSplineCurve(
            1, {geometry::ParameterPoint2(d.lower, 3.0), geometry::ParameterPoint2(d.upper, 3.0)}, {d.lower, d.upper},
            {2, 2}, false, false);
    }
    const auto splined = makeBrep(curved.storage);
    EXPECT_FALSE(placeSeam(*splined, *splined->findFace(curved.band), {}, {}, defaultPolicy, false).has_value());
}

TEST(SeamPlacement, BandThinnerThanTheToleranceGetsNoSeam) {
    const st::SeamlessBand thin = st::seamlessBand(0.5, 0.5, 51, 5e-6);
    const auto brep = makeBrep(thin.storage);
    EXPECT_FALSE(placeSeam(*brep, *brep->findFace(thin.band), {}, {}, defaultPolicy, false).has_value());
    // Just above the linear tolerance the seam is made.
    const st::SeamlessBand narrow = st::seamlessBand(0.5, 0.5, 51, 2e-5);
    const auto narrowBrep = makeBrep(narrow.storage);
    EXPECT_TRUE(placeSeam(*narrowBrep, *narrowBrep->findFace(narrow.band), {}, {}, defaultPolicy, false).has_value());
}

TEST(SeamPlacement, ExhaustedNamespaceThrowsAndNormalisationSkipsTheFace) {
    st::SeamlessBand band = st::seamlessBand(0.5, 2.0);
    const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
    band.storage.vertices.push_back(
        Vertex{VertexId(band.band.namespaceWord(), last), geometry::Point3(9, 9, 9), std::nullopt});
    const auto brep = makeBrep(band.storage);
    try {
        (void)placeSeam(*brep, *brep->findFace(band.band), {}, {}, defaultPolicy, false);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Seam placement exhausted its identities");
    }
    EXPECT_EQ(normaliseSeams(*brep, defaultPolicy), nullptr);
}

TEST(SeamPlacement, BuilderPlacesSeamsWhenAsked) {
    installSeamNormalisation();
    const st::SeamlessBand band = st::seamlessBand(1.0, 1.0);
    BrepBuilder builder = BrepBuilder::editBrep(*makeBrep(band.storage), defaultPolicy, standardBrepLimits());
    builder.placeSeamsOnBuild = true;
    const BrepBuildResult built = builder.build();
    ASSERT_NE(built.brep, nullptr);
    expectOneSeamBand(*built.brep, band.band, 1.0);
}

TEST(SeamPlacement, PruningKeepsWhatABodyReachesAndDropsTheRest) {
    BrepStorage s = vt::closedCylinderStorage(2.0, 5.0);
    const BrepStorage original = s;
    const Face orphanFace{FaceId(21, 800), s.faces.front().surface, s.faces.front().bounds, true, std::nullopt};
    s.faces.push_back(orphanFace);
    s.shells.push_back(Shell{ShellId(21, 801), {FaceId(21, 800)}, ShellRole::outer, true, std::nullopt});
    s.edges.push_back(
        Edge{EdgeId(21, 802), s.curves.front().id(), s.vertices.front().id, VertexId(21, 803), true, std::nullopt});
    s.vertices.push_back(Vertex{VertexId(21, 803), geometry::Point3(1, 2, 3), std::nullopt});
    s.pCurves.push_back(PCurve{PCurveId(21, 804), s.edges.front().id, SurfaceId(21, 805), 0,
                               ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, 1.0}), std::nullopt});
    pruneUnreachableEntities(s);
    EXPECT_EQ(s.shells.size(), original.shells.size());
    EXPECT_EQ(s.faces.size(), original.faces.size());
    EXPECT_EQ(s.edges.size(), original.edges.size());
    EXPECT_EQ(s.vertices.size(), original.vertices.size());
    EXPECT_EQ(s.pCurves.size(), original.pCurves.size());
    EXPECT_EQ(s.curves.size(), original.curves.size());
    EXPECT_EQ(s.surfaces.size(), original.surfaces.size());
    for (std::size_t i = 0; i < s.edges.size(); ++i) EXPECT_EQ(s.edges[i].id, original.edges[i].id);

    // Without its body everything but the body table goes.
    BrepStorage lost = vt::closedCylinderStorage(2.0, 5.0);
    lost.bodies.front().shells.clear();
    pruneUnreachableEntities(lost);
    EXPECT_EQ(lost.bodies.size(), 1u);
    EXPECT_TRUE(lost.shells.empty() && lost.faces.empty() && lost.edges.empty() && lost.curves.empty() &&
                lost.surfaces.empty() && lost.pCurves.empty() && lost.vertices.empty() && lost.loops.empty());
}

TEST(SeamPlacement, PcurveHelpersShiftAndOrientExactly) {
    const ParameterLine line(ParameterPoint2(1.0, 2.0), {0.5, 1.0}, {0.0, 2.0});
    const geometry::ParameterCircle circle(ParameterPoint2(3.0, 1.0), {1.0, 0.0}, {0.0, 1.0}, {0.0, 1.5});
    for (const geometry::ParametricCurve& curve :
         {geometry::ParametricCurve(line), geometry::ParametricCurve(circle)}) {
        const geometry::ParametricCurve moved = translatedPCurve(curve, -1.25);
        EXPECT_EQ(moved.kind(), curve.kind());
        EXPECT_EQ(moved.domain(), curve.domain());
        for (double t : {0.0, 0.7, 1.5}) {
            EXPECT_NEAR(moved.evaluate(t).point.u, curve.evaluate(t).point.u - 1.25, 1e-14);
            EXPECT_NEAR(moved.evaluate(t).point.v, curve.evaluate(t).point.v, 1e-14);
        }
    }
    EXPECT_EQ(orientedPCurveEnds(line, true), (std::array<double, 4>{1.0, 2.0, 2.0, 4.0}));
    EXPECT_EQ(orientedPCurveEnds(line, false), (std::array<double, 4>{2.0, 4.0, 1.0, 2.0}));
}

}  // namespace
}  // namespace morvi::topology
