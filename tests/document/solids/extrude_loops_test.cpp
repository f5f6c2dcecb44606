#include "document/solids/extrude_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"
#include "topology/features/extrude/extruded_body.h"

namespace morvi::document {
namespace extrude_loops_test {

using geometry::ParameterPoint2;
using std::numbers::pi;
using testing::arcCurve;
using testing::circleCurve;
using testing::curveId;
using testing::ellipseCurve;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
using testing::splineCurve;
constexpr std::uint64_t kNamespace = 77;

// The first region of the sketch's profile as builder loops.
std::vector<ExtrusionLoop> profileLoops(const SketchFeature& sketch, std::size_t region = 0) {
    SketchProfileOptions options;
    options.topologyTolerance = 1e-5;
    const SketchProfileResult profile = sketchProfile(sketch, options);
    EXPECT_TRUE(profile.diagnostics.empty());
    if (profile.regions.size() <= region) return {};
    const ProfileRegion& chosen = profile.regions[region];
    std::vector<ExtrusionLoop> loops{{chosen.outer.members, true}};
    for (const ProfileLoop& hole : chosen.holes) loops.push_back({hole.members, true});
    return loops;
}

std::shared_ptr<const topology::Brep> extrudeProfile(const SketchFeature& sketch, double start, double end,
                                                     bool circleTopology = false) {
    return extrudeLoops(sketch, profileLoops(sketch), start, end, {}, kNamespace, circleTopology, false);
}

std::string refusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no refusal";
}

struct Counts {
    std::size_t vertices, edges, faces, shells, bodies;
    friend bool operator==(const Counts&, const Counts&) = default;
};
Counts countsOf(const topology::Brep& brep) {
    const topology::BrepStorage& s = brep.storage;
    return {s.vertices.size(), s.edges.size(), s.faces.size(), s.shells.size(), s.bodies.size()};
}
void PrintTo(const Counts& c, std::ostream* out) {
    *out << c.vertices << " vertices, " << c.edges << " edges, " << c.faces << " faces, " << c.shells << " shells, "
         << c.bodies << " bodies";
}

std::size_t surfacesOfKind(const topology::Brep& brep, geometry::SurfaceKind kind) {
    std::size_t count = 0;
    for (const topology::Face& face : brep.storage.faces)
        if (brep.findSurface(face.surface)->kind() == kind) ++count;
    return count;
}

void expectRelativelyNear(double actual, double expected, double relative) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * relative);
}

TEST(ExtrudeLoops, RectangleGivesSixPlanarFacesInTheOrderOfCreation) {
    const SketchFeature sketch = planarSketch(polygonCurves(1, {{0, 0}, {10, 0}, {10, 20}, {0, 20}}));
    const auto brep = extrudeProfile(sketch, 0.0, 5.0);
    ASSERT_TRUE(brep);
    EXPECT_EQ(countsOf(*brep), (Counts{8, 12, 6, 1, 1}));
    EXPECT_EQ(surfacesOfKind(*brep, geometry::SurfaceKind::planar), 6u);
    const topology::BrepStorage& s = brep->storage;
    for (const topology::Face& face : s.faces) EXPECT_TRUE(face.sameSense);
    // Bottom and top vertex of each point, then per segment its bottom,
    // top and vertical curve and edge; then per segment the two cap uses,
    // the plane, four loop uses, loop, bound and face.
    EXPECT_EQ(s.vertices[0].id, topology::VertexId(kNamespace, 1));
    EXPECT_EQ(s.vertices[1].position, geometry::Point3(0, 0, 5));
    EXPECT_EQ(s.curves[0].id(), topology::CurveId(kNamespace, 9));
    EXPECT_EQ(s.edges[0].id, topology::EdgeId(kNamespace, 10));
    EXPECT_EQ(s.edges.back().id, topology::EdgeId(kNamespace, 32));
    EXPECT_EQ(s.faces[0].id, topology::FaceId(kNamespace, 42));
    EXPECT_EQ(s.faces[3].id, topology::FaceId(kNamespace, 42 + 3 * 10));
    EXPECT_EQ(s.bodies[0].id, topology::BodyId(kNamespace, 42 + 3 * 10 + 2 + 2 + 2 + 2 + 1 + 1));
    EXPECT_TRUE(s.bodies[0].solid);
    // The bottom cap (second to last face) faces down, the top up.
    const auto& bottom = std::get<geometry::PlanarSurface>(brep->findSurface(s.faces[4].surface)->value());
    const auto& top = std::get<geometry::PlanarSurface>(brep->findSurface(s.faces[5].surface)->value());
    EXPECT_EQ(bottom.placement().axis(), geometry::Direction3(0, 0, -1));
    EXPECT_EQ(top.placement().origin(), geometry::Point3(0, 0, 5));
    expectRelativelyNear(topology::testing::enclosedVolume(*brep), 1000.0, 1e-9);
    expectRelativelyNear(topology::testing::surfaceArea(*brep), 2 * (200.0 + 50.0 + 100.0), 1e-9);
}

