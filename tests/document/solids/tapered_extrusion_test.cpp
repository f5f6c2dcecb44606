#include "document/solids/tapered_extrusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/extrude_loops.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/profile_region_loops.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {
namespace tapered_extrusion_test {

using geometry::ParameterPoint2;
using std::numbers::pi;
using testing::arcCurve;
using testing::circleCurve;
using testing::curveId;
using testing::ellipseCurve;
using testing::failureText;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
using testing::profileRegionLoops;
constexpr std::uint64_t kTaperNamespace = 41;

std::shared_ptr<const topology::Brep> taper(const SketchFeature& sketch, double start, double end, double degrees) {
    return taperedExtrusion(sketch, profileRegionLoops(sketch), start, end, degrees, {}, kTaperNamespace);
}

SketchFeature squareSketch(double side) {
    const double h = side / 2;
    return planarSketch(polygonCurves(1, {{-h, -h}, {h, -h}, {h, h}, {-h, h}}));
}

// A 10 x 4 slot: two lines and two half circles meeting them tangentially.
SketchFeature slotSketch() {
    return planarSketch({lineCurve(1, 0, -2, 10, -2), arcCurve(2, 10, 0, 2, -pi / 2, pi), lineCurve(3, 10, 2, 0, 2),
                         arcCurve(4, 0, 0, 2, pi / 2, pi)});
}

// A half disc of radius 5: its diameter meets the half circle at right angles.
SketchFeature halfDiscSketch() { return planarSketch({lineCurve(1, -5, 0, 5, 0), arcCurve(2, 0, 0, 5, 0, pi)}); }

// The volume between two levels of a solid whose section at distance t from
// the sketch plane has the area `section(t)`, from its one-sided
// antiderivative `side(p, q)` (the integral over distances p..q).
double tieredVolume(double start, double end, const std::function<double(double, double)>& side) {
    if (start < 0 && end > 0) return side(0, -start) + side(0, end);
    return side(std::min(std::fabs(start), std::fabs(end)), std::max(std::fabs(start), std::fabs(end)));
}

// 20-point Gauss-Legendre over 64 pieces: for sections without a closed form.
double integrateSection(double p, double q, const std::function<double(double)>& section) {
    static constexpr double nodes[10] = {0.0765265211334973, 0.2277858511416451, 0.3737060887154195, 0.5108670019508271,
                                         0.6360536807265150, 0.7463319064601508, 0.8391169718222188, 0.9122344282513259,
                                         0.9639719272779138, 0.9931285991850949};
    static constexpr double weights[10] = {
        0.1527533871307258, 0.1491729864726037, 0.1420961093183820, 0.1316886384491766, 0.1181945319615184,
        0.1019301198172404, 0.0832767415767048, 0.0626720483341091, 0.0406014298003869, 0.0176140071391521};
    const int pieces = 64;
    double sum = 0;
    for (int i = 0; i < pieces; ++i) {
        const double a = p + (q - p) * i / pieces;
        const double b = p + (q - p) * (i + 1) / pieces;
        const double mid = (a + b) / 2;
        const double half = (b - a) / 2;
        for (int k = 0; k < 10; ++k)
            sum += weights[k] * half * (section(mid - half * nodes[k]) + section(mid + half * nodes[k]));
    }
    return sum;
}

struct VolumeCase {
    const char* name;
    SketchFeature sketch;
    double start;
    double end;
    double degrees;
    // The volume on one side of the sketch plane between distances p and q.
    std::function<double(double, double)> side;
};

std::vector<VolumeCase> volumeCases() {
    // Square of side a: the integral of (a - 2 t k)^2.
    const auto square = [](double a, double degrees) {
        const double k = std::tan(degrees * pi / 180);
        return
            [a, k](double p, double q) { return (std::pow(a - 2 * p * k, 3) - std::pow(a - 2 * q * k, 3)) / (6 * k); };
    };
    // Circle of radius R: frustums, pi h / 3 (R1^2 + R1 R2 + R2^2).
    const auto circle = [](double radius, double degrees) {
        const double k = std::tan(degrees * pi / 180);
        return [radius, k](double p, double q) {
            const double r1 = radius - p * k;
            const double r2 = radius - q * k;
            return pi * (q - p) / 3 * (r1 * r1 + r1 * r2 + r2 * r2);
        };
    };
    const double k8 = std::tan(8 * pi / 180);
    const auto squareWithHole = [square, k8](double p, double q) {
        // The hole of radius 3 grows as the square shrinks.
        return square(20, 8)(p, q) - pi * (std::pow(3 + q * k8, 3) - std::pow(3 + p * k8, 3)) / (3 * k8);
    };
    const double k20 = std::tan(20 * pi / 180);
    const auto halfDisc = [k20](double p, double q) {
        return integrateSection(p, q, [k20](double t) {
            const double d = t * k20;
            const double rho = 5 - d;
            return rho * rho * std::acos(d / rho) - d * std::sqrt(rho * rho - d * d);
        });
    };
    const double k10 = std::tan(10 * pi / 180);
    const auto slot = [k10](double p, double q) {
        return integrateSection(p, q, [k10](double t) {
            const double r = 2 - t * k10;
            return 10 * 2 * r + pi * r * r;
        });
    };
    SketchFeature holed =
        planarSketch({lineCurve(1, -10, -10, 10, -10), lineCurve(2, 10, -10, 10, 10), lineCurve(3, 10, 10, -10, 10),
                      lineCurve(4, -10, 10, -10, -10), circleCurve(5, 0, 0, 3)});
    SketchFeature tilted =
        testing::planarSketchOn(polygonCurves(1, {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}), geometry::Point3(3, -2, 7),
                                geometry::Vector3(1, 1, 1), geometry::Vector3(1, -1, 0));
    return {
        {"square forward", squareSketch(10), 0, 20, 5, square(10, 5)},
        {"square widening", squareSketch(10), 0, 15, -7, square(10, -7)},
        {"square mid-plane", squareSketch(10), -10, 10, 5, square(10, 5)},
        {"square above the plane", squareSketch(10), 2, 30, 3, square(10, 3)},
        {"square below the plane", squareSketch(10), -30, -2, 3, square(10, 3)},
        {"square on a tilted plane", tilted, -5, 10, 5, square(10, 5)},
        {"circle forward", planarSketch({circleCurve(1, 1, 2, 5)}), 0, 12, 10, circle(5, 10)},
        {"circle two-sided", planarSketch({circleCurve(1, 1, 2, 5)}), -6, 12, 10, circle(5, 10)},
        {"circle widening", planarSketch({circleCurve(1, 1, 2, 5)}), -6, 12, -30, circle(5, -30)},
        {"square with a hole", holed, -10, 15, 8, squareWithHole},
        {"half disc", halfDiscSketch(), 0, 6, 20, halfDisc},
        {"half disc two-sided", halfDiscSketch(), -3, 6, 20, halfDisc},
        {"slot", slotSketch(), -3, 4, 10, slot},
    };
}

TEST(TaperedExtrusion, VolumesMatchTheExactSections) {
    for (const VolumeCase& c : volumeCases()) {
        SCOPED_TRACE(c.name);
        const auto brep = taper(c.sketch, c.start, c.end, c.degrees);
        ASSERT_TRUE(brep);
        ASSERT_EQ(brep->storage.bodies.size(), 1u);
        const double expected = tieredVolume(c.start, c.end, c.side);
        EXPECT_NEAR(topology::testing::planeAndConeVolume(*brep), expected, 1e-9 * expected);
    }
}

std::size_t facesOn(const topology::Brep& brep, geometry::SurfaceKind kind) {
    return static_cast<std::size_t>(
        std::count_if(brep.storage.faces.begin(), brep.storage.faces.end(),
                      [&](const topology::Face& face) { return brep.findSurface(face.surface)->kind() == kind; }));
}

std::size_t curvesOf(const topology::Brep& brep, geometry::CurveKind kind) {
    std::size_t count = 0;
    for (const topology::Edge& edge : brep.storage.edges)
        if (brep.findCurve(edge.curve)->kind() == kind) ++count;
    return count;
}

const geometry::PlanarSurface& planeOf(const topology::Brep& brep, const topology::Face& face) {
    return std::get<geometry::PlanarSurface>(brep.findSurface(face.surface)->value());
}

TEST(TaperedExtrusion, RectangleWallsAreTiltedPlanesInTheOrderOfCreation) {
    // Levels -4, 0 and 6: two tiers of four tilted planes creased at the
    // sketch plane, straight edges only, no p-curves.
    const SketchFeature rectangle = planarSketch(polygonCurves(1, {{0, 0}, {10, 0}, {10, 20}, {0, 20}}));
    const double degrees = 5;
    const auto brep = taper(rectangle, -4, 6, degrees);
    ASSERT_TRUE(brep);
    const topology::BrepStorage& s = brep->storage;
    EXPECT_EQ(s.vertices.size(), 12u);
    EXPECT_EQ(s.edges.size(), 20u);
    ASSERT_EQ(s.faces.size(), 10u);
    EXPECT_EQ(curvesOf(*brep, geometry::CurveKind::straightLine), 20u);
    EXPECT_TRUE(s.pCurves.empty());
    EXPECT_EQ(facesOn(*brep, geometry::SurfaceKind::planar), 10u);

    // Vertices wall by wall, level by level: vertex (k, m) is the start of
    // wall m on the offset loop at level k.
    const double k = std::tan(degrees * pi / 180);
    const double levels[3] = {-4, 0, 6};
    const ParameterPoint2 corners[4] = {{0, 0}, {10, 0}, {10, 20}, {0, 20}};
    const double inward[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (std::size_t m = 0; m < 4; ++m) {
        for (std::size_t level = 0; level < 3; ++level) {
            const topology::Vertex& vertex = s.vertices[m * 3 + level];
            EXPECT_EQ(vertex.id.value(), m * 3 + level + 1);
            const double d = k * std::fabs(levels[level]);
            EXPECT_NEAR(vertex.position.x(), corners[m].u + inward[m][0] * d, 1e-12);
            EXPECT_NEAR(vertex.position.y(), corners[m].v + inward[m][1] * d, 1e-12);
            EXPECT_NEAR(vertex.position.z(), levels[level], 1e-12);
        }
    }
    // Faces: per wall, the lower tier then the upper, leaning inward on both
    // sides of the crease; then the bottom cap (normal -n) and the top cap.
    for (std::size_t f = 0; f < 8; ++f) {
        const geometry::Direction3& normal = planeOf(*brep, s.faces[f]).placement().axis();
        EXPECT_NEAR(normal.z(), (f % 2 == 0 ? -1 : 1) * std::sin(degrees * pi / 180), 1e-12) << "face " << f;
    }
    const geometry::AxisPlacement3& bottom = planeOf(*brep, s.faces[8]).placement();
    const geometry::AxisPlacement3& top = planeOf(*brep, s.faces[9]).placement();
    EXPECT_NEAR(bottom.axis().z(), -1, 1e-15);
    EXPECT_NEAR(bottom.origin().z(), -4, 1e-15);
    EXPECT_NEAR(top.axis().z(), 1, 1e-15);
    EXPECT_NEAR(top.origin().z(), 6, 1e-15);
    // The bottom cap runs backwards along the loop: ring edges of walls 3,
    // 2, 1, 0 at the lowest level, each against its direction.
    const topology::Loop* bottomLoop = brep->findLoop(brep->findFaceBound(s.faces[8].bounds.front())->loop);
    ASSERT_EQ(bottomLoop->edgeUses.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const topology::EdgeUse* use = brep->findEdgeUse(bottomLoop->edgeUses[i]);
        EXPECT_FALSE(use->orientation);
        const topology::Edge* edge = brep->findEdge(use->edge);
        EXPECT_EQ(edge->start, s.vertices[(3 - i) * 3].id) << "use " << i;
    }
}

TEST(TaperedExtrusion, CircleIsOneConePerTierWithASeamCarryingTwoPCurves) {
    const auto brep = taper(planarSketch({circleCurve(1, 1, 2, 5)}), -3, 4, 10);
    ASSERT_TRUE(brep);
    const topology::BrepStorage& s = brep->storage;
    EXPECT_EQ(s.vertices.size(), 3u);
    EXPECT_EQ(s.edges.size(), 5u);  // three rings, two seams
    EXPECT_EQ(curvesOf(*brep, geometry::CurveKind::circular), 3u);
    ASSERT_EQ(facesOn(*brep, geometry::SurfaceKind::conical), 2u);
    for (std::size_t tier = 0; tier < 2; ++tier) {
        SCOPED_TRACE(tier);
        const topology::Face& face = s.faces[tier];
        const auto& cone = std::get<geometry::ConicalSurface>(brep->findSurface(face.surface)->value());
        EXPECT_NEAR(cone.domain().u.upper - cone.domain().u.lower, 2 * pi, 1e-12);
        // Above the plane the cone opens against the normal, so its angle
        // runs the other way round: the seam's end of turn comes first.
        const bool above = tier == 1;
        EXPECT_NEAR(cone.placement().axis().z(), above ? -1 : 1, 1e-15);
        std::vector<double> seamAngles;
        for (const topology::PCurve& pcurve : s.pCurves) {
            if (pcurve.surface != face.surface) continue;
            const auto& line = std::get<geometry::ParameterLine>(pcurve.curve.value());
            if (line.direction().u == 0) seamAngles.push_back(line.origin().u);
        }
        ASSERT_EQ(seamAngles.size(), 2u);
        EXPECT_NEAR(seamAngles[0], above ? 0 : 2 * pi, 1e-12);
        EXPECT_NEAR(seamAngles[1], above ? 2 * pi : 0, 1e-12);
    }
}

TEST(TaperedExtrusion, SlotCornersStayStraightAndEachHalfCircleIsCutAtItsMiddle) {
    const auto brep = taper(slotSketch(), 0, 5, 10);
    ASSERT_TRUE(brep);
    const topology::BrepStorage& s = brep->storage;
    // Two lines and two half circles of two walls each.
    EXPECT_EQ(s.vertices.size(), 12u);
    EXPECT_EQ(facesOn(*brep, geometry::SurfaceKind::planar), 4u);
    EXPECT_EQ(facesOn(*brep, geometry::SurfaceKind::conical), 4u);
    EXPECT_EQ(curvesOf(*brep, geometry::CurveKind::rationalBSpline), 0u);
    // Every cone face has its four p-curves: both corners are straight.
    EXPECT_EQ(s.pCurves.size(), 16u);
    // The cut of the right half circle lies at angle 0 at every level.
    const double k = std::tan(10 * pi / 180);
    for (std::size_t level = 0; level < 2; ++level) {
        const topology::Vertex& cut = s.vertices[2 * 2 + level];  // wall 2, the second part of the first arc
        EXPECT_NEAR(cut.position.x(), 10 + 2 - k * 5 * level, 1e-12);
        EXPECT_NEAR(cut.position.y(), 0, 1e-12);
    }
}

TEST(TaperedExtrusion, LineMeetingAnArcGivesExactConicCorners) {
    const double degrees = 20;
    const double k = std::tan(degrees * pi / 180);
    const auto brep = taper(halfDiscSketch(), 0, 6, degrees);
    ASSERT_TRUE(brep);
    const topology::BrepStorage& s = brep->storage;
    ASSERT_EQ(curvesOf(*brep, geometry::CurveKind::rationalBSpline), 2u);
    // Each conic follows the corner of the offset sections: at height z the
    // diameter has moved in by z k and the arc's radius shrunk by as much.
    for (const topology::Edge& edge : s.edges) {
        const geometry::AnalyticCurve* curve = brep->findCurve(edge.curve);
        if (curve->kind() != geometry::CurveKind::rationalBSpline) continue;
        for (int i = 0; i <= 64; ++i) {
            const geometry::Point3 p = curve->pointAt(i / 64.0);
            const double d = p.z() * k;
            EXPECT_NEAR(p.y(), d, 1e-9);
            EXPECT_NEAR(std::hypot(p.x(), p.y()), 5 - d, 1e-9);
        }
    }
    // The cone between the two conic corners has no p-curves; the planar
    // walls never have any.
    EXPECT_TRUE(s.pCurves.empty());
}

TEST(TaperedExtrusion, ThreeQuarterArcIsCutIntoQuarterTurns) {
    const SketchFeature sketch =
        planarSketch({arcCurve(1, 0, 0, 5, 0, 1.5 * pi), lineCurve(2, 0, -5, 0, 0), lineCurve(3, 0, 0, 5, 0)});
    const auto brep = taper(sketch, 0, 4, 15);
    ASSERT_TRUE(brep);
    const topology::BrepStorage& s = brep->storage;
    // Three arc parts and two lines, two levels.
    ASSERT_EQ(s.vertices.size(), 10u);
    EXPECT_EQ(facesOn(*brep, geometry::SurfaceKind::conical), 3u);
    // Walls 1 and 2 start at the cuts, a quarter and a half turn round, on
    // the arc of the level's radius.
    const double k = std::tan(15 * pi / 180);
    for (std::size_t wall = 1; wall <= 2; ++wall) {
        for (std::size_t level = 0; level < 2; ++level) {
            const topology::Vertex& cut = s.vertices[wall * 2 + level];
            const double radius = 5 - k * 4 * level;
            EXPECT_NEAR(cut.position.x(), radius * std::cos(wall * pi / 2), 1e-12);
            EXPECT_NEAR(cut.position.y(), radius * std::sin(wall * pi / 2), 1e-12);
        }
    }
    // Both line-arc corners are right angles: conics.
    EXPECT_EQ(curvesOf(*brep, geometry::CurveKind::rationalBSpline), 2u);
}

TEST(TaperedExtrusion, TwoRegionsGiveTwoSolidsInOneBrep) {
    std::vector<SketchEntity> curves = polygonCurves(1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    curves.push_back(circleCurve(9, 20, 0, 3));
    const auto brep = taper(planarSketch(curves), 0, 2, 15);
    ASSERT_TRUE(brep);
    EXPECT_EQ(brep->storage.bodies.size(), 2u);
    EXPECT_EQ(brep->storage.shells.size(), 2u);
}

TEST(TaperedExtrusion, AVanishingTaperAgreesWithTheStraightExtrusion) {
    struct VanishingCase {
        const char* name;
        SketchFeature sketch;
        double perimeter;  // of the outer loop and the holes together
    };
    const std::vector<VanishingCase> cases{
        {"slot", slotSketch(), 20 + 4 * pi},
        {"half disc", halfDiscSketch(), 10 + 5 * pi},
        {"square with a hole",
         planarSketch({lineCurve(1, -10, -10, 10, -10), lineCurve(2, 10, -10, 10, 10), lineCurve(3, 10, 10, -10, 10),
                       lineCurve(4, -10, 10, -10, -10), circleCurve(5, 0, 0, 3)}),
         80 + 6 * pi},
    };
    const double start = -2;
    const double end = 7;
    for (const VanishingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ExtrusionRegionLoops> regions = profileRegionLoops(c.sketch);
        std::vector<ExtrusionLoop> loops;
        for (const auto& members : regions.front()) loops.push_back({members, true});
        const auto straight = extrudeLoops(c.sketch, loops, start, end, {}, kTaperNamespace, true, false);
        const double straightVolume = topology::testing::enclosedVolume(*straight);
        for (const double degrees : {1e-3, -1e-3, 1e-6}) {
            SCOPED_TRACE(degrees);
            const auto tapered = taperedExtrusion(c.sketch, regions, start, end, degrees, {}, kTaperNamespace);
            ASSERT_TRUE(tapered);
            // To first order the section at distance t loses the perimeter
            // times t tan(angle).
            const double k = std::tan(degrees * pi / 180);
            const double firstOrder = straightVolume - c.perimeter * k * (start * start + end * end) / 2;
            // The flux through a cone is taken about its apex, which lies
            // radius / tan(angle) away: relative accuracy near 1e-8 here.
            EXPECT_NEAR(topology::testing::planeAndConeVolume(*tapered), firstOrder, 2e-8 * straightVolume);
            // Every tapered vertex lies next to the straight solid's boundary.
            for (const topology::Vertex& vertex : tapered->storage.vertices) {
                if (vertex.position.z() == 0) continue;  // the crease has no straight counterpart
                double nearest = std::numeric_limits<double>::infinity();
                for (const topology::Vertex& other : straight->storage.vertices)
                    nearest = std::min(nearest, (vertex.position - other.position).length());
                EXPECT_LT(nearest, end * std::fabs(k) * 1.5 + 1e-12);
            }
        }
    }
}

TEST(TaperedExtrusion, RefusesWhatItCannotTaper) {
    const SketchFeature square = squareSketch(10);
    const auto squareRegions = profileRegionLoops(square);
    const auto run = [](const SketchFeature& sketch, const std::vector<ExtrusionRegionLoops>& regions, double start,
                        double end, double degrees) {
        return failureText([&] { (void)taperedExtrusion(sketch, regions, start, end, degrees, {}, kTaperNamespace); });
    };
    const std::string invalidAngle =
        "extrusion_taper_invalid: the taper must be a finite non-zero angle between -89 and 89 degrees";
    for (const double degrees : {89.0, -89.0, 0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(run(square, squareRegions, 0, 1, degrees), invalidAngle) << degrees;
    // 88.9 degrees closes the 10 mm square at about 0.096 mm.
    EXPECT_EQ(run(square, squareRegions, 0, 0.05, 88.9), "ok");
    EXPECT_EQ(run(square, squareRegions, 0, 0.05, -88.9), "ok");
    // Levels out of order, equal or not finite would turn the solid inside
    // out or flat: refused like the straight extrusion refuses them.
    const std::string depth = "Extrusion depth must be positive and at most 1000000 mm";
    for (const auto& [start, end] : std::vector<std::pair<double, double>>{
             {5, 1}, {2, 2}, {0, std::numeric_limits<double>::quiet_NaN()}, {-2e6, 0}})
        EXPECT_EQ(run(square, squareRegions, start, end, 5), depth) << start << " " << end;
    EXPECT_EQ(run(square, {}, 0, 1, 5), "Select a valid closed profile");
    EXPECT_EQ(run(square, {{}}, 0, 1, 5), "Select a valid closed profile");
    EXPECT_EQ(run(square, {{{}}}, 0, 1, 5), "Select a valid closed profile");

    SketchFeature spatial = square;
    spatial.sketchKind = SketchKind::spatial;
    EXPECT_EQ(run(spatial, squareRegions, 0, 1, 5), "extrusion_taper_unsupported: a taper needs a 2D sketch");

    // An ellipse anywhere in the region is refused before anything is built,
    // here as a hole after a valid outer loop.
    const SketchFeature withEllipse =
        planarSketch({lineCurve(1, -10, -10, 10, -10), lineCurve(2, 10, -10, 10, 10), lineCurve(3, 10, 10, -10, 10),
                      lineCurve(4, -10, 10, -10, -10), ellipseCurve(5, 0, 0, 4, 2, 0.3, 0, 2 * pi)});
    EXPECT_EQ(run(withEllipse, profileRegionLoops(withEllipse), 0, 1, 5),
              "extrusion_taper_unsupported: a taper needs a profile of lines, arcs and circles; this profile has an "
              "ellipse or spline");

    // A member naming a deleted curve; a single arc that is not a whole turn.
    std::vector<ExtrusionRegionLoops> stale = squareRegions;
    stale[0][0][2].entity = curveId(99);
    EXPECT_EQ(run(square, stale, 0, 1, 5), "Profile entity is missing");
    const SketchFeature arc = planarSketch({arcCurve(1, 0, 0, 5, 0, pi)});
    EXPECT_EQ(run(arc, {{{SketchChainMember{curveId(1), 0, pi, false}}}}, 0, 1, 5),
              "extrusion_taper_unsupported: a taper needs a profile of lines, arcs and circles");

    // 513 walls in one loop are too many; 512 are not.
    for (const std::size_t sides : {std::size_t{513}, std::size_t{512}}) {
        std::vector<ParameterPoint2> corners;
        std::vector<SketchChainMember> members;
        for (std::size_t i = 0; i < sides; ++i) {
            corners.emplace_back(100 * std::cos(2 * pi * i / sides), 100 * std::sin(2 * pi * i / sides));
            members.push_back({curveId(1 + i), 0, 1, false});
        }
        const SketchFeature polygon = planarSketch(polygonCurves(1, corners));
        EXPECT_EQ(run(polygon, {{members}}, 0, 1, 5), sides == 513 ? "Extrusion profile exceeds edge limits" : "ok");
    }
}

}  // namespace tapered_extrusion_test
}  // namespace morvi::document
