#include "document/solids/extrude.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/profiles/sketch_chains.h"
#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"

namespace morvi::document {
namespace extrude_test {

using std::numbers::pi;
using testing::circleCurve;
using testing::curveId;
using testing::failureText;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
constexpr std::uint64_t kNamespace = 43;
const geometry::GeometryTolerance kTolerance{};

// A 10 x 6 rectangle with a circular hole of radius 2: area 60 - 4 pi.
SketchFeature plateSketch() {
    std::vector<SketchEntity> curves = polygonCurves(1, {{0, 0}, {10, 0}, {10, 6}, {0, 6}});
    curves.push_back(circleCurve(5, 5, 3, 2));
    return planarSketch(curves);
}
const double kPlateArea = 60 - 4 * pi;

std::string profileReference(const SketchFeature& sketch, std::size_t region = 0) {
    SketchProfileOptions options;
    options.topologyTolerance = kTolerance.linear;
    const SketchProfileResult profile = sketchProfile(sketch, options);
    return profile.regions.size() > region ? profile.regions[region].reference : std::string();
}

ExtrusionParameters parametersFor(const SketchFeature& sketch, double depth) {
    ExtrusionParameters parameters;
    parameters.profile = {sketch.header.id, sketch.identifiers};
    parameters.profileKey = profileReference(sketch);
    parameters.depth = depth;
    return parameters;
}

struct ZRange {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
};

ZRange zRangeOf(const topology::Brep& brep) {
    ZRange range;
    for (const topology::Vertex& vertex : brep.storage.vertices) {
        range.low = std::min(range.low, vertex.position.z());
        range.high = std::max(range.high, vertex.position.z());
    }
    return range;
}

std::string extrudeRefusal(const SketchFeature& sketch, const ExtrusionParameters& parameters,
                           const std::optional<ExtrusionLevels>& levels = std::nullopt) {
    return failureText([&] { (void)extrude(sketch, parameters, kTolerance, kNamespace, levels, true); });
}

TEST(Extrude, LevelsFollowDirectionMidPlaneAndExplicitExtent) {
    const SketchFeature sketch = plateSketch();
    struct LevelCase {
        const char* name;
        bool reversed;
        bool midPlane;
        std::optional<ExtrusionLevels> levels;
        double low;
        double high;
    };
    const LevelCase cases[] = {
        {"forward", false, false, std::nullopt, 0, 8},
        {"reversed", true, false, std::nullopt, -8, 0},
        {"mid-plane", false, true, std::nullopt, -4, 4},
        {"mid-plane wins over reversed", true, true, std::nullopt, -4, 4},
        {"explicit extent used unchanged", true, true, ExtrusionLevels{2.5, 31}, 2.5, 31},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExtrusionParameters parameters = parametersFor(sketch, 8);
        parameters.reversed = c.reversed;
        parameters.midPlane = c.midPlane;
        const auto brep = extrude(sketch, parameters, kTolerance, kNamespace, c.levels, true);
        ASSERT_TRUE(brep);
        ASSERT_EQ(brep->storage.bodies.size(), 1u);
        const ZRange range = zRangeOf(*brep);
        EXPECT_DOUBLE_EQ(range.low, c.low);
        EXPECT_DOUBLE_EQ(range.high, c.high);
        EXPECT_NEAR(topology::testing::enclosedVolume(*brep), kPlateArea * (c.high - c.low), 1e-9);
    }
}

TEST(Extrude, DepthMustBePositiveAndAtMostAMillimetreMillion) {
    const SketchFeature sketch = plateSketch();
    const std::string refused = "Extrusion depth must be positive and at most 1000000 mm";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct DepthCase {
        double depth;
        std::string expected;
    };
    const DepthCase cases[] = {
        {1000000, "ok"},
        {std::nextafter(1000000.0, 2000000.0), refused},
        {kTolerance.linear, refused},
        {kTolerance.linear * 10, "ok"},
        {0, refused},
        {-5, refused},
        {nan, refused},
        {std::numeric_limits<double>::infinity(), refused},
    };
    for (const DepthCase& c : cases) {
        EXPECT_EQ(extrudeRefusal(sketch, parametersFor(sketch, c.depth)), c.expected) << c.depth;
    }
    // The depth is checked even when the caller fixed the levels.
    EXPECT_EQ(extrudeRefusal(sketch, parametersFor(sketch, nan), ExtrusionLevels{0, 5}), refused);
}

TEST(Extrude, RefusesInTheOrderOfItsChecks) {
    const SketchFeature sketch = plateSketch();
    const ExtrusionParameters valid = parametersFor(sketch, 5);

    ExtrusionParameters otherFeature = valid;
    otherFeature.profile.feature = FeatureId(9, 101);
    EXPECT_EQ(extrudeRefusal(sketch, otherFeature), "extrusion_source_missing");
    ExtrusionParameters otherSketch = valid;
    otherSketch.profile.identifiers = EntityId(9, 2);
    otherSketch.depth = -1;  // the source is checked first
    EXPECT_EQ(extrudeRefusal(sketch, otherSketch), "extrusion_source_missing");

    // A Combine target needs the caller's explicit extent, and is refused
    // before the sketch is analysed.
    ExtrusionParameters combined = valid;
    combined.combineBody = BodyId(3, 4);
    combined.profileKey = "profile-v1/stale";
    EXPECT_EQ(extrudeRefusal(sketch, combined), "combine_target_not_supported");
    combined.profileKey = valid.profileKey;
    EXPECT_EQ(extrudeRefusal(sketch, combined, ExtrusionLevels{0, 5}), "ok");

    const std::string noProfile = "Select a valid closed profile; open profiles cannot be extruded";
    ExtrusionParameters stale = valid;
    stale.profileKey = "profile-v1/9:1/5:1/5:2/5:3/5:77";
    EXPECT_EQ(extrudeRefusal(sketch, stale), noProfile);
    // A key of another sketch with the same curves.
    SketchFeature other = sketch;
    other.identifiers = EntityId(9, 7);
    ExtrusionParameters foreign = valid;
    foreign.profileKey = profileReference(other);
    EXPECT_EQ(extrudeRefusal(sketch, foreign), noProfile);
    // The outer loop's own reference names no region while the circle is a
    // hole of it; the circle alone does.
    ExtrusionParameters outerOnly = valid;
    outerOnly.profileKey = valid.profileKey.substr(0, valid.profileKey.find("|hole="));
    ASSERT_NE(outerOnly.profileKey, valid.profileKey);
    EXPECT_EQ(extrudeRefusal(sketch, outerOnly), noProfile);

    // A stray open chain beside the sound profile leaves it complete but
    // with a diagnostic, which makes the stored reference untrustworthy.
    SketchFeature stray = sketch;
    stray.entities.push_back(lineCurve(20, 30, 0, 40, 5));
    EXPECT_EQ(extrudeRefusal(stray, valid), "Profile analysis is incomplete or ambiguous");
    // Two squares that cross.
    const SketchFeature crossing = planarSketch([] {
        std::vector<SketchEntity> curves = polygonCurves(1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
        const std::vector<SketchEntity> second = polygonCurves(5, {{2, 2}, {6, 2}, {6, 6}, {2, 6}});
        curves.insert(curves.end(), second.begin(), second.end());
        return curves;
    }());
    ExtrusionParameters crossed = parametersFor(crossing, 5);
    crossed.profileKey = "profile-v1/9:1/5:1/5:2/5:3/5:4";
    EXPECT_EQ(extrudeRefusal(crossing, crossed), "Profile analysis is incomplete or ambiguous");
}

TEST(Extrude, ZeroTaperIsStraightAnyOtherGoesToTheTaper) {
    const SketchFeature square = planarSketch(polygonCurves(1, {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}));
    const auto sideNormalsAreLevel = [](const topology::Brep& brep) {
        for (const topology::Face& face : brep.storage.faces) {
            const auto& plane = std::get<geometry::PlanarSurface>(brep.findSurface(face.surface)->value());
            const double z = std::fabs(plane.placement().axis().z());
            if (z != 0.0 && z != 1.0) return false;
        }
        return true;
    };
    for (const double taper : {0.0, -0.0}) {
        ExtrusionParameters parameters = parametersFor(square, 12);
        parameters.taper = taper;
        const auto brep = extrude(square, parameters, kTolerance, kNamespace, std::nullopt, true);
        EXPECT_TRUE(sideNormalsAreLevel(*brep)) << taper;
        EXPECT_NEAR(topology::testing::enclosedVolume(*brep), 1200, 1e-9);
    }
    // Mid-plane: both halves are frustums narrowing away from the sketch.
    ExtrusionParameters tapered = parametersFor(square, 12);
    tapered.taper = 4;
    tapered.midPlane = true;
    const auto brep = extrude(square, tapered, kTolerance, kNamespace, std::nullopt, true);
    EXPECT_FALSE(sideNormalsAreLevel(*brep));
    const double k = std::tan(4 * pi / 180);
    const double half = (std::pow(10.0, 3) - std::pow(10 - 2 * 6 * k, 3)) / (6 * k);
    EXPECT_NEAR(topology::testing::planeAndConeVolume(*brep), 2 * half, 1e-9 * half);

    tapered.taper = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(extrudeRefusal(square, tapered),
              "extrusion_taper_invalid: the taper must be a finite non-zero angle between -89 and 89 degrees");
}

// Edge uses per edge: a closed solid uses every edge twice, a sheet's free
// boundary once.
std::map<std::uint64_t, int> edgeUseCounts(const topology::Brep& brep) {
    std::map<std::uint64_t, int> counts;
    for (const topology::Edge& edge : brep.storage.edges) counts[edge.id.value()] = 0;
    for (const topology::EdgeUse& use : brep.storage.edgeUses) ++counts[use.edge.value()];
    return counts;
}

ExtrusionParameters surfaceParametersFor(const SketchFeature& sketch, double depth) {
    ExtrusionParameters parameters;
    parameters.profile = {sketch.header.id, sketch.identifiers};
    const SketchChainResult chains = classifySketchChains(sketch, kTolerance.linear);
    if (!chains.chains.empty()) parameters.profileKey = chains.chains.front().reference;
    parameters.depth = depth;
    parameters.surface = true;
    return parameters;
}

std::string surfaceRefusal(const SketchFeature& sketch, const ExtrusionParameters& parameters) {
    return failureText([&] { (void)surfaceExtrude(sketch, parameters, kTolerance, kNamespace); });
}

TEST(SurfaceExtrude, OpenChainGivesASheetWithTwoFreeSidesAndClosedChainATube) {
    // An L of two lines: two side faces, the two vertical end edges free.
    const SketchFeature open = planarSketch({lineCurve(1, 0, 0, 6, 0), lineCurve(2, 6, 0, 6, 4)});
    const auto sheet = surfaceExtrude(open, surfaceParametersFor(open, 3), kTolerance, kNamespace);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->storage.bodies.size(), 1u);
    EXPECT_EQ(sheet->storage.faces.size(), 2u);
    int free = 0;
    for (const auto& [edge, uses] : edgeUseCounts(*sheet)) free += uses == 1 ? 1 : 0;
    // The bottom and top of each wall, and the two end edges.
    EXPECT_EQ(free, 6);

    // A circle: a tube without caps; its only free edges are the two rims.
    const SketchFeature closed = planarSketch({circleCurve(1, 0, 0, 4)});
    const auto tube = surfaceExtrude(closed, surfaceParametersFor(closed, 3), kTolerance, kNamespace);
    ASSERT_TRUE(tube);
    EXPECT_EQ(tube->storage.faces.size(), 1u);
    for (const topology::Face& face : tube->storage.faces)
        EXPECT_EQ(tube->findSurface(face.surface)->kind(), geometry::SurfaceKind::cylindrical);
    free = 0;
    for (const auto& [edge, uses] : edgeUseCounts(*tube)) free += uses == 1 ? 1 : 0;
    EXPECT_EQ(free, 2);
}

TEST(SurfaceExtrude, TwoSidedSpansBothDepthsAndRefusesWhatASheetCannotDo) {
    const SketchFeature sketch = planarSketch({lineCurve(1, 0, 0, 6, 0), lineCurve(2, 6, 0, 6, 4)});
    ExtrusionParameters twoSided = surfaceParametersFor(sketch, 10);
    twoSided.extent = ExtrusionExtent::twoSided;
    twoSided.oppositeDepth = 4;
    for (const bool reversed : {false, true}) {
        twoSided.reversed = reversed;
        const ZRange range = zRangeOf(*surfaceExtrude(sketch, twoSided, kTolerance, kNamespace));
        EXPECT_DOUBLE_EQ(range.low, reversed ? -10 : -4);
        EXPECT_DOUBLE_EQ(range.high, reversed ? 4 : 10);
    }
    ExtrusionParameters midPlane = surfaceParametersFor(sketch, 10);
    midPlane.midPlane = true;
    const ZRange range = zRangeOf(*surfaceExtrude(sketch, midPlane, kTolerance, kNamespace));
    EXPECT_DOUBLE_EQ(range.low, -5);
    EXPECT_DOUBLE_EQ(range.high, 5);

    const std::string depth = "Extrusion depth must be positive and at most 1000000 mm";
    ExtrusionParameters noOpposite = twoSided;
    noOpposite.oppositeDepth = 0;
    EXPECT_EQ(surfaceRefusal(sketch, noOpposite), depth);
    ExtrusionParameters conflict = twoSided;
    conflict.midPlane = true;
    EXPECT_EQ(surfaceRefusal(sketch, conflict), "two_sided_extent_conflicts_with_mid_plane");
    for (const ExtrusionExtent extent : {ExtrusionExtent::throughAll, ExtrusionExtent::upToFace}) {
        ExtrusionParameters other = surfaceParametersFor(sketch, 10);
        other.extent = extent;
        EXPECT_EQ(surfaceRefusal(sketch, other),
                  "surface_parameters_invalid: a surface extrudes Blind, Mid-plane or Two-sided");
    }
    SketchFeature spatial = sketch;
    spatial.sketchKind = SketchKind::spatial;
    ExtrusionParameters badDepth = surfaceParametersFor(sketch, -1);
    EXPECT_EQ(surfaceRefusal(spatial, badDepth), "surface_chain_invalid: Surface Extrude needs a 2D sketch");
    EXPECT_EQ(surfaceRefusal(sketch, badDepth), depth);
    ExtrusionParameters foreign = surfaceParametersFor(sketch, 10);
    foreign.profile.feature = FeatureId(1, 1);
    EXPECT_EQ(surfaceRefusal(spatial, foreign), "extrusion_source_missing");
    ExtrusionParameters missingChain = surfaceParametersFor(sketch, 10);
    missingChain.profileKey = "chain-v1/9:1/5:9";
    EXPECT_EQ(surfaceRefusal(sketch, missingChain),
              "surface_chain_invalid: the profile chain is missing, branched or crosses itself");
}

}  // namespace extrude_test
}  // namespace morvi::document