TEST(ExtrudeLoops, TiltedSketchPlanesMoveTheSolidNotItsMeasures) {
    const SketchFeature sketch =
        testing::planarSketchOn(polygonCurves(1, {{0, 0}, {3, 0}, {3, 2}, {0, 2}}), geometry::Point3(5, -2, 7),
                                geometry::Vector3(1, 1, 1), geometry::Vector3(1, -1, 0));
    const auto brep = extrudeProfile(sketch, -1.5, 2.5);
    ASSERT_TRUE(brep);
    expectRelativelyNear(topology::testing::enclosedVolume(*brep), 24.0, 1e-9);
    expectRelativelyNear(topology::testing::surfaceArea(*brep), 2 * (6.0 + 12.0 + 8.0), 1e-9);
    const geometry::Point3 first = brep->storage.vertices[0].position;  // (0, 0) at level -1.5
    const double s = -1.5 / std::sqrt(3.0);
    EXPECT_NEAR(first.x(), 5 + s, 1e-12);
    EXPECT_NEAR(first.y(), -2 + s, 1e-12);
    EXPECT_NEAR(first.z(), 7 + s, 1e-12);
}

TEST(ExtrudeLoops, CirclesSplitIntoQuarterTurnsUnlessCircleTopologyKeepsThemWhole) {
    const double r = 3.0;
    const double h = 4.0;
    const SketchFeature sketch = planarSketch({circleCurve(1, 1, 2, r)});
    const auto quarters = extrudeProfile(sketch, 0.0, h, false);
    ASSERT_TRUE(quarters);
    EXPECT_EQ(countsOf(*quarters), (Counts{8, 12, 6, 1, 1}));
    EXPECT_EQ(surfacesOfKind(*quarters, geometry::SurfaceKind::cylindrical), 4u);
    EXPECT_TRUE(quarters->storage.pCurves.empty());
    expectRelativelyNear(topology::testing::enclosedVolume(*quarters), pi * r * r * h, 1e-9);
    expectRelativelyNear(topology::testing::surfaceArea(*quarters), 2 * pi * r * h + 2 * pi * r * r, 1e-9);

    const auto whole = extrudeProfile(sketch, 0.0, h, true);
    ASSERT_TRUE(whole);
    EXPECT_EQ(countsOf(*whole), (Counts{2, 3, 3, 1, 1}));
    EXPECT_EQ(surfacesOfKind(*whole, geometry::SurfaceKind::cylindrical), 1u);
    const topology::BrepStorage& s = whole->storage;
    const topology::EdgeId seam = s.edges[2].id;
    std::vector<const topology::PCurve*> seamCurves;
    for (const topology::PCurve& pcurve : s.pCurves)
        if (pcurve.edge == seam) seamCurves.push_back(&pcurve);
    ASSERT_EQ(seamCurves.size(), 2u);
    EXPECT_EQ(std::get<geometry::ParameterLine>(seamCurves[0]->curve.value()).origin(), ParameterPoint2(2 * pi, 0));
    EXPECT_EQ(std::get<geometry::ParameterLine>(seamCurves[1]->curve.value()).origin(), ParameterPoint2(0, 0));
    expectRelativelyNear(topology::testing::enclosedVolume(*whole), pi * r * r * h, 1e-9);
    expectRelativelyNear(topology::testing::surfaceArea(*whole), 2 * pi * r * h + 2 * pi * r * r, 1e-9);
}

TEST(ExtrudeLoops, ArcsAreCutIntoEqualPiecesOfAtMostAQuarterTurn) {
    struct Case {
        double sweep;
        std::size_t cylinders;
    };
    for (const Case c : {Case{pi / 2, 1}, Case{100 * pi / 180, 2}, Case{3 * pi / 2 + 0.1, 4}}) {
        // A pie slice: the arc and two radii.
        const double r = 5.0;
        const SketchFeature sketch = planarSketch({
            lineCurve(1, 0, 0, r, 0),
            arcCurve(2, 0, 0, r, 0, c.sweep),
            lineCurve(3, r * std::cos(c.sweep), r * std::sin(c.sweep), 0, 0),
        });
        const auto brep = extrudeProfile(sketch, 0.0, 2.0);
        ASSERT_TRUE(brep) << c.sweep;
        EXPECT_EQ(surfacesOfKind(*brep, geometry::SurfaceKind::cylindrical), c.cylinders);
        const std::size_t m = c.cylinders + 2;
        EXPECT_EQ(countsOf(*brep), (Counts{2 * m, 3 * m, m + 2, 1, 1}));
        expectRelativelyNear(topology::testing::enclosedVolume(*brep), 0.5 * r * r * c.sweep * 2.0, 1e-9);
        expectRelativelyNear(topology::testing::surfaceArea(*brep), r * r * c.sweep + (2 * r + r * c.sweep) * 2.0,
                             1e-9);
    }
}

