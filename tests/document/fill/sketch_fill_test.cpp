#include "document/fill/sketch_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <variant>
#include <string>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/fill/planar_region_face.h"
#include "document/profiles/sketch_chains.h"
#include "document/regions/region_arrangement.h"
#include "document/regions/sketch_regions.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::document {
namespace sketch_fill_test {

using geometry::ParameterPoint2;
using std::numbers::pi;
using testing::circleCurve;
using testing::failureText;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;

constexpr std::uint64_t kNamespace = 8100;
const geometry::GeometryTolerance kTolerance{};

std::vector<SketchEntity> rectangle(std::uint64_t first, double x0, double y0, double x1, double y1) {
    return polygonCurves(first, {ParameterPoint2(x0, y0), ParameterPoint2(x1, y0), ParameterPoint2(x1, y1),
                                 ParameterPoint2(x0, y1)});
}

SketchFeature sketchOf(std::vector<std::vector<SketchEntity>> parts) {
    std::vector<SketchEntity> entities;
    for (auto& part : parts) entities.insert(entities.end(), part.begin(), part.end());
    return planarSketch(std::move(entities));
}

ExtrusionParameters fillParameters(const SketchFeature& sketch) {
    ExtrusionParameters parameters;
    parameters.profile = {sketch.header.id, sketch.identifiers};
    parameters.surface = true;
    parameters.fill = true;
    return parameters;
}

// The keys of the regions whose area is one of `areas`, sorted.
std::vector<std::string> keysOfAreas(const SketchFeature& sketch, const std::vector<double>& areas) {
    std::vector<std::string> keys;
    for (const SketchRegion& region : sketchRegions(sketch, kTolerance.linear).regions) {
        for (const double area : areas) {
            if (std::abs(region.area - area) < 1e-6) keys.push_back(region.key);
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

ExtrusionParameters regionParameters(const SketchFeature& sketch, const std::vector<double>& areas) {
    ExtrusionParameters parameters = fillParameters(sketch);
    parameters.regionKeys = keysOfAreas(sketch, areas);
    EXPECT_EQ(parameters.regionKeys.size(), areas.size());
    return parameters;
}

double bodyArea(const topology::Brep& brep, std::size_t body) {
    double area = 0.0;
    for (const topology::ShellId& shell : brep.storage.bodies.at(body).shells) {
        for (const topology::FaceId& face : brep.findShell(shell)->faces) {
            area += topology::testing::faceArea(brep, *brep.findFace(face));
        }
    }
    return area;
}

void expectValidSheets(const topology::Brep& brep, std::size_t bodies) {
    EXPECT_TRUE(topology::validateBrep(brep, topology::BrepValidationPolicy{}).valid);
    ASSERT_EQ(brep.storage.bodies.size(), bodies);
    for (const topology::Body& body : brep.storage.bodies) {
        EXPECT_FALSE(body.solid);
        EXPECT_EQ(brep.findShell(body.shells.front())->faces.size(), 1u);
    }
}

TEST(SketchFillTest, ARegionWithACircularHoleHasTheRegionsArea) {
    const SketchFeature sketch = sketchOf({rectangle(1, 0, 0, 8, 5), {circleCurve(10, 3, 2, 1.5)}});
    const double area = 40 - pi * 1.5 * 1.5;
    const auto brep = evaluateSketchFill(sketch, regionParameters(sketch, {area}), kTolerance, kNamespace);
    ASSERT_TRUE(brep);
    expectValidSheets(*brep, 1);
    EXPECT_NEAR(bodyArea(*brep, 0), area, 1e-9);
    const topology::Face& face = brep->storage.faces.front();
    ASSERT_EQ(face.bounds.size(), 2u);
    EXPECT_EQ(brep->findFaceBound(face.bounds[0])->role, topology::FaceBoundRole::outer);
    EXPECT_EQ(brep->findFaceBound(face.bounds[1])->role, topology::FaceBoundRole::inner);
    // Four corners of the rectangle, the circle's point and its middle point.
    EXPECT_EQ(brep->storage.vertices.size(), 6u);
    EXPECT_EQ(brep->storage.edges.size(), 6u);
    EXPECT_EQ(brep->findLoop(brep->findFaceBound(face.bounds[1])->loop)->edgeUses.size(), 2u);
}

TEST(SketchFillTest, ACircleRegionIsTwoHalvesAroundTheDisc) {
    const SketchFeature sketch = sketchOf({{circleCurve(1, -2, 1, 2.5)}});
    const auto brep = evaluateSketchFill(sketch, regionParameters(sketch, {pi * 6.25}), kTolerance, kNamespace);
    expectValidSheets(*brep, 1);
    EXPECT_EQ(brep->storage.edges.size(), 2u);
    EXPECT_EQ(brep->storage.vertices.size(), 2u);
    EXPECT_NEAR(bodyArea(*brep, 0), pi * 6.25, 1e-9);
}

TEST(SketchFillTest, JoinedRegionsMakeOneFaceAndSeparateOnesABodyEach) {
    // A 6 x 4 rectangle halved by a line at x = 2, and a square apart.
    const SketchFeature sketch =
        sketchOf({rectangle(1, 0, 0, 6, 4), {lineCurve(5, 2, 0, 2, 4)}, rectangle(10, 10, 0, 11, 1)});
    const auto joined = evaluateSketchFill(sketch, regionParameters(sketch, {8, 16}), kTolerance, kNamespace);
    expectValidSheets(*joined, 1);
    EXPECT_NEAR(bodyArea(*joined, 0), 24, 1e-9);

    const auto apart = evaluateSketchFill(sketch, regionParameters(sketch, {8, 1}), kTolerance, kNamespace);
    expectValidSheets(*apart, 2);
    const double first = bodyArea(*apart, 0);
    const double second = bodyArea(*apart, 1);
    EXPECT_NEAR(std::min(first, second), 1, 1e-9);
    EXPECT_NEAR(std::max(first, second), 8, 1e-9);
}

TEST(SketchFillTest, AClosedChainFillsAndOtherChainsAreRefused) {
    const SketchFeature square = sketchOf({rectangle(1, 0, 0, 3, 2)});
    ExtrusionParameters chain = fillParameters(square);
    chain.profileKey = classifySketchChains(square, kTolerance.linear).chains.front().reference;
    const auto brep = evaluateSketchFill(square, chain, kTolerance, kNamespace);
    expectValidSheets(*brep, 1);
    EXPECT_NEAR(bodyArea(*brep, 0), 6, 1e-12);

    const SketchFeature open = sketchOf({{lineCurve(1, 0, 0, 3, 0), lineCurve(2, 3, 0, 3, 2)}});
    ExtrusionParameters openChain = fillParameters(open);
    openChain.profileKey = classifySketchChains(open, kTolerance.linear).chains.front().reference;
    EXPECT_EQ(failureText([&] { (void)evaluateSketchFill(open, openChain, kTolerance, kNamespace); }),
              "fill_loop_invalid: the loop is open");
    ExtrusionParameters missing = chain;
    missing.profileKey = "chain-v1/nothing";
    EXPECT_EQ(failureText([&] { (void)evaluateSketchFill(square, missing, kTolerance, kNamespace); }),
              "fill_loop_invalid: the loop is missing, branched or crosses itself");
}

TEST(SketchFillTest, RefusesParametersThatDoNotSelectRegionsOfThisSketch) {
    const SketchFeature sketch =
        sketchOf({rectangle(1, 0, 0, 2, 2), rectangle(10, 5, 0, 7, 2.5), rectangle(20, 10, 0, 12, 3)});
    const ExtrusionParameters all = regionParameters(sketch, {4, 5, 6});
    auto refusal = [&](const ExtrusionParameters& parameters, const SketchFeature& on) {
        return failureText([&] { (void)evaluateSketchFill(on, parameters, kTolerance, kNamespace); });
    };
    const std::string regionsInvalid = "fill_regions_invalid: choose one to 256 regions";

    ExtrusionParameters withChain = all;
    withChain.profileKey = "chain-v1/x";
    EXPECT_EQ(refusal(withChain, sketch), "fill_source_invalid: the region sketch does not match");
    ExtrusionParameters notFill = all;
    notFill.fill = false;
    EXPECT_EQ(refusal(notFill, sketch), "fill_source_invalid: the loop sketch does not match");
    ExtrusionParameters otherSketch = all;
    otherSketch.profile.identifiers = EntityId(9, 777);
    EXPECT_EQ(refusal(otherSketch, sketch), "fill_source_invalid: the loop sketch does not match");

    ExtrusionParameters descending = all;
    std::reverse(descending.regionKeys.begin(), descending.regionKeys.end());
    EXPECT_EQ(refusal(descending, sketch), regionsInvalid);
    ExtrusionParameters twice = all;
    twice.regionKeys.insert(twice.regionKeys.begin(), twice.regionKeys.front());
    EXPECT_EQ(refusal(twice, sketch), regionsInvalid);
    ExtrusionParameters many = all;
    many.regionKeys.clear();
    for (int i = 0; i < 257; ++i) many.regionKeys.push_back("region-v1/" + std::to_string(1000 + i));
    EXPECT_EQ(refusal(many, sketch), regionsInvalid);
    EXPECT_EQ(failureText([&] {
                  ExtrusionParameters none = fillParameters(sketch);
                  (void)evaluateRegionFill(sketch, none, kTolerance, kNamespace);
              }),
              regionsInvalid);

    // The third rectangle deleted from the sketch: one of three keys is gone.
    SketchFeature edited = sketch;
    edited.entities.erase(edited.entities.begin() + 8, edited.entities.end());
    EXPECT_EQ(refusal(all, edited),
              "fill_region_missing: 1 of the 3 selected regions no longer resolve; clear them or restore the sketch");
}

TEST(SketchFillTest, RunsUnderTheFillsKernelRevisionAndRestoresTheCallers) {
    const SketchFeature sketch = sketchOf({rectangle(1, 0, 0, 2, 2)});
    const topology::GeometryRevisionScope caller(25);
    (void)evaluateSketchFill(sketch, regionParameters(sketch, {4}), kTolerance, kNamespace);
    EXPECT_EQ(topology::kernelContext().revision, 25u);
    EXPECT_TRUE(topology::kernelContext().revisionFlag21);
}

TEST(SketchFillTest, ClosedChainsOfASpatialSketchFillWithAPlaneOrAPatch) {
    // A saddle quadrilateral of four lines and a tilted triangle, apart.
    testing::SpatialSketch spatial;
    spatial.sketch.identifiers = EntityId(9, 1);
    const geometry::Point3 p00(0, 0, 0), p10(4, 0, 1), p11(4, 4, 0), p01(0, 4, 1);
    spatial.line(p00, p10);
    spatial.line(p10, p11);
    spatial.line(p11, p01);
    spatial.line(p01, p00);
    const geometry::Point3 a(10, 0, 1), b(13, 0, 2), c(10, 4, 5);
    spatial.line(a, b);
    spatial.line(b, c);
    spatial.line(c, a);
    const SketchFeature& sketch = spatial.sketch;
    ExtrusionParameters parameters = fillParameters(sketch);
    for (const SketchRegion& region : sketchRegions(sketch, kTolerance.linear).regions) {
        parameters.regionKeys.push_back(region.key);
    }
    std::sort(parameters.regionKeys.begin(), parameters.regionKeys.end());
    ASSERT_EQ(parameters.regionKeys.size(), 2u);

    const auto brep = evaluateSketchFill(sketch, parameters, kTolerance, kNamespace);
    ASSERT_TRUE(brep);
    expectValidSheets(*brep, 2);
    int planes = 0;
    int patches = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        const topology::FaceId faceId = brep->findShell(brep->storage.bodies[i].shells.front())->faces.front();
        const auto& surface = brep->findSurface(brep->findFace(faceId)->surface)->value();
        if (std::holds_alternative<geometry::PlanarSurface>(surface)) {
            ++planes;
            EXPECT_NEAR(bodyArea(*brep, i), 0.5 * geometry::cross(b - a, c - a).length(), 1e-9);
            continue;
        }
        ++patches;
        // Four straight sides: the Coons patch is the bilinear one of the
        // corners, whichever corner the loop starts at.
        const auto& patch = std::get<geometry::BSplineSurface>(surface);
        const geometry::Point3 c00 = patch.evaluate(0, 0).point, c10 = patch.evaluate(1, 0).point;
        const geometry::Point3 c01 = patch.evaluate(0, 1).point, c11 = patch.evaluate(1, 1).point;
        for (const geometry::Point3& corner : {c00, c10, c01, c11}) {
            const double nearest = std::min({(corner - p00).length(), (corner - p10).length(),
                                             (corner - p11).length(), (corner - p01).length()});
            EXPECT_LT(nearest, 1e-12);
        }
        const geometry::Point3 o(0, 0, 0);
        for (int i = 0; i <= 8; ++i) {
            for (int j = 0; j <= 8; ++j) {
                const double u = i / 8.0;
                const double v = j / 8.0;
                const geometry::Point3 bilinear =
                    o + ((c00 - o) * ((1 - u) * (1 - v)) + (c10 - o) * (u * (1 - v)) + (c01 - o) * ((1 - u) * v) +
                         (c11 - o) * (u * v));
                EXPECT_LT((patch.evaluate(u, v).point - bilinear).length(), 1e-12);
            }
        }
    }
    EXPECT_EQ(planes, 1);
    EXPECT_EQ(patches, 1);
}

TEST(SketchFillTest, ABoundaryPassingOnePointTwiceIsRefusedBeforeAnythingIsAdded) {
    // A loop of three pieces whose first and third both begin at vertex 0:
    // the joined boundary of two regions touching at that point.
    SketchRegionResult regions;
    regions.vertices = {ParameterPoint2(0, 0), ParameterPoint2(1, 0), ParameterPoint2(1, 1)};
    for (const auto& [from, to] : {std::pair<std::uint64_t, std::uint64_t>{0, 1}, {1, 0}, {0, 2}}) {
        SketchRegionPiece piece;
        piece.startVertex = from;
        piece.endVertex = to;
        regions.pieces.push_back(piece);
    }
    SketchRegionGroup group;
    group.outer.uses = {{0, true}, {1, true}, {2, true}};
    topology::BrepBuilder builder(kNamespace, {}, topology::wholeBodyBrepLimits());
    EXPECT_EQ(failureText([&] { (void)addPlanarRegionFace(builder, planarSketch({}), regions, group); }),
              "fill_loop_invalid: the region's boundary meets itself at a point where curves touch; select the "
              "touching regions separately or move the curves apart");
    EXPECT_EQ(builder.nextValue(), 1u);
}

}  // namespace sketch_fill_test
}  // namespace morvi::document
