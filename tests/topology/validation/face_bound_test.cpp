#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/face_bound_check.h"
#include "topology/trims/periodic_face_loops.h"
#include "topology/validation/kernel_stages.h"

namespace morvi::topology {
namespace {

using namespace validation_testing;
using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::Point3;

using geometry::twoPi;

struct Hole {
    Point3 centre;
    double radius;
    double startAngle = 0.0;
};

struct Disc {
    double radius;
};

// A planar sheet face on z = 0 (normal +z): an outer polygon of straight
// edges, or a full circle, and circular holes running clockwise.
BrepStorage planarSheet(const std::vector<Point3>& outer, const std::vector<Hole>& holes, Disc disc = {0.0}) {
    BrepBuilder builder(31, {}, standardBrepLimits());
    std::vector<FaceBoundId> bounds;
    std::vector<EdgeUseId> uses;
    if (disc.radius > 0) {
        const AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
        const VertexId v = builder.addVertex(Point3(disc.radius, 0, 0));
        uses.push_back(
            builder.addEdgeUse(builder.addEdge(builder.addCircle(frame, disc.radius, {0.0, twoPi}), v, v), true));
    } else {
        std::vector<VertexId> vertices;
        for (const Point3& p : outer) vertices.push_back(builder.addVertex(p));
        for (std::size_t i = 0; i < outer.size(); ++i) {
            const Point3& a = outer[i];
            const Point3& b = outer[(i + 1) % outer.size()];
            const CurveId line = builder.addLine(a, Direction3(b - a), {0.0, (b - a).length()});
            uses.push_back(
                builder.addEdgeUse(builder.addEdge(line, vertices[i], vertices[(i + 1) % outer.size()]), true));
        }
    }
    bounds.push_back(builder.addFaceBound(builder.addLoop(uses), FaceBoundRole::outer, true));
    for (const Hole& hole : holes) {
        const Direction3 start(std::cos(hole.startAngle), std::sin(hole.startAngle), 0);
        const AxisPlacement3 frame(hole.centre, Direction3(0, 0, 1), start);
        const VertexId v = builder.addVertex(hole.centre + start.vector() * hole.radius);
        const EdgeId rim = builder.addEdge(builder.addCircle(frame, hole.radius, {0.0, twoPi}), v, v);
        bounds.push_back(
            builder.addFaceBound(builder.addLoop({builder.addEdgeUse(rim, false)}), FaceBoundRole::inner, true));
    }
    const SurfaceId plane = builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const FaceId face = builder.addFace(plane, bounds, true);
    builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, false);
    return builder.brep().storage;
}

std::vector<Point3> rectangle(double sx, double sy) {
    return {Point3(0, 0, 0), Point3(sx, 0, 0), Point3(sx, sy, 0), Point3(0, sy, 0)};
}

// The stage-4 findings of the first face, at tolerance t.
BrepValidationReport faceFindings(const BrepStorage& storage, double t = 1e-5, std::size_t face = 0) {
    const auto brep = publish(storage);
    BrepValidationReport report;
    report.tolerance = t;
    checkFaceBoundsWithLift(*brep, brep->storage.faces[face], groupPCurvesByEdgeAndSurface(*brep), report, nullptr);
    return report;
}

using validation_testing::detailsOf;

const std::string degenerate = "Face bound is degenerate for the planar subset";
const std::string orientation = "Outer and inner face-bound orientation is inconsistent with the face";
const std::string selfIntersecting = "Planar face bound self-intersects";
const std::string holeOutside = "Inner face bound is outside or intersects another face bound";

TEST(ValidationFaceBounds, PlanarBoundsAreCheckedForSizeTurningAndCrossings) {
    struct Case {
        const char* name;
        BrepStorage storage;
        std::vector<std::string> findings;
    };
    BrepStorage clockwise = planarSheet(rectangle(1, 1), {});
    std::reverse(clockwise.loops[0].edgeUses.begin(), clockwise.loops[0].edgeUses.end());
    for (EdgeUse& use : clockwise.edgeUses) use.orientation = false;
    BrepStorage clockwiseTurnedFace = clockwise;
    clockwiseTurnedFace.faces[0].sameSense = false;
    const std::vector<Case> cases{
        {"millimetre square", planarSheet(rectangle(1e-3, 1e-3), {}), {}},
        {"sliver", planarSheet(rectangle(1, 1e-11), {}), {degenerate}},
        {"clockwise outer bound", clockwise, {orientation}},
        {"clockwise outer bound on a turned face", clockwiseTurnedFace, {}},
        {"figure eight",
         planarSheet({Point3(0, 0, 0), Point3(2, 2, 0), Point3(2, 0, 0), Point3(0, 2, 0)}, {}),
         {degenerate, selfIntersecting}},
        {"hole well inside", planarSheet(rectangle(4, 4), {{Point3(2, 2, 0), 1}}), {}},
        {"hole outside", planarSheet(rectangle(4, 4), {{Point3(9, 2, 0), 1}}), {holeOutside}},
        {"hole tangent to the outer bound", planarSheet(rectangle(4, 4), {{Point3(3, 2, 0), 1}}), {holeOutside}},
        {"overlapping holes: the second is reported",
         planarSheet(rectangle(10, 10), {{Point3(3, 5, 0), 2}, {Point3(5, 5, 0), 2}, {Point3(8, 8, 0), 1}}),
         {holeOutside}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BrepValidationReport report = faceFindings(c.storage);
        EXPECT_EQ(detailsOf(report), c.findings);
        for (const BrepDiagnostic& d : report.diagnostics) {
            EXPECT_EQ(d.stage, 4);
            EXPECT_EQ(d.secondary, makeEntityRef(BrepEntityKind::face, c.storage.faces[0].id));
        }
    }
    // The reported hole is the second of the overlapping pair.
    const BrepStorage overlapping = planarSheet(rectangle(10, 10), {{Point3(3, 5, 0), 2}, {Point3(5, 5, 0), 2}});
    const BrepValidationReport report = faceFindings(overlapping);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].primary, makeEntityRef(BrepEntityKind::faceBound, overlapping.faces[0].bounds[2]));
}