TEST(ExtrudeLoops, HolesRunClockwiseWithInnerCapBounds) {
    const SketchFeature sketch = planarSketch({
        lineCurve(1, -5, -5, 5, -5),
        lineCurve(2, 5, -5, 5, 5),
        lineCurve(3, 5, 5, -5, 5),
        lineCurve(4, -5, 5, -5, -5),
        circleCurve(5, 0, 0, 2),
    });
    const auto brep = extrudeProfile(sketch, 0.0, 3.0, true);
    ASSERT_TRUE(brep);
    const topology::BrepStorage& s = brep->storage;
    const topology::Face& holeFace = s.faces[4];
    EXPECT_EQ(brep->findSurface(holeFace.surface)->kind(), geometry::SurfaceKind::cylindrical);
    EXPECT_FALSE(holeFace.sameSense);
    for (const topology::Face* cap : {&s.faces[5], &s.faces[6]}) {
        ASSERT_EQ(cap->bounds.size(), 2u);
        EXPECT_EQ(brep->findFaceBound(cap->bounds[0])->role, topology::FaceBoundRole::outer);
        EXPECT_EQ(brep->findFaceBound(cap->bounds[1])->role, topology::FaceBoundRole::inner);
    }
    expectRelativelyNear(topology::testing::enclosedVolume(*brep), (100 - 4 * pi) * 3, 1e-9);
    expectRelativelyNear(topology::testing::surfaceArea(*brep), 2 * (100 - 4 * pi) + 3 * (40 + 4 * pi), 1e-9);
}

TEST(ExtrudeLoops, EllipsesBecomeExactRationalQuarterPieces) {
    const double a = 6.0;
    const double b = 2.5;
    const double h = 1.5;
    const SketchFeature sketch = planarSketch({ellipseCurve(1, 1, -1, a, b, 0.3, 0, 2 * pi)});
    const auto brep = extrudeProfile(sketch, 0.0, h);
    ASSERT_TRUE(brep);
    EXPECT_EQ(countsOf(*brep), (Counts{8, 12, 6, 1, 1}));
    EXPECT_EQ(surfacesOfKind(*brep, geometry::SurfaceKind::rationalBSpline), 4u);
    // One unreferenced plane per piece beside the two caps.
    EXPECT_EQ(brep->storage.surfaces.size(), 4u + 4u + 2u);
    const auto& first = std::get<geometry::RationalBSplineCurve>(brep->storage.curves[0].value());
    EXPECT_EQ(first.weights(), (std::vector<double>{1.0, std::cos(pi / 4), 1.0}));
    EXPECT_EQ(first.base().knotValues(), (std::vector<double>{0.0, 1.0}));
    const double e2 = 1 - (b * b) / (a * a);
    const double perimeter = 4 * a * std::comp_ellint_2(std::sqrt(e2));
    expectRelativelyNear(topology::testing::enclosedVolume(*brep), pi * a * b * h, 1e-9);
    expectRelativelyNear(topology::testing::surfaceArea(*brep), perimeter * h + 2 * pi * a * b, 1e-9);
}

