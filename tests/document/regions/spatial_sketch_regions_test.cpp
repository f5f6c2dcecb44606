#include "document/regions/spatial_sketch_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "document/regions/region_arrangement.h"
#include "document/regions/spatial_sketch_loops.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/sketch/spatial/spatial_sketch_fixture.h"

namespace morvi::document {
namespace spatial_sketch_regions_test {

using geometry::Point3;
using std::numbers::pi;
using testing::SpatialSketch;
constexpr double kTolerance = 1e-6;

// The twelve edges of an a x b x c box from the origin.
SpatialSketch boxFrame(double a, double b, double c) {
    SpatialSketch box;
    box.sketch.identifiers = EntityId(9, 1);
    const Point3 corners[8] = {{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}, {0, 0, c}, {a, 0, c}, {a, b, c}, {0, b, c}};
    for (int i = 0; i < 4; ++i) {
        box.line(corners[i], corners[(i + 1) % 4]);
        box.line(corners[4 + i], corners[4 + (i + 1) % 4]);
        box.line(corners[i], corners[4 + i]);
    }
    return box;
}

// The member's start and end in model space, along the chain's direction.
std::pair<Point3, Point3> memberEnds(const SpatialSketch& sketch, const SketchChainMember& member) {
    const SpatialEntityCurve curve = sketch.placed(member.entity);
    const Point3 start = curve.pointAt(0.0);
    const Point3 end = curve.pointAt(1.0);
    return member.reversed ? std::pair{end, start} : std::pair{start, end};
}

void expectClosedLineLoop(const SpatialSketch& sketch, const SketchChain& chain) {
    ASSERT_TRUE(chain.closed);
    for (std::size_t i = 0; i < chain.members.size(); ++i) {
        const Point3 end = memberEnds(sketch, chain.members[i]).second;
        const Point3 next = memberEnds(sketch, chain.members[(i + 1) % chain.members.size()]).first;
        EXPECT_LT((end - next).length(), 1e-9);
    }
}

TEST(SpatialSketchLoops, BoxWireFrameGivesItsSixFaces) {
    const SpatialSketch box = boxFrame(2, 3, 5);
    const SketchChainResult loops = spatialSketchLoops(box.sketch, kTolerance);
    ASSERT_EQ(loops.chains.size(), 6u);
    EXPECT_TRUE(loops.diagnostics.empty());
    std::set<std::string> references;
    for (const SketchChain& chain : loops.chains) {
        EXPECT_TRUE(references.insert(chain.reference).second);
        ASSERT_EQ(chain.members.size(), 4u);
        EXPECT_FALSE(chain.members[0].reversed);
        expectClosedLineLoop(box, chain);
    }
    EXPECT_TRUE(std::is_sorted(loops.chains.begin(), loops.chains.end(),
                               [](const SketchChain& a, const SketchChain& b) { return a.reference < b.reference; }));
    EXPECT_EQ(spatialSketchLoops(box.sketch, kTolerance).chains, loops.chains);

    // As regions: the faces' areas, larger first, keyed by their chains.
    const SketchRegionResult regions = sketchRegions(box.sketch, kTolerance);
    EXPECT_TRUE(regions.spatial);
    ASSERT_EQ(regions.regions.size(), 6u);
    const double areas[6] = {15, 15, 10, 10, 6, 6};
    for (std::size_t r = 0; r < 6; ++r) {
        EXPECT_NEAR(regions.regions[r].area, areas[r], 1e-12);
        EXPECT_EQ(regions.regions[r].key, regions.regions[r].chainReference);
        EXPECT_EQ(regions.regions[r].name, "Region " + std::to_string(r + 1));
        EXPECT_EQ(regions.regions[r].points.size(), 4u * 16u);
    }
    EXPECT_TRUE(regions.pieces.empty());
    EXPECT_TRUE(regions.vertices.empty());
}

TEST(SpatialSketchLoops, OnlyBoundedFacesOfBranchedNetworks) {
    // Two rectangles sharing an edge in a tilted plane: the two faces, not
    // the outline around both.
    SpatialSketch pair;
    pair.sketch.identifiers = EntityId(9, 1);
    const auto at = [](double s, double t) { return Point3(s, t, s + 2 * t); };
    pair.line(at(0, 0), at(1, 0));
    pair.line(at(1, 0), at(2, 0));
    pair.line(at(2, 0), at(2, 1));
    pair.line(at(2, 1), at(1, 1));
    pair.line(at(1, 1), at(0, 1));
    pair.line(at(0, 1), at(0, 0));
    pair.line(at(1, 0), at(1, 1));
    // A doubled shared edge and a tail hanging off a corner change nothing.
    pair.line(at(1, 1), at(1, 0));
    pair.line(at(2, 1), at(3, 2));
    const SketchChainResult loops = spatialSketchLoops(pair.sketch, kTolerance);
    ASSERT_EQ(loops.chains.size(), 2u);
    for (const SketchChain& chain : loops.chains) {
        EXPECT_EQ(chain.members.size(), 4u);
        expectClosedLineLoop(pair, chain);
    }
    const SketchRegionResult regions = sketchRegions(pair.sketch, kTolerance);
    ASSERT_EQ(regions.regions.size(), 2u);
    // Each face is a unit square of the plane spanned by (1, 0, 1) and (0, 1, 2).
    const double face = geometry::cross(geometry::Vector3(1, 0, 1), geometry::Vector3(0, 1, 2)).length();
    for (const SketchRegion& region : regions.regions) EXPECT_NEAR(region.area, face, 1e-12);

    // Three lines from one node with free far ends: every plane holds two
    // of them and pruning removes both.
    SpatialSketch star;
    star.line({0, 0, 0}, {1, 0, 0});
    star.line({0, 0, 0}, {0, 1, 0});
    star.line({0, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(spatialSketchLoops(star.sketch, kTolerance).chains.empty());
}

TEST(SpatialSketchRegions, SimpleClosedChainsAreRegionsAndOpenOnesAreNot) {
    SpatialSketch triangle;
    triangle.sketch.identifiers = EntityId(9, 1);
    const Point3 a(0, 0, 1), b(3, 0, 2), c(0, 4, 5);
    triangle.line(a, b);
    triangle.line(b, c);
    triangle.line(c, a);
    triangle.line({10, 0, 0}, {11, 1, 1});  // open: no region
    EXPECT_TRUE(spatialSketchLoops(triangle.sketch, kTolerance).chains.empty());
    const SketchRegionResult result = spatialSketchRegions(triangle.sketch, kTolerance);
    ASSERT_EQ(result.regions.size(), 1u);
    const SketchRegion& region = result.regions[0];
    EXPECT_EQ(region.points.size(), 48u);
    EXPECT_NEAR(region.area, 0.5 * geometry::cross(b - a, c - a).length(), 1e-12);
    EXPECT_EQ(region.chainMembers.size(), 3u);
    EXPECT_EQ(region.key.rfind("chain-v1/9:1/", 0), 0u);
    EXPECT_TRUE(region.outer.uses.empty());
    EXPECT_TRUE(region.outer.polygon.empty());
    EXPECT_DOUBLE_EQ(region.outer.area, region.area);
    EXPECT_TRUE(result.diagnostics.empty());

    // A circle in a tilted frame: its sampled polygon's area.
    SpatialSketch round;
    round.circle(testing::frameAt({1, 2, 3}, {1, 1, 1}, {1, -1, 0}), 2);
    const SketchRegionResult disc = spatialSketchRegions(round.sketch, kTolerance);
    ASSERT_EQ(disc.regions.size(), 1u);
    EXPECT_NEAR(disc.regions[0].area, 4 * pi, 4 * pi * 0.01);
}

TEST(SpatialSketchRegions, AChainTooLargeToMeasureGivesInvalidChain) {
    // The squared sums of Newell's rule overflow.
    SpatialSketch huge;
    huge.sketch.identifiers = EntityId(9, 1);
    const double s = 1e150;
    huge.line({0, 0, 0}, {s, 0, s});
    huge.line({s, 0, s}, {0, s, s});
    huge.line({0, s, s}, {0, 0, 0});
    const SketchRegionResult result = spatialSketchRegions(huge.sketch, kTolerance);
    EXPECT_TRUE(result.regions.empty());
    EXPECT_EQ(result.diagnostics, (std::vector<SketchDiagnostic>{{"invalid_chain", {}}}));
}

TEST(SpatialSketchRegions, PlanarSketchesNeverGetLoops) {
    const SketchFeature planar = testing::planarSketch(testing::polygonCurves(1, {{0, 0}, {1, 0}, {1, 1}}));
    const SketchChainResult none = spatialSketchLoops(planar, kTolerance);
    EXPECT_TRUE(none.chains.empty());
    EXPECT_TRUE(none.diagnostics.empty());
    EXPECT_FALSE(sketchRegions(planar, kTolerance).spatial);
}

}  // namespace spatial_sketch_regions_test
}  // namespace morvi::document