TEST(ValidationFaceBounds, OuterBoundCountDecidesBeforeAnyContainment) {
    BrepStorage none = planarSheet(rectangle(4, 4), {{Point3(2, 2, 0), 1}});
    none.faceBounds[0].role = FaceBoundRole::inner;
    const BrepValidationReport noneReport = faceFindings(none);
    ASSERT_FALSE(noneReport.diagnostics.empty());
    EXPECT_EQ(noneReport.diagnostics.back().detail, "Face has no outer bound");
    EXPECT_EQ(noneReport.diagnostics.back().primary, makeEntityRef(BrepEntityKind::face, none.faces[0].id));
    EXPECT_EQ(noneReport.diagnostics.back().secondary, BrepEntityRef{});

    // A second outer bound far outside: counted, never tested for nesting.
    BrepStorage two = planarSheet(rectangle(4, 4), {{Point3(20, 2, 0), 1}});
    two.faceBounds[1].role = FaceBoundRole::outer;
    EXPECT_EQ(detailsOf(faceFindings(two)),
              (std::vector<std::string>{orientation, "Face has more than one outer bound"}));
}

TEST(ValidationFaceBounds, SampledHoleNearACurvedOuterBoundIsSettledByExactSampling) {
    // The hole reaches radius 0.99 midway between two of the outer circle's
    // sixteen samples, where their chord runs at 0.981.
    const double direction = twoPi / 32;
    const Hole hole{Point3(0.79 * std::cos(direction), 0.79 * std::sin(direction), 0), 0.2, direction};
    const BrepStorage disc = planarSheet({}, {hole}, Disc{1.0});
    EXPECT_TRUE(faceFindings(disc).diagnostics.empty());
    const KernelFlagScope beforeExactSampling(&KernelContext::revisionFlag15c, false);
    EXPECT_EQ(detailsOf(faceFindings(disc)), std::vector<std::string>{holeOutside});
}