TEST(ExtrudeLoops, ClosedSplinesAreCutInTwoOnTrimmedCopies) {
    const SketchFeature sketch =
        planarSketch({splineCurve(1, {{0, 0}, {4, -1}, {8, 1}, {9, 5}, {5, 8}, {1, 7}, {-2, 4}, {0, 0}})});
    const auto brep = extrudeProfile(sketch, 0.0, 2.0);
    ASSERT_TRUE(brep);
    EXPECT_EQ(countsOf(*brep), (Counts{4, 6, 4, 1, 1}));
    EXPECT_EQ(surfacesOfKind(*brep, geometry::SurfaceKind::bspline), 2u);
    std::size_t trimmed = 0;
    for (const topology::Edge& edge : brep->storage.edges)
        if (brep->findCurve(edge.curve)->kind() == geometry::CurveKind::trimmed) ++trimmed;
    EXPECT_EQ(trimmed, 4u);
    // The side faces carry their p-curves: bottom, top and the two verticals.
    EXPECT_EQ(brep->storage.pCurves.size(), 8u);
    // The spline encloses exactly 41887/720 (Green's theorem on its
    // polynomial pieces, integrated symbolically with sympy).
    const double area = 41887.0 / 720.0;
    expectRelativelyNear(topology::testing::faceArea(*brep, brep->storage.faces[2]), area, 1e-9);
    expectRelativelyNear(topology::testing::enclosedVolume(*brep), area * 2.0, 1e-9);

    // An open spline over its whole range as a sheet is not trimmed.
    const SketchFeature open = planarSketch({splineCurve(1, {{0, 0}, {4, -1}, {8, 1}, {9, 5}})});
    const auto sheet =
        extrudeLoops(open, {{{{curveId(1), 0.0, 1.0, false}}, false}}, 0.0, 1.0, {}, kNamespace, true, true);
    ASSERT_TRUE(sheet);
    for (const topology::Edge& edge : sheet->storage.edges)
        EXPECT_NE(sheet->findCurve(edge.curve)->kind(), geometry::CurveKind::trimmed);
}

TEST(ExtrudeLoops, OpenChainsExtrudeIntoSheets) {
    const SketchFeature sketch =
        planarSketch({lineCurve(1, 0, 0, 4, 0), lineCurve(2, 4, 0, 4, 3), lineCurve(3, 4, 3, 0, 3)});
    const std::vector<SketchChainMember> members{
        {curveId(1), 0, 1, false}, {curveId(2), 0, 1, false}, {curveId(3), 0, 1, false}};
    const auto sheet = extrudeLoops(sketch, {{members, false}}, -1.0, 1.0, {}, kNamespace, true, true);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(countsOf(*sheet), (Counts{8, 10, 3, 1, 1}));
    EXPECT_FALSE(sheet->storage.bodies[0].solid);
    expectRelativelyNear(topology::testing::surfaceArea(*sheet), (4 + 3 + 4) * 2.0, 1e-12);

    const auto single = extrudeLoops(sketch, {{{members[1]}, false}}, 0.0, 1.0, {}, kNamespace, true, true);
    ASSERT_TRUE(single);
    EXPECT_EQ(countsOf(*single), (Counts{4, 4, 1, 1, 1}));
}

TEST(ExtrudeLoops, LoopsNeedTwoToFiveHundredTwelvePoints) {
    const auto regularPolygon = [](std::size_t sides) {
        std::vector<ParameterPoint2> points;
        for (std::size_t i = 0; i < sides; ++i) {
            const double angle = 2 * pi * static_cast<double>(i) / static_cast<double>(sides);
            points.emplace_back(100 * std::cos(angle), 100 * std::sin(angle));
        }
        return planarSketch(polygonCurves(1, points));
    };
    const auto loopOf = [](const SketchFeature& sketch) {
        std::vector<SketchChainMember> members;
        for (const SketchEntity& entity : sketch.entities) members.push_back({sketchEntityId(entity), 0, 1, false});
        return std::vector<ExtrusionLoop>{{members, true}};
    };
    const SketchFeature accepted = regularPolygon(512);
    const auto brep = extrudeLoops(accepted, loopOf(accepted), 0, 1, {}, kNamespace, false, false);
    ASSERT_TRUE(brep);
    EXPECT_EQ(countsOf(*brep), (Counts{1024, 1536, 514, 1, 1}));
    const SketchFeature refused = regularPolygon(513);
    EXPECT_EQ(refusalOf([&] { (void)extrudeLoops(refused, loopOf(refused), 0, 1, {}, kNamespace, false, false); }),
              "Extrusion profile exceeds edge limits");
    const SketchFeature oneLine = planarSketch({lineCurve(1, 0, 0, 1, 0)});
    EXPECT_EQ(refusalOf([&] { (void)extrudeLoops(oneLine, loopOf(oneLine), 0, 1, {}, kNamespace, false, false); }),
              "Extrusion profile exceeds edge limits");
}

