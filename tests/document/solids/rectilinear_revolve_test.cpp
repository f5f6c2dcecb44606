#include "document/solids/rectilinear_revolve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/kernel/evaluation_cancellation.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/pappus_measures.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/fixtures/revolve_requests.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"

namespace morvi::document {
namespace rectilinear_revolve_test {

using testing::axialProfileSketch;
using testing::failureText;
using testing::pappusMeasures;
using testing::revolveParameters;
constexpr std::uint64_t kNamespace = 60;

std::shared_ptr<const topology::Brep> revolveRectilinear(const SketchFeature& sketch, double degrees,
                                                         bool reversed = false, bool periodic = false,
                                                         std::uint64_t ns = kNamespace) {
    return revolveRectilinearProfile(sketch, revolveParameters(sketch, degrees, 1, reversed), {}, ns, periodic);
}

void expectPappus(const topology::Brep& brep, const SketchFeature& sketch, double degrees) {
    const testing::RevolvedMeasures expected = pappusMeasures(sketch, degrees);
    EXPECT_NEAR(topology::testing::enclosedVolume(brep), expected.volume, expected.volume * 1e-9);
    EXPECT_NEAR(topology::testing::surfaceArea(brep), expected.area, expected.area * 1e-9);
}

// (height, radius) corners of a shaft whose radius steps from band to band.
std::vector<std::pair<double, double>> steppedShaft(int steps) {
    std::vector<std::pair<double, double>> corners{{0.0, 0.0}};
    for (int k = 0; k < steps; ++k) {
        const double radius = 2.0 + (k % 2 == 0 ? 0.5 * k : 0.3 * k);
        corners.emplace_back(static_cast<double>(k), radius);
        corners.emplace_back(static_cast<double>(k + 1), radius);
    }
    corners.emplace_back(static_cast<double>(steps), 0.0);
    return corners;
}

struct ShapeCase {
    const char* name;
    std::vector<std::pair<double, double>> corners;
};

std::vector<ShapeCase> rectilinearShapes() {
    return {
        {"rectangle on the axis", {{0, 0}, {5, 0}, {5, 2}, {0, 2}}},
        {"rectangle off the axis", {{0, 1}, {5, 1}, {5, 2}, {0, 2}}},
        {"L shape", {{0, 0}, {5, 0}, {5, 2}, {3, 2}, {3, 4}, {0, 4}}},
        {"L shape sharing the outer radius", {{0, 3}, {2, 3}, {2, 1}, {5, 1}, {5, 4}, {0, 4}}},
        {"collar below the axis", {{0, -1}, {0, -3}, {2, -3}, {2, -1.5}, {6, -1.5}, {6, -1}}},
    };
}

TEST(RectilinearRevolve, FullAndPartialTurnsMatchPappus) {
    for (const ShapeCase& shape : rectilinearShapes()) {
        for (const double degrees : {360.0, 90.0, 359.9, 200.0}) {
            for (const bool periodic : {false, true}) {
                SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(degrees) +
                             (periodic ? " periodic" : ""));
                const SketchFeature sketch = axialProfileSketch(shape.corners);
                const auto brep = revolveRectilinear(sketch, degrees, false, periodic);
                ASSERT_TRUE(brep);
                ASSERT_EQ(brep->storage.bodies.size(), 1u);
                EXPECT_TRUE(brep->storage.bodies.front().solid);
                expectPappus(*brep, sketch, degrees);
            }
        }
    }
}

TEST(RectilinearRevolve, TheResultIsOneSolidInTheCallsNamespace) {
    const SketchFeature tube = axialProfileSketch({{0, 1}, {5, 1}, {5, 2}, {0, 2}});
    const auto brep = revolveRectilinear(tube, 360.0);
    ASSERT_EQ(brep->storage.bodies.size(), 1u);
    EXPECT_TRUE(brep->storage.bodies.front().solid);
    for (const topology::Face& face : brep->storage.faces) EXPECT_EQ(face.id.namespaceWord(), kNamespace);
    for (const topology::Vertex& vertex : brep->storage.vertices) EXPECT_EQ(vertex.id.namespaceWord(), kNamespace);
}

TEST(RectilinearRevolve, AReversedTurnSweepsTheOtherQuarter) {
    // The profile lies above the u axis (radial direction +y); turning about
    // +x carries +y towards +z, reversed towards -z.
    const SketchFeature sketch = axialProfileSketch({{0, 1}, {5, 1}, {5, 2}, {0, 2}});
    for (const bool reversed : {false, true}) {
        const auto brep = revolveRectilinear(sketch, 90.0, reversed);
        double lowest = 0.0, highest = 0.0;
        for (const topology::Vertex& vertex : brep->storage.vertices) {
            lowest = std::min(lowest, vertex.position.z());
            highest = std::max(highest, vertex.position.z());
        }
        EXPECT_NEAR(reversed ? -lowest : highest, 2.0, 1e-12) << reversed;
        EXPECT_NEAR(reversed ? highest : lowest, 0.0, 1e-12) << reversed;
    }
}

TEST(RectilinearRevolve, AShaftOfThirtyThreeDiametersUnitesEveryBand) {
    // One union operand per band: more bands than the Boolean's default
    // operand limit of 32.
    const SketchFeature sketch = axialProfileSketch(steppedShaft(33));
    const auto brep = revolveRectilinear(sketch, 360.0);
    ASSERT_TRUE(brep);
    EXPECT_EQ(brep->storage.bodies.size(), 1u);
    expectPappus(*brep, sketch, 360.0);
}

TEST(RectilinearRevolve, CornersWithinTheToleranceSnapOntoTheAxisAndOntoOneLevel) {
    // A corner 1e-6 below the axis and two heights 1e-6 apart, at the
    // default tolerance of 1e-5: one band, a solid cylinder.
    const SketchFeature sketch = axialProfileSketch({{0, -1e-6}, {5, 0}, {5 + 1e-6, 2}, {0, 2}});
    const auto brep = revolveRectilinear(sketch, 360.0);
    EXPECT_NEAR(topology::testing::enclosedVolume(*brep), std::numbers::pi * 4.0 * 5.0, 1e-3);
}

TEST(RectilinearRevolve, RefusalsInTheirOrder) {
    const SketchFeature rectangle = axialProfileSketch({{0, 1}, {5, 1}, {5, 2}, {0, 2}});
    const auto refusal = [](const SketchFeature& sketch, const ExtrusionParameters& parameters,
                            std::uint64_t ns = kNamespace) {
        return failureText([&] { (void)revolveRectilinearProfile(sketch, parameters, {}, ns, false); });
    };
    const auto with = [&](auto&& change, const SketchFeature& sketch) {
        ExtrusionParameters parameters = revolveParameters(sketch);
        change(parameters);
        return refusal(sketch, parameters);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    SketchFeature spatial = rectangle;
    spatial.sketchKind = SketchKind::spatial;
    SketchFeature withAxisLines = rectangle;
    withAxisLines.entities.push_back(testing::lineCurve(20, 0, -5, 1e-5, -5));
    withAxisLines.entities.push_back(testing::circleCurve(21, 0, -9, 0.5));
    const std::vector<Case> cases{
        {"spatial sketch", refusal(spatial, revolveParameters(rectangle)),
         "revolve_source_invalid: select a planar sketch"},
        {"no revolve inputs", with([](ExtrusionParameters& p) { p.revolve.reset(); }, rectangle),
         "revolve_source_invalid: select a planar sketch"},
        {"another sketch", with([](ExtrusionParameters& p) { p.profile.identifiers = EntityId(9, 2); }, rectangle),
         "revolve_source_invalid: select a planar sketch"},
        {"zero angle", with([](ExtrusionParameters& p) { p.revolve->angle = 0.0; }, rectangle),
         "revolve_angle_invalid: angle must be positive and at most 360 degrees"},
        {"NaN angle", with([&](ExtrusionParameters& p) { p.revolve->angle = nan; }, rectangle),
         "revolve_angle_invalid: angle must be positive and at most 360 degrees"},
        {"past a full turn", with([](ExtrusionParameters& p) { p.revolve->angle = 360.0001; }, rectangle),
         "revolve_angle_invalid: angle must be positive and at most 360 degrees"},
        {"below the angular tolerance", with([](ExtrusionParameters& p) { p.revolve->angle = 1e-7; }, rectangle),
         "revolve_angle_invalid: angle must be positive and at most 360 degrees"},
        {"mid-plane", with([](ExtrusionParameters& p) { p.midPlane = true; }, rectangle),
         "revolve_extent_invalid: linear extent does not apply"},
        {"through all", with([](ExtrusionParameters& p) { p.extent = ExtrusionExtent::throughAll; }, rectangle),
         "revolve_extent_invalid: linear extent does not apply"},
        {"limit face", with([](ExtrusionParameters& p) { p.limitFace = FaceId(3, 3); }, rectangle),
         "revolve_extent_invalid: linear extent does not apply"},
        {"axis line as long as the tolerance",
         with(
             [](ExtrusionParameters& p) {
                 p.revolve->axisKind = 3;
                 p.revolve->axisLine = testing::curveId(20);
             },
             withAxisLines),
         "revolve_axis_invalid: zero-length reference"},
        {"axis naming a circle",
         with(
             [](ExtrusionParameters& p) {
                 p.revolve->axisKind = 3;
                 p.revolve->axisLine = testing::curveId(21);
             },
             withAxisLines),
         "revolve_axis_missing: required straight sketch reference is unavailable"},
        {"axis naming nothing",
         with(
             [](ExtrusionParameters& p) {
                 p.revolve->axisKind = 3;
                 p.revolve->axisLine = testing::curveId(99);
             },
             rectangle),
         "revolve_axis_missing: required straight sketch reference is unavailable"},
        {"datum axis not resolved", with([](ExtrusionParameters& p) { p.revolve->axisKind = 4; }, rectangle),
         "revolve_axis_required: explicitly select an axis"},
        {"no region of that reference",
         with([](ExtrusionParameters& p) { p.profileKey = "profile-v1/9:1/5:77"; }, rectangle),
         "revolve_profile_unsupported: select one closed region without holes"},
        {"arc in the outer loop",
         refusal(testing::planarSketch({testing::lineCurve(1, 0, 1, 4, 1), testing::lineCurve(2, 4, 1, 4, 3),
                                        testing::arcCurve(3, 2, 3, 2, 0, std::numbers::pi),
                                        testing::lineCurve(4, 0, 3, 0, 1)}),
                 revolveParameters(testing::planarSketch(
                     {testing::lineCurve(1, 0, 1, 4, 1), testing::lineCurve(2, 4, 1, 4, 3),
                      testing::arcCurve(3, 2, 3, 2, 0, std::numbers::pi), testing::lineCurve(4, 0, 3, 0, 1)}))),
         "revolve_profile_unsupported: rectilinear line profiles only"},
        {"three corners",
         refusal(axialProfileSketch({{0, 1}, {5, 1}, {5, 3}}),
                 revolveParameters(axialProfileSketch({{0, 1}, {5, 1}, {5, 3}}))),
         "revolve_profile_limit: 4 to 128 edges required"},
        {"crossing the axis",
         refusal(axialProfileSketch({{0, -1}, {5, -1}, {5, 2}, {0, 2}}),
                 revolveParameters(axialProfileSketch({{0, -1}, {5, -1}, {5, 2}, {0, 2}}))),
         "revolve_axis_crossing: profile crosses the axis"},
        {"a sloped line",
         refusal(axialProfileSketch({{0, 1}, {5, 1}, {5, 2}, {0, 3}}),
                 revolveParameters(axialProfileSketch({{0, 1}, {5, 1}, {5, 2}, {0, 3}}))),
         "revolve_profile_unsupported: edges must be parallel or perpendicular to axis"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

TEST(RectilinearRevolve, ProfileShapesTheBandsCannotTake) {
    const auto refusal = [](const std::vector<std::pair<double, double>>& corners) {
        const SketchFeature sketch = axialProfileSketch(corners);
        return failureText(
            [&] { (void)revolveRectilinearProfile(sketch, revolveParameters(sketch), {}, kNamespace, false); });
    };
    // A U whose arms run along the axis: four edges across one band.
    EXPECT_EQ(refusal({{0, 1}, {6, 1}, {6, 2}, {2, 2}, {2, 3}, {6, 3}, {6, 4}, {0, 4}}),
              "revolve_profile_unsupported: one radial interval per axial band required");
    // A rectangle whose radial sides are cut into collinear lines: corners,
    // but no more bands. 128 corners are taken, 129 refused.
    const auto rectangleOfCorners = [](int cuts, int moreCuts) {
        std::vector<std::pair<double, double>> corners;
        for (int k = 0; k < cuts; ++k) corners.emplace_back(0.0, 1.0 + 3.0 * k / (cuts - 1));
        for (int k = 0; k < moreCuts; ++k) corners.emplace_back(5.0, 4.0 - 3.0 * k / (moreCuts - 1));
        return corners;
    };
    EXPECT_EQ(refusal(rectangleOfCorners(64, 64)), "ok");
    EXPECT_EQ(refusal(rectangleOfCorners(64, 65)), "revolve_profile_limit: 4 to 128 edges required");
    // A profile with a hole, and an incomplete one (a stray open line).
    SketchFeature holed = testing::planarSketch(testing::polygonCurves(1, {{0, 1}, {9, 1}, {9, 8}, {0, 8}}));
    for (const SketchEntity& line : testing::polygonCurves(11, {{2, 3}, {2, 5}, {4, 5}, {4, 3}}))
        holed.entities.push_back(line);
    EXPECT_EQ(
        failureText([&] { (void)revolveRectilinearProfile(holed, revolveParameters(holed), {}, kNamespace, false); }),
        "revolve_profile_unsupported: select one closed region without holes");
    SketchFeature stray = axialProfileSketch({{0, 1}, {5, 1}, {5, 2}, {0, 2}});
    const ExtrusionParameters parameters = revolveParameters(stray);
    stray.entities.push_back(testing::lineCurve(30, 7, 7, 9, 9));
    stray.entities.push_back(testing::lineCurve(31, 7, 9, 9, 7));
    EXPECT_EQ(failureText([&] { (void)revolveRectilinearProfile(stray, parameters, {}, kNamespace, false); }),
              "revolve_profile_invalid: ambiguous profile analysis");
}

TEST(RectilinearRevolve, BandNamespacesNeverWrapPastTheTopOfTheRange) {
    // Two bands use N + 1 and N + 2.
    const SketchFeature sketch = axialProfileSketch({{0, 0}, {5, 0}, {5, 2}, {3, 2}, {3, 4}, {0, 4}});
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(failureText([&] { (void)revolveRectilinear(sketch, 360.0, false, false, top - 1); }),
              "revolve_namespace_overflow");
    EXPECT_EQ(failureText([&] { (void)revolveRectilinear(sketch, 360.0, false, false, top); }),
              "revolve_namespace_overflow");
    EXPECT_EQ(failureText([&] { (void)revolveRectilinear(sketch, 360.0, false, false, top - 2); }), "ok");
}

TEST(RectilinearRevolve, ACancelledEvaluationStopsBeforeItsFirstBand) {
    const SketchFeature sketch = axialProfileSketch({{0, 1}, {5, 1}, {5, 2}, {0, 2}});
    topology::EvaluationCancellation request;
    const topology::EvaluationCancellationScope scope(&request);
    EXPECT_EQ(failureText([&] { (void)revolveRectilinear(sketch, 360.0); }), "ok");
    request.requestCancel();
    EXPECT_EQ(failureText([&] { (void)revolveRectilinear(sketch, 360.0); }), "revolve_cancelled");
}

}  // namespace rectilinear_revolve_test
}  // namespace morvi::document