TEST(ValidationFaceBounds, HoleWithinToleranceOfALongEdgeIsAcceptedAsWritten) {
    // The nesting tests compare unnormalised cross products with the
    // tolerance: along a 1000 mm edge a hole 2e-6 mm away (a fifth of the
    // tolerance) is not seen to touch. Stored documents rely on this rule.
    const Hole nearEdge{Point3(500, 1 + 2e-6, 0), 1, -std::numbers::pi / 2};
    EXPECT_TRUE(faceFindings(planarSheet(rectangle(1000, 1000), {nearEdge})).diagnostics.empty());
    // A hole touching that edge within a hundredth of the tolerance is seen.
    const Hole touching{Point3(500, 1 + 1e-10, 0), 1, -std::numbers::pi / 2};
    EXPECT_EQ(detailsOf(faceFindings(planarSheet(rectangle(1000, 1000), {touching}))),
              std::vector<std::string>{holeOutside});
}

TEST(ValidationFaceBounds, HoleClearOfAShortEdgeLooksTouchingUntilTestedExactly) {
    // Near a 2.8 mm edge the tolerant test's band is 3.5 tolerances wide: a
    // hole 5 tolerances clear of it looks touching. The exact test of planar
    // faces (revision 15 on) measures the distance and accepts it.
    const double clearance = 2e-4 + 5e-5;
    const double offset = clearance / std::sqrt(2.0);
    const Hole hole{Point3(1e-3 - offset, 1e-3 - offset, 0), 2e-4, std::numbers::pi / 4};
    const BrepStorage triangle = planarSheet({Point3(0, 0, 0), Point3(2e-3, 0, 0), Point3(0, 2e-3, 0)}, {hole});
    EXPECT_TRUE(faceFindings(triangle).diagnostics.empty());
    const KernelFlagScope beforeExactTest(&KernelContext::revisionFlag15c, false);
    EXPECT_EQ(detailsOf(faceFindings(triangle)), std::vector<std::string>{holeOutside});
}

// At the revision new documents are evaluated with, nesting measures the
// distance of a hole from the bound against the linear tolerance, whatever
// the edge's length; the older revisions keep the rule above.
TEST(ValidationFaceBounds, NewestRevisionMeasuresHoleClearanceAsADistance) {
    const double t = 1e-5;
    auto nearLongEdge = [](double gap) {
        return planarSheet(rectangle(1000, 1000), {{Point3(500, 1 + gap, 0), 1, -std::numbers::pi / 2}});
    };
    auto nearShortEdge = [](double gap) {
        const double offset = (2e-4 + gap) / std::sqrt(2.0);
        return planarSheet({Point3(0, 0, 0), Point3(2e-3, 0, 0), Point3(0, 2e-3, 0)},
                           {{Point3(1e-3 - offset, 1e-3 - offset, 0), 2e-4, std::numbers::pi / 4}});
    };
    struct Case {
        const char* name;
        BrepStorage sheet;
        bool acceptedBefore;
        bool acceptedNewest;
    };
    const Case cases[] = {
        {"a fifth of the tolerance from a 1000 mm edge", nearLongEdge(t / 5), true, false},
        {"5 tolerances clear of a 1000 mm edge", nearLongEdge(5 * t), true, true},
        {"5 tolerances clear of a 2.8 mm edge", nearShortEdge(5 * t), false, true},
        {"a fifth of the tolerance from a 2.8 mm edge", nearShortEdge(t / 5), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const GeometryRevisionScope before(14);
            EXPECT_EQ(faceFindings(c.sheet, t).diagnostics.empty(), c.acceptedBefore);
        }
        const GeometryRevisionScope newest(geometry::kNewestGeometryRevision);
        EXPECT_EQ(detailsOf(faceFindings(c.sheet, t)),
                  c.acceptedNewest ? std::vector<std::string>{} : std::vector<std::string>{holeOutside});
    }
}

TEST(ValidationFaceBounds, CurvedFacesUseTheirPCurvesOrTheirDevelopedProjection) {
    EXPECT_TRUE(faceFindings(closedCylinderStorage(2, 3, true)).diagnostics.empty());
    EXPECT_TRUE(faceFindings(closedCylinderStorage(2, 3, false)).diagnostics.empty());
    EXPECT_TRUE(faceFindings(sphereStorage(2)).diagnostics.empty());
    EXPECT_TRUE(faceFindings(torusStorage(4, 1)).diagnostics.empty());
    EXPECT_TRUE(faceFindings(splineTopBoxStorage(), 1e-5, 1).diagnostics.empty());

    // A band whose seam p-curves are swapped jumps across its own rims in
    // (u, v).
    BrepStorage swapped = closedCylinderStorage(2, 3, true);
    std::swap(swapped.pCurves[2].occurrence, swapped.pCurves[3].occurrence);
    EXPECT_EQ(detailsOf(faceFindings(swapped)), (std::vector<std::string>{orientation, selfIntersecting}));
}