TEST(ExtrudeLoops, RefusesMissingAndPointEntities) {
    SketchFeature sketch = planarSketch(polygonCurves(1, {{0, 0}, {1, 0}, {1, 1}}));
    sketch.entities.push_back(SketchPointEntity{curveId(9), {0.5, 0.5}, false});
    const std::vector<SketchChainMember> triangle{
        {curveId(1), 0, 1, false}, {curveId(2), 0, 1, false}, {curveId(3), 0, 1, false}};
    std::vector<SketchChainMember> missing = triangle;
    missing[1].entity = curveId(42);
    std::vector<SketchChainMember> point = triangle;
    point.push_back({curveId(9), 0, 1, false});
    for (const auto& [members, message] :
         {std::pair{missing, "Profile entity is missing"}, std::pair{point, "Unsupported extrusion profile entity"}}) {
        topology::BrepBuilder builder(kNamespace, topology::extrusionValidationPolicy({}),
                                      topology::extrusionBrepLimits());
        EXPECT_EQ(refusalOf([&] {
                      addExtrudedBody(builder, sketch, {{members, true}}, 0, 1, {}, false, false);
                  }),
                  message);
        // Refused before anything of the loops reached the builder.
        EXPECT_TRUE(builder.brep().storage.vertices.empty());
    }
}

TEST(ExtrudeLoops, RefusesLevelsThatAreNotAPositiveDepthWithinTheCap) {
    const SketchFeature sketch = planarSketch(polygonCurves(1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    const std::vector<ExtrusionLoop> loops = profileLoops(sketch);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const geometry::GeometryTolerance tolerance;  // linear 1e-5
    const std::pair<double, double> refused[] = {
        {2, 2},   {3, 1},    {0, tolerance.linear},         {nan, 1},
        {0, inf}, {-inf, 0}, {0, std::nextafter(1e6, 2e6)}, {-std::nextafter(1e6, 2e6), 0},
    };
    for (const auto& [start, end] : refused)
        EXPECT_EQ(
            refusalOf([&] { (void)extrudeLoops(sketch, loops, start, end, tolerance, kNamespace, false, false); }),
            "Extrusion depth must be positive and at most 1000000 mm")
            << start << " " << end;
    // Each level may lie a million millimetres from the sketch plane, as the
    // two sides of a two-sided extrusion do.
    for (const auto& [start, end] : {std::pair{0.0, 1e6}, std::pair{-1e6, 1e6}, std::pair{0.0, 2e-5}}) {
        const auto brep = extrudeLoops(sketch, loops, start, end, tolerance, kNamespace, false, false);
        ASSERT_TRUE(brep) << start << " " << end;
        expectRelativelyNear(topology::testing::enclosedVolume(*brep), end - start, 1e-9);
    }
}

TEST(ExtrudeLoops, RegionsShareOneBuilderWithOneSolidEach) {
    const SketchFeature sketch = planarSketch({circleCurve(1, 0, 0, 1), circleCurve(2, 5, 0, 2)});
    const SketchProfileResult profile = sketchProfile(sketch, {});
    ASSERT_EQ(profile.regions.size(), 2u);
    std::vector<ExtrusionRegionLoops> regions;
    for (const ProfileRegion& region : profile.regions) regions.push_back({region.outer.members});
    const auto brep = extrudeRegions(sketch, regions, 0, 2, {}, kNamespace, true);
    ASSERT_TRUE(brep);
    ASSERT_EQ(brep->storage.bodies.size(), 2u);
    EXPECT_TRUE(brep->storage.bodies[0].solid && brep->storage.bodies[1].solid);
    expectRelativelyNear(topology::testing::enclosedVolume(*brep), pi * (1 + 4) * 2, 1e-9);
    EXPECT_EQ(refusalOf([&] { (void)extrudeRegions(sketch, {}, 0, 2, {}, kNamespace, true); }),
              "Select a valid closed profile");
}

TEST(ExtrudeLoops, ValidationFailuresNameTheirFirstDiagnostic) {
    // A bow tie: the builder accepts the crossing loop, validation does not.
    const SketchFeature sketch = planarSketch(
        {lineCurve(1, 0, 0, 2, 2), lineCurve(2, 2, 2, 2, 0), lineCurve(3, 2, 0, 0, 2), lineCurve(4, 0, 2, 0, 0)});
    std::vector<SketchChainMember> members;
    for (std::uint64_t id = 1; id <= 4; ++id) members.push_back({curveId(id), 0, 1, false});
    const std::string solid = refusalOf([&] {
        (void)extrudeLoops(sketch, {{members, true}}, 0, 1, {}, kNamespace, false, false);
    });
    EXPECT_NE(solid, "no refusal");
    EXPECT_NE(solid, "Extrusion B-rep validation failed");
    topology::BrepBuilder builder(kNamespace, topology::extrusionValidationPolicy({}), topology::extrusionBrepLimits());
    builder.reportIssue(topology::BrepDiagnosticCode::limitExceeded, "B-rep vertex limit exceeded");
    EXPECT_EQ(refusalOf([&] { (void)topology::buildExtrudedBrep(builder, true); }),
              "surface_brep_invalid: B-rep vertex limit exceeded");
}

}  // namespace extrude_loops_test
}  // namespace morvi::document
