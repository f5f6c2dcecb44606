#include "document/solids/revolve_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/profiles/sketch_chains.h"
#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/rectilinear_revolve.h"
#include "document/solids/revolve_pieces.h"
#include "geometry/kernel/evaluation_cancellation.h"
#include "geometry/primitives/transform3.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/pappus_measures.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/fixtures/revolve_requests.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/features/revolve/revolve_profile_checks.h"
#include "topology/features/revolve/revolved_body.h"

namespace morvi::document {
namespace revolve_profile_test {

using geometry::ParameterPoint2;
using std::numbers::pi;
using testing::arcCurve;
using testing::axialProfileSketch;
using testing::circleCurve;
using testing::ellipseCurve;
using testing::failureText;
using testing::lineCurve;
using testing::pappusMeasures;
using testing::planarSketch;
using testing::revolveParameters;
using testing::splineCurve;
constexpr std::uint64_t kNamespace = 70;

// The profiles, about the sketch's u axis (u the height, v the radius).
struct Profile {
    const char* name;
    SketchFeature sketch;
    bool splineFaces = false;  // pieces other than lines and circles: held to 1e-6
    bool rectilinear = false;
};

std::vector<Profile> profiles() {
    const double barrelStart = std::atan2(1.5, 2.0);
    const double farStart = std::atan2(4.0, 5.0);
    return {
        {"rectangle on the axis", axialProfileSketch({{0, 0}, {5, 0}, {5, 2}, {0, 2}}), false, true},
        {"rectangle off the axis", axialProfileSketch({{0, 1}, {5, 1}, {5, 2}, {0, 2}}), false, true},
        {"L shape", axialProfileSketch({{0, 0}, {5, 0}, {5, 2}, {3, 2}, {3, 4}, {0, 4}}), false, true},
        {"half disc (sphere)", planarSketch({lineCurve(1, -2, 0, 2, 0), arcCurve(2, 0, 0, 2, 0, pi)})},
        {"circle (torus)", planarSketch({circleCurve(1, 0, 5, 1)})},
        {"cone apex on the axis", axialProfileSketch({{0, 0}, {5, 0}, {5, 2}})},
        {"frustum", axialProfileSketch({{0, 0}, {5, 0}, {5, 2}, {0, 3}})},
        {"barrel arc over 90 degrees",
         planarSketch({lineCurve(1, 0, 0, 4, 0), lineCurve(2, 4, 0, 4, 3),
                       arcCurve(3, 2, 1.5, 2.5, barrelStart, pi - 2 * barrelStart), lineCurve(4, 0, 3, 0, 0)})},
        {"arc whose centre lies across the axis",
         planarSketch({lineCurve(1, 0, 1, 10, 1), arcCurve(2, 5, -3, std::sqrt(41.0), farStart, pi - 2 * farStart)})},
        {"ellipse", planarSketch({ellipseCurve(1, 3, 4, 2, 1, 0.3, 0, 2 * pi)}), true},
        // Bites out of a rectangle's far side: the loop runs against the
        // arc's and the spline's own direction.
        {"arc bite", planarSketch({lineCurve(1, 0, 1, 6, 1), lineCurve(2, 6, 1, 6, 4), lineCurve(3, 6, 4, 4, 4),
                                   arcCurve(4, 3, 4, 1, pi, pi), lineCurve(5, 2, 4, 0, 4), lineCurve(6, 0, 4, 0, 1)})},
        {"spline bite",
         planarSketch({lineCurve(1, 0, 1, 6, 1), lineCurve(2, 6, 1, 6, 4), lineCurve(3, 6, 4, 4, 4),
                       splineCurve(4, {{2, 4}, {2.5, 3}, {3.5, 3}, {4, 4}}), lineCurve(5, 2, 4, 0, 4),
                       lineCurve(6, 0, 4, 0, 1)}),
         true},
        {"spline cap",
         planarSketch({lineCurve(1, 0, 0, 6, 0), lineCurve(2, 6, 0, 6, 1),
                       splineCurve(3, {{6, 1}, {5, 3}, {3, 4}, {1, 2}, {0, 1}}), lineCurve(4, 0, 1, 0, 0)}),
         true},
    };
}

std::shared_ptr<const topology::Brep> revolveAt(const SketchFeature& sketch, double degrees, std::uint32_t version,
                                                bool reversed = false) {
    return revolveSketchProfile(sketch, revolveParameters(sketch, degrees, 1, reversed), {}, kNamespace,
                                revolveSwitchesOfEvaluator(version));
}

void expectSolidOfPappus(const topology::Brep& brep, const testing::RevolvedMeasures& expected, double relative) {
    ASSERT_EQ(brep.storage.bodies.size(), 1u);
    EXPECT_TRUE(brep.storage.bodies.front().solid);
    EXPECT_NEAR(topology::testing::enclosedVolumeOverDomains(brep), expected.volume, expected.volume * relative);
    EXPECT_NEAR(topology::testing::surfaceAreaOverDomains(brep), expected.area, expected.area * relative);
}

// Every evaluator version at which some switch changes, every profile, full
// and partial turns either way round: the solid matches Pappus, except the
// half disc while arcs join but the half circle is not kept apart.
TEST(Revolve, EverySwitchSetMatchesPappus) {
    for (const Profile& profile : profiles()) {
        const double relative = profile.splineFaces ? 1e-6 : 1e-9;
        const std::vector<std::uint32_t> versions = profile.rectilinear
                                                        ? std::vector<std::uint32_t>{2, 25}
                                                        : std::vector<std::uint32_t>{2, 3, 4, 7, 8, 11, 12, 17, 22, 25};
        for (const std::uint32_t version : versions) {
            for (const double degrees : {360.0, 90.0, 200.0, -200.0}) {
                const bool reversed = degrees < 0;
                SCOPED_TRACE(std::string(profile.name) + ", version " + std::to_string(version) + ", " +
                             std::to_string(degrees) + " degrees");
                const std::string text = failureText([&] {
                    const auto brep = revolveAt(profile.sketch, std::fabs(degrees), version, reversed);
                    expectSolidOfPappus(*brep, pappusMeasures(profile.sketch, std::fabs(degrees)), relative);
                });
                const bool joinsTheHalfCircle =
                    std::string(profile.name) == "half disc (sphere)" && version >= 17 && version < 25;
                EXPECT_EQ(text, joinsTheHalfCircle ? "revolve_axis_to_axis_curve_unsupported" : "ok");
            }
        }
    }
}

std::size_t surfacesOfKind(const topology::Brep& brep, geometry::SurfaceKind kind) {
    std::size_t count = 0;
    for (const topology::Face& face : brep.storage.faces)
        if (brep.findSurface(face.surface)->kind() == kind) ++count;
    return count;
}

TEST(Revolve, ConsecutiveCirclePiecesJoinOnlyIntoSpheresAndTori) {
    const std::vector<Profile> all = profiles();
    const auto find = [&](const char* name) -> const SketchFeature& {
        for (const Profile& p : all)
            if (std::string(p.name) == name) return p.sketch;
        throw std::logic_error("no such profile");
    };
    using geometry::SurfaceKind;
    // A full circle: four quarter tori before joining; three quarters join
    // into one 270-degree face and the fourth stays apart under a full turn.
    EXPECT_EQ(surfacesOfKind(*revolveAt(find("circle (torus)"), 360.0, 12), SurfaceKind::toroidal), 4u);
    EXPECT_EQ(surfacesOfKind(*revolveAt(find("circle (torus)"), 360.0, 17), SurfaceKind::toroidal), 2u);
    // A half disc: two sphere faces once the half circle is kept apart.
    EXPECT_EQ(surfacesOfKind(*revolveAt(find("half disc (sphere)"), 360.0, 25), SurfaceKind::spherical), 2u);
    // Two pieces of an arc whose centre lies across the axis would need one
    // surface of revolution over a joined spline: they stay two faces.
    const auto far = revolveAt(find("arc whose centre lies across the axis"), 360.0, 25);
    EXPECT_EQ(surfacesOfKind(*far, SurfaceKind::revolution), 2u);
}

TEST(Revolve, EachEvaluatorVersionBuildsWithItsConstruction) {
    // The surfaces tell the construction: segmented patches (a quarter turn
    // each), faces closed around the axis (planar rings from version 4),
    // exact faces for full turns from 8 and partial ones from 17, surfaces
    // of revolution for a cone from the axis from 12.
    using geometry::SurfaceKind;
    const SketchFeature frustum = axialProfileSketch({{0, 0}, {5, 0}, {5, 2}, {0, 3}});
    const SketchFeature apex = axialProfileSketch({{0, 0}, {5, 0}, {5, 2}});
    struct Case {
        const char* name;
        const SketchFeature& sketch;
        std::uint32_t version;
        double degrees;
        std::size_t planar, conical, revolution, spline;
    };
    const std::vector<Case> cases{
        {"frustum", frustum, 2, 360, 0, 0, 0, 12}, {"frustum", frustum, 3, 360, 0, 0, 0, 3},
        {"frustum", frustum, 4, 360, 2, 0, 0, 1},  {"frustum", frustum, 8, 360, 2, 1, 0, 0},
        {"frustum", frustum, 8, 90, 2, 0, 0, 3},   {"frustum", frustum, 16, 120, 2, 0, 0, 6},
        {"frustum", frustum, 17, 90, 4, 1, 0, 0},  {"apex", apex, 11, 360, 1, 0, 0, 1},
        {"apex", apex, 12, 360, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(c.version) + ", " + std::to_string(c.degrees));
        const auto brep = revolveAt(c.sketch, c.degrees, c.version);
        EXPECT_EQ(surfacesOfKind(*brep, SurfaceKind::planar), c.planar);
        EXPECT_EQ(surfacesOfKind(*brep, SurfaceKind::conical), c.conical);
        EXPECT_EQ(surfacesOfKind(*brep, SurfaceKind::revolution), c.revolution);
        EXPECT_EQ(surfacesOfKind(*brep, SurfaceKind::rationalBSpline), c.spline);
        EXPECT_EQ(brep->storage.faces.size(), c.planar + c.conical + c.revolution + c.spline);
    }
}

TEST(Revolve, FourRoutesGiveOneVolume) {
    // An L profile: the rectilinear bands, and the analytic, periodic and
    // segmented constructions of the same pieces.
    const SketchFeature sketch = axialProfileSketch({{0, 1}, {5, 1}, {5, 2}, {3, 2}, {3, 4}, {0, 4}});
    const ExtrusionParameters parameters = revolveParameters(sketch);
    const double expected = pappusMeasures(sketch, 360.0).volume;
    const double bands =
        topology::testing::enclosedVolume(*revolveRectilinearProfile(sketch, parameters, {}, kNamespace, true));
    EXPECT_NEAR(bands, expected, expected * 1e-9);

    SketchProfileOptions options;
    options.topologyTolerance = 1e-5;
    const SketchProfileResult profile = sketchProfile(sketch, options);
    topology::RevolvedBodyRequest request;
    request.sketchFrame = sketch.frame;
    request.pieces = revolvePieces(sketch, profile.regions.front().outer.members, true);
    request.turn = 2 * pi;
    request.fullTurn = true;
    request.side = topology::revolveAxisReach(request.pieces, request.axis).side(1e-5);
    request.winding = topology::revolveWinding(request.pieces, request.axis, request.side, true);
    request.idNamespace = kNamespace;
    const topology::RevolveConstructionSwitches analytic{true, true, true, true, true, true};
    const topology::RevolveConstructionSwitches periodic{true, true, true, false, false, false};
    const topology::RevolveConstructionSwitches segmented{};
    for (const auto& [route, switches] :
         std::vector<std::pair<topology::RevolveConstruction, topology::RevolveConstructionSwitches>>{
             {topology::RevolveConstruction::analytic, analytic},
             {topology::RevolveConstruction::periodicSpline, periodic},
             {topology::RevolveConstruction::segmentedSpline, segmented}}) {
        request.switches = switches;
        ASSERT_EQ(topology::chosenRevolveConstruction(request), route);
        const double volume = topology::testing::enclosedVolumeOverDomains(*topology::buildRevolvedBody(request));
        EXPECT_NEAR(volume, bands, bands * 1e-9) << static_cast<int>(route);
    }
}

TEST(Revolve, AUOpeningAlongTheAxisGoesTheGeneralWayOnceStacksAreTested) {
    const SketchFeature u = axialProfileSketch({{0, 1}, {6, 1}, {6, 2}, {2, 2}, {2, 3}, {6, 3}, {6, 4}, {0, 4}});
    EXPECT_EQ(failureText([&] { (void)revolveAt(u, 360.0, 21); }),
              "revolve_profile_unsupported: one radial interval per axial band required");
    expectSolidOfPappus(*revolveAt(u, 360.0, 22), pappusMeasures(u, 360.0), 1e-9);
    expectSolidOfPappus(*revolveAt(u, 120.0, 22), pappusMeasures(u, 120.0), 1e-9);
}

TEST(Revolve, AxesOtherThanTheSketchU) {
    // The same frustum about the sketch's v axis, and about an oblique line,
    // give the same solid measures as about u.
    const SketchFeature aboutU = axialProfileSketch({{0, 0}, {5, 0}, {5, 2}, {0, 3}});
    const testing::RevolvedMeasures expected = pappusMeasures(aboutU, 250.0);
    SketchFeature aboutV = planarSketch(testing::polygonCurves(1, {{0, 0}, {0, 5}, {2, 5}, {3, 0}}));
    ExtrusionParameters vAxis = revolveParameters(aboutV, 250.0, 2);
    expectSolidOfPappus(*revolveSketchProfile(aboutV, vAxis, {}, kNamespace, allRevolveSwitches()), expected, 1e-9);

    // An oblique axis line through (1, 1) along (3, 4) / 5, the profile in
    // that frame: height h and radius r at (1, 1) + h d + r n, n = (d.v, -d.u).
    const double du = 0.6, dv = 0.8;
    const auto at = [&](double h, double r) { return ParameterPoint2(1 + h * du + r * dv, 1 + h * dv - r * du); };
    SketchFeature oblique = planarSketch(testing::polygonCurves(1, {at(0, 0), at(0, 3), at(5, 2), at(5, 0)}));
    const ParameterPoint2 a = at(-4, 0), b = at(-1, 0);
    oblique.entities.push_back(testing::constructionOf(lineCurve(40, a.u, a.v, b.u, b.v)));
    ExtrusionParameters lineAxis = revolveParameters(oblique, 250.0, 3);
    lineAxis.revolve->axisLine = testing::curveId(40);
    expectSolidOfPappus(*revolveSketchProfile(oblique, lineAxis, {}, kNamespace, allRevolveSwitches()), expected, 1e-9);
}

TEST(Revolve, ATiltedSketchPlaneAwayFromTheOriginTurnsAboutItsOwnAxis) {
    // The sketch's u axis runs through (4, -2, 7) along (2, -2, 1) / 3. The
    // solids keep their measures; every vertex lies within the profile's
    // heights along that axis and its largest radius around it; and the
    // profile's corner (5, 2) is a vertex where the turn starts.
    const geometry::Point3 origin(4, -2, 7);
    const geometry::Vector3 normal(1, 2, 2);
    const geometry::Vector3 along(2, -2, 1);
    const geometry::Vector3 axis = along / 3.0;
    struct Shape {
        const char* name;
        std::vector<ParameterPoint2> corners;
        double tallest, widest;
    };
    const std::vector<Shape> shapes{
        {"frustum", {{0, 0}, {5, 0}, {5, 2}, {0, 3}}, 5, 3},
        {"L shape (bands)", {{0, 0}, {5, 0}, {5, 2}, {3, 2}, {3, 4}, {0, 4}}, 5, 4},
    };
    for (const Shape& shape : shapes) {
        const SketchFeature sketch =
            testing::planarSketchOn(testing::polygonCurves(1, shape.corners), origin, normal, along);
        const geometry::Point3 corner = sketch.frame.toTransform().applyToPoint(geometry::Point3(5, 2, 0));
        for (const std::uint32_t version : {2u, 3u, 25u}) {
            for (const double degrees : {360.0, 250.0}) {
                SCOPED_TRACE(std::string(shape.name) + ", version " + std::to_string(version) + ", " +
                             std::to_string(degrees));
                const auto brep = revolveAt(sketch, degrees, version);
                expectSolidOfPappus(*brep, pappusMeasures(sketch, degrees), 1e-9);
                bool cornerFound = false;
                for (const topology::Vertex& vertex : brep->storage.vertices) {
                    const geometry::Vector3 q = vertex.position - origin;
                    const double height = geometry::dot(q, axis);
                    EXPECT_GE(height, -1e-9);
                    EXPECT_LE(height, shape.tallest + 1e-9);
                    EXPECT_LE((q - axis * height).length(), shape.widest + 1e-9);
                    cornerFound = cornerFound || (vertex.position - corner).length() < 1e-9;
                }
                if (degrees < 360.0) {
                    EXPECT_TRUE(cornerFound);
                }
            }
        }
    }
}

TEST(Revolve, ProfilesAtTheAxis) {
    // Touching the axis at one vertex is a solid; control points reaching
    // beyond it on both sides are refused even though the curve stays on one.
    const SketchFeature diamond = axialProfileSketch({{0, 1}, {2, 0}, {4, 1}, {2, 3}});
    expectSolidOfPappus(*revolveAt(diamond, 360.0, 25), pappusMeasures(diamond, 360.0), 1e-9);
    // An arc bowing towards the axis, 0.2 clear of it, whose middle control
    // point lies beyond it.
    const double h = std::sqrt(2.0);
    const SketchFeature bowl =
        planarSketch({arcCurve(1, 2, 2.2, 2, 1.25 * pi, 0.5 * pi), lineCurve(2, 2 + h, 2.2 - h, 2 + h, 3),
                      lineCurve(3, 2 + h, 3, 2 - h, 3), lineCurve(4, 2 - h, 3, 2 - h, 2.2 - h)});
    EXPECT_EQ(failureText([&] { (void)revolveAt(bowl, 360.0, 25); }), "revolve_axis_crossing");
}

TEST(Revolve, PieceCountsAreBoundedAfterJoining) {
    // 128 lines around a circle clear of the axis, then 129.
    const auto polygon = [](int sides) {
        std::vector<ParameterPoint2> points;
        for (int k = 0; k < sides; ++k)
            points.emplace_back(3 * std::cos(2 * pi * k / sides), 5 + 3 * std::sin(2 * pi * k / sides));
        return planarSketch(testing::polygonCurves(1, points));
    };
    const SketchFeature sides128 = polygon(128);
    expectSolidOfPappus(*revolveAt(sides128, 360.0, 25), pappusMeasures(sides128, 360.0), 1e-9);
    EXPECT_EQ(failureText([&] { (void)revolveAt(polygon(129), 360.0, 25); }), "revolve_profile_limit");
}

TEST(Revolve, RefusalsInTheirOrder) {
    const SketchFeature frustum = axialProfileSketch({{0, 0}, {5, 0}, {5, 2}, {0, 3}});
    const auto refusal = [](const SketchFeature& sketch, const ExtrusionParameters& parameters) {
        return failureText(
            [&] { (void)revolveSketchProfile(sketch, parameters, {}, kNamespace, allRevolveSwitches()); });
    };
    const auto with = [&](auto&& change, const SketchFeature& sketch = {}) {
        const SketchFeature& used = sketch.entities.empty() ? frustum : sketch;
        ExtrusionParameters parameters = revolveParameters(used);
        change(parameters);
        return refusal(used, parameters);
    };
    SketchFeature spatial = frustum;
    spatial.sketchKind = SketchKind::spatial;
    SketchFeature withLines = frustum;
    withLines.entities.push_back(lineCurve(20, 0, -5, 1e-5, -5));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"spatial sketch", refusal(spatial, revolveParameters(frustum)), "revolve_source_invalid"},
        {"no revolve inputs", with([](ExtrusionParameters& p) { p.revolve.reset(); }), "revolve_source_invalid"},
        {"another feature", with([](ExtrusionParameters& p) { p.profile.feature = FeatureId(9, 7); }),
         "revolve_source_invalid"},
        {"negative angle", with([](ExtrusionParameters& p) { p.revolve->angle = -10; }), "revolve_parameters_invalid"},
        {"NaN angle", with([&](ExtrusionParameters& p) { p.revolve->angle = nan; }), "revolve_parameters_invalid"},
        {"past a turn", with([](ExtrusionParameters& p) { p.revolve->angle = 360.0001; }),
         "revolve_parameters_invalid"},
        {"mid-plane", with([](ExtrusionParameters& p) { p.midPlane = true; }), "revolve_parameters_invalid"},
        {"two sided", with([](ExtrusionParameters& p) { p.extent = ExtrusionExtent::twoSided; }),
         "revolve_parameters_invalid"},
        {"limit face", with([](ExtrusionParameters& p) { p.limitFace = FaceId(3, 3); }), "revolve_parameters_invalid"},
        {"axis line missing", with([](ExtrusionParameters& p) {
             p.revolve->axisKind = 3;
             p.revolve->axisLine = testing::curveId(99);
         }),
         "revolve_axis_missing"},
        {"axis line as long as the tolerance",
         with(
             [](ExtrusionParameters& p) {
                 p.revolve->axisKind = 3;
                 p.revolve->axisLine = testing::curveId(20);
             },
             withLines),
         "revolve_axis_invalid"},
        {"face axis not resolved", with([](ExtrusionParameters& p) { p.revolve->axisKind = 5; }),
         "revolve_axis_required"},
        {"no region of that reference", with([](ExtrusionParameters& p) { p.profileKey = "profile-v1/9:1/5:1"; }),
         "revolve_profile_unsupported: one boundary without holes"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;

    // A stray crossing pair of lines makes the profile incomplete.
    SketchFeature stray = frustum;
    const ExtrusionParameters parameters = revolveParameters(stray);
    stray.entities.push_back(lineCurve(30, 7, 7, 9, 9));
    stray.entities.push_back(lineCurve(31, 7, 9, 9, 7));
    EXPECT_EQ(refusal(stray, parameters), "revolve_profile_invalid");
    // A region with a hole.
    SketchFeature holed = planarSketch(testing::polygonCurves(1, {{0, 1}, {9, 1}, {9, 8}, {0, 9}}));
    for (const SketchEntity& line : testing::polygonCurves(11, {{2, 3}, {2, 5}, {4, 5}, {4, 3}}))
        holed.entities.push_back(line);
    EXPECT_EQ(refusal(holed, revolveParameters(holed)), "revolve_profile_unsupported: one boundary without holes");
    // Crossing the axis.
    const SketchFeature crossing = axialProfileSketch({{0, -1}, {5, -1}, {5, 2}, {0, 3}});
    EXPECT_EQ(refusal(crossing, revolveParameters(crossing)), "revolve_axis_crossing");
}

TEST(Revolve, PiecesOfAMissingOrPointMember) {
    const SketchFeature sketch = planarSketch({lineCurve(1, 0, 0, 5, 0), testing::lineCurve(2, 5, 0, 5, 2)});
    SketchFeature withPoint = sketch;
    withPoint.entities.push_back(SketchPointEntity{testing::curveId(3), {1, 1}, false});
    EXPECT_EQ(failureText([&] {
                  (void)revolvePieces(sketch, {{testing::curveId(9), 0, 1, false}}, true);
              }),
              "revolve_profile_missing: source entity");
    EXPECT_EQ(failureText([&] {
                  (void)revolvePieces(withPoint, {{testing::curveId(3), 0, 1, false}}, true);
              }),
              "revolve_profile_unsupported: point boundary");
    // A full circle: four quarter pieces; a 270-degree arc three; exactly 90
    // degrees one.
    const SketchFeature circles =
        planarSketch({circleCurve(1, 0, 5, 1), arcCurve(2, 0, 5, 1, 0, 1.5 * pi), arcCurve(3, 0, 5, 1, 0, 0.5 * pi)});
    EXPECT_EQ(revolvePieces(circles, {{testing::curveId(1), 0, 2 * pi, false}}, true).size(), 4u);
    EXPECT_EQ(revolvePieces(circles, {{testing::curveId(2), 0, 1.5 * pi, false}}, true).size(), 3u);
    EXPECT_EQ(revolvePieces(circles, {{testing::curveId(3), 0, 0.5 * pi, false}}, true).size(), 1u);
    // A spline run backwards: along the loop its controls are reversed and
    // its parameters mirrored, so `from` stays below `to`.
    const SketchFeature spline = planarSketch({splineCurve(1, {{0, 1}, {1, 3}, {3, 2}, {4, 1}})});
    const auto along = revolvePieces(spline, {{testing::curveId(1), 0, 1, true}}, true);
    const auto against = revolvePieces(spline, {{testing::curveId(1), 0, 1, true}}, false);
    EXPECT_LT(along.front().from, along.front().to);
    EXPECT_GT(against.front().from, against.front().to);
    EXPECT_EQ(along.front().controlPoints.front(), ParameterPoint2(4, 1));
    EXPECT_EQ(against.front().controlPoints.front(), ParameterPoint2(0, 1));
}

TEST(Revolve, ACancelledEvaluationStopsBeforeAFace) {
    const SketchFeature frustum = axialProfileSketch({{0, 0}, {5, 0}, {5, 2}, {0, 3}});
    topology::EvaluationCancellation request;
    const topology::EvaluationCancellationScope scope(&request);
    request.requestCancel();
    for (const std::uint32_t version : {2u, 3u, 25u})
        EXPECT_EQ(failureText([&] { (void)revolveAt(frustum, 90.0, version); }), "revolve_cancelled") << version;
}

// Sheets: an open or closed chain of the sketch named by its chain key.
struct SheetCase {
    const char* name;
    SketchFeature sketch;
    bool touchAxisAtEnds;
    std::string expected;
};

std::shared_ptr<const topology::Brep> revolveSheet(const SketchFeature& sketch, double degrees, bool analytic,
                                                   bool touchAxisAtEnds) {
    ExtrusionParameters parameters = revolveParameters(sketch, degrees);
    const SketchChainResult chains = classifySketchChains(sketch, 1e-5);
    parameters.profileKey = chains.chains.empty() ? std::string() : chains.chains.front().reference;
    return revolveSurfaceChain(sketch, parameters, {}, kNamespace, analytic, touchAxisAtEnds);
}

TEST(Revolve, SheetsOfChains) {
    const std::vector<SketchFeature> sheets{
        planarSketch({lineCurve(1, 0, 2, 5, 3)}),
        planarSketch({lineCurve(1, 0, 2, 5, 2), arcCurve(2, 5, 3, 1, -0.5 * pi, pi)}),
        planarSketch({circleCurve(1, 2, 5, 1)}),
        planarSketch({splineCurve(1, {{0, 1}, {1, 3}, {3, 2}, {4, 1}})}),
    };
    for (const SketchFeature& sketch : sheets) {
        const SketchChainResult chains = classifySketchChains(sketch, 1e-5);
        ASSERT_EQ(chains.chains.size(), 1u);
        std::vector<SketchChainMember> members = chains.chains.front().members;
        for (const bool analytic : {false, true}) {
            for (const double degrees : {360.0, 135.0}) {
                SCOPED_TRACE(std::to_string(sketch.entities.size()) + " curves, " + std::to_string(degrees) +
                             (analytic ? " analytic" : ""));
                const auto brep = revolveSheet(sketch, degrees, analytic, false);
                ASSERT_EQ(brep->storage.bodies.size(), 1u);
                EXPECT_FALSE(brep->storage.bodies.front().solid);
                // The swept area alone: a sheet has no caps.
                const double swept = pappusMeasures(sketch, members, 360.0).area * degrees / 360.0;
                EXPECT_NEAR(topology::testing::surfaceAreaOverDomains(*brep), swept, swept * 1e-6);
            }
        }
    }
}

TEST(Revolve, SheetsAtTheAxis) {
    const SketchFeature endOnAxis = planarSketch({lineCurve(1, 0, 0, 5, 3)});
    const SketchFeature interiorOnAxis = planarSketch({lineCurve(1, 0, 2, 3, 0), lineCurve(2, 3, 0, 6, 2)});
    const SketchFeature crossing = planarSketch({lineCurve(1, 0, -2, 5, 3)});
    const SketchFeature ring = planarSketch({circleCurve(1, 2, 1, 1)});
    const auto text = [](const SketchFeature& sketch, bool touch) {
        return failureText([&] { (void)revolveSheet(sketch, 360.0, true, touch); });
    };
    EXPECT_EQ(text(endOnAxis, false), "surface_revolve_axis: the chain touches the axis");
    EXPECT_EQ(text(endOnAxis, true), "ok");
    EXPECT_EQ(text(interiorOnAxis, true), "surface_revolve_axis: the chain touches the axis");
    EXPECT_EQ(text(ring, true), "surface_revolve_axis: the chain touches the axis");
    EXPECT_EQ(text(crossing, true), "surface_revolve_axis: the chain crosses the axis");
    // The cone sheet of a line from the axis: its slant area.
    const auto cone = revolveSheet(endOnAxis, 360.0, true, true);
    EXPECT_NEAR(topology::testing::surfaceAreaOverDomains(*cone), pi * 3 * std::hypot(5.0, 3.0), 1e-9);
}

TEST(Revolve, SurfaceRevolveEvaluatorsChooseExactFacesAndAxisTouches) {
    // A line parallel to the axis (a cylinder when faces are exact, spline
    // patches otherwise) and a line from the axis (taken only where the
    // chain may end on the axis), under each evaluator triple.
    const SketchFeature parallel = planarSketch({lineCurve(1, 0, 2, 5, 2)});
    const SketchFeature endOnAxis = planarSketch({lineCurve(1, 0, 0, 5, 3)});
    struct Case {
        std::uint32_t schema, evaluator, naming;
        bool exact, touches;
    };
    const std::vector<Case> cases{
        {1, 1, 1, false, false}, {1, 2, 1, true, false},  {2, 2, 1, true, false},
        {2, 3, 1, true, true},   {1, 3, 1, false, false}, {2, 3, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.schema) + ", " + std::to_string(c.evaluator) + ", " + std::to_string(c.naming));
        const SurfaceRevolveSwitches switches = surfaceRevolveSwitchesOfEvaluator(c.schema, c.evaluator, c.naming);
        const auto sheet = revolveSheet(parallel, 360.0, switches.analyticFaces, switches.touchAxisAtEnds);
        EXPECT_EQ(surfacesOfKind(*sheet, geometry::SurfaceKind::cylindrical), c.exact ? 1u : 0u);
        EXPECT_EQ(failureText(
                      [&] { (void)revolveSheet(endOnAxis, 360.0, switches.analyticFaces, switches.touchAxisAtEnds); }),
                  c.touches ? "ok" : "surface_revolve_axis: the chain touches the axis");
    }
}

}  // namespace revolve_profile_test
}  // namespace morvi::document