TEST(ValidationFaceBounds, RetryOnLiftedBoundsReplacesTheFirstFindings) {
    // A cylinder without p-curves whose band loop is reversed: the first try
    // and the retry on lifted bounds agree, and only the retry's findings stay.
    BrepStorage s = closedCylinderStorage(2, 3, false);
    std::reverse(s.loops[0].edgeUses.begin(), s.loops[0].edgeUses.end());
    for (const EdgeUseId& id : s.loops[0].edgeUses)
        for (EdgeUse& use : s.edgeUses)
            if (use.id == id) use.orientation = !use.orientation;
    EXPECT_EQ(detailsOf(faceFindings(s)), std::vector<std::string>{orientation});
}

TEST(ValidationFaceBounds, StageReplaysFaceResultsByContentKey) {
    // The key names identities only: a plane turned over under the same
    // identity replays the first candidate's clean result.
    const BrepStorage box = boxStorage();
    BrepStorage turned = box;
    const auto& plane = std::get<geometry::PlanarSurface>(turned.surfaces[0].value());
    turned.surfaces[0] =
        geometry::PlanarSurface(plane.id(), plane.placement().origin(), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const BrepValidationPolicy policy;
    BrepValidationReport fresh;
    fresh.tolerance = 1e-5;
    EXPECT_FALSE(checkFacesStage(*publish(turned), fresh, policy, nullptr));
    EXPECT_EQ(detailsOf(fresh), std::vector<std::string>{orientation});

    BrepValidationCache cache;
    BrepValidationReport first;
    first.tolerance = 1e-5;
    EXPECT_TRUE(checkFacesStage(*publish(box), first, policy, &cache.state()));
    BrepValidationReport replayed;
    replayed.tolerance = 1e-5;
    EXPECT_TRUE(checkFacesStage(*publish(turned), replayed, policy, &cache.state()));
    EXPECT_EQ(replayed.stage, 4);

    // Findings replay in their stored order.
    BrepValidationCache second;
    BrepValidationReport once;
    once.tolerance = 1e-5;
    checkFacesStage(*publish(turned), once, policy, &second.state());
    BrepValidationReport twice;
    twice.tolerance = 1e-5;
    checkFacesStage(*publish(turned), twice, policy, &second.state());
    EXPECT_EQ(once.diagnostics, twice.diagnostics);
}

TEST(ValidationFaceBounds, StageIsCancelledBeforeEveryFace) {
    int calls = 0;
    BrepValidationPolicy policy;
    policy.cancel = [&] { return ++calls > 3; };
    BrepValidationReport report;
    report.tolerance = 1e-5;
    EXPECT_THROW(
        {
            try {
                (void)checkFacesStage(*publish(boxStorage()), report, policy, nullptr);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "B-rep validation was cancelled");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(calls, 4);
}

TEST(ValidationFaceBounds, LiftedPolygonMissingFromTheMapIsAnError) {
    const auto brep = publish(planarSheet(rectangle(1, 1), {}));
    BrepValidationReport report;
    report.tolerance = 1e-5;
    const LiftedBoundPolygons lifted;
    EXPECT_THROW(checkFaceBounds(*brep, brep->storage.faces[0], {}, report, nullptr, &lifted), std::out_of_range);
}

}  // namespace
}  // namespace morvi::topology

namespace morvi::topology {
namespace {

std::pair<PlanePoint, PlanePoint> extent(const BoundPolygon& polygon) {
    PlanePoint lo{1e300, 1e300};
    PlanePoint hi{-1e300, -1e300};
    for (const PlanePoint& p : polygon) {
        lo = {std::min(lo.u, p.u), std::min(lo.v, p.v)};
        hi = {std::max(hi.u, p.u), std::max(hi.v, p.v)};
    }
    return {lo, hi};
}

TEST(ValidationFaceBounds, PCurvePolygonsAreDevelopedIntoLengths) {
    const auto torus = publish(torusStorage(10, 2));
    const PCurveGroups groups = groupPCurvesByEdgeAndSurface(*torus);
    const Face& face = torus->storage.faces[0];
    const FaceBound& bound = torus->storage.faceBounds[0];
    const std::optional<BoundPolygon> scaled = pcurveBoundPolygon(*torus, face, bound, groups, nullptr);
    ASSERT_TRUE(scaled.has_value());
    EXPECT_EQ(scaled->size(), 32u);
    const auto [lo, hi] = extent(*scaled);
    EXPECT_NEAR(lo.u, 0.0, 1e-12);
    EXPECT_NEAR(hi.u, 8 * twoPi, 1e-12);
    EXPECT_NEAR(hi.v, 2 * twoPi, 1e-12);
    {
        const KernelFlagScope beforeRevision18(&KernelContext::revisionFlag18, false);
        const auto [rawLo, rawHi] = extent(*pcurveBoundPolygon(*torus, face, bound, groups, nullptr));
        EXPECT_NEAR(rawHi.u, twoPi, 1e-12);
        EXPECT_NEAR(rawHi.v, twoPi, 1e-12);
    }
    const auto cylinder = publish(closedCylinderStorage(5, 3, true));
    const auto [cLo, cHi] =
        extent(*pcurveBoundPolygon(*cylinder, cylinder->storage.faces[0], cylinder->storage.faceBounds[0],
                                   groupPCurvesByEdgeAndSurface(*cylinder), nullptr, 4));
    EXPECT_NEAR(cHi.u, 5 * twoPi, 1e-12);
    EXPECT_NEAR(cHi.v, 3.0, 1e-12);

    // A use whose p-curve occurrence is missing cannot be sampled.
    BrepStorage oneSeamCurve = closedCylinderStorage(5, 3, true);
    oneSeamCurve.pCurves.pop_back();
    const auto missing = publish(oneSeamCurve);
    EXPECT_FALSE(pcurveBoundPolygon(*missing, missing->storage.faces[0], missing->storage.faceBounds[0],
                                    groupPCurvesByEdgeAndSurface(*missing), nullptr)
                     .has_value());
}

TEST(ValidationFaceBounds, ProjectionKeepsAnglesContinuousAcrossTheSeam) {
    const geometry::AnalyticSurface cylinder = geometry::CylindricalSurface(
        SurfaceId(1, 1), AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 2,
        {{0.0, twoPi}, {0.0, 5.0}});
    std::vector<Point3> arc;
    for (int k = -3; k <= 3; ++k) arc.emplace_back(2 * std::cos(0.1 * k), 2 * std::sin(0.1 * k), 1.0);
    const BoundPolygon developed = projectToFaceParameters(arc, cylinder);
    ASSERT_EQ(developed.size(), 7u);
    for (std::size_t i = 1; i < developed.size(); ++i) EXPECT_NEAR(developed[i].u - developed[i - 1].u, 0.2, 1e-12);
    EXPECT_NEAR(developed[0].u, 2 * (twoPi - 0.3), 1e-12);

    // The same arcs as the loops of a face: not winding, so lifted side by
    // side into one period and not cut.
    const auto loops = periodicFaceLoops(cylinder, {arc, arc}, true);
    ASSERT_TRUE(loops.has_value());
    EXPECT_FALSE(loops->cutOpen);
    EXPECT_NEAR(loops->uScale, 2.0, 1e-15);
    EXPECT_NEAR(loops->vScale, 1.0, 1e-15);
    ASSERT_EQ(loops->loops.size(), 2u);
    EXPECT_NEAR(loops->loops[1][6].parameter.u - loops->loops[1][0].parameter.u, 0.6, 1e-12);

    const geometry::AnalyticSurface plane =
        geometry::PlanarSurface(SurfaceId(1, 2), Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    EXPECT_FALSE(periodicFaceLoops(plane, {arc}, true).has_value());
}

}  // namespace
}  // namespace morvi::topology
