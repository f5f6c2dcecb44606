#include "document/solids/taper_offset_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/taper_number_text.h"
#include "document/solids/tapered_extrusion.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/profile_region_loops.h"
#include "tests/document/fixtures/profile_sketches.h"

namespace morvi::document {
namespace taper_offset_loops_test {

using geometry::ParameterPoint2;
using std::numbers::pi;
using testing::circleCurve;
using testing::failureText;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
using testing::profileRegionLoops;

std::string taperRefusal(const SketchFeature& sketch, double start, double end, double degrees) {
    return failureText([&] { (void)taperedExtrusion(sketch, profileRegionLoops(sketch), start, end, degrees, {}, 7); });
}

std::string collapse(const char* degrees, const char* end, const char* at, const char* holds) {
    return std::string("extrusion_taper_collapsed: a ") + degrees +
           " degree taper collapses the profile, or makes it meet itself or another loop, before the " + end +
           " end at " + at + " mm; it holds to about " + holds + " mm on that side. Reduce the taper or the depth.";
}

SketchFeature square(double side) {
    const double h = side / 2;
    return planarSketch(polygonCurves(1, {{-h, -h}, {h, -h}, {h, h}, {-h, h}}));
}

// A square ring: the hole's sides lie `gap` inside the outer ones.
SketchFeature squareRing(double gap) {
    std::vector<SketchEntity> curves = polygonCurves(1, {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
    const double h = 10 - gap;
    const std::vector<SketchEntity> hole = polygonCurves(5, {{-h, -h}, {h, -h}, {h, h}, {-h, h}});
    curves.insert(curves.end(), hole.begin(), hole.end());
    return planarSketch(curves);
}

TEST(TaperOffsetLoops, CollapseNamesTheAngleTheEndAndTheDepthItHoldsTo) {
    struct Case {
        const char* name;
        SketchFeature sketch;
        double start;
        double end;
        double degrees;
        std::string expected;
    };
    // The 10 mm square closes at 5 / tan 10 = 28.356 mm on either side.
    std::vector<SketchEntity> twoHoles = polygonCurves(1, {{-20, -10}, {20, -10}, {20, 10}, {-20, 10}});
    twoHoles.push_back(circleCurve(5, -3, 0, 2));
    twoHoles.push_back(circleCurve(6, 3, 0, 2));
    const Case cases[] = {
        {"square forward", square(10), 0, 40, 10, collapse("10", "forward", "40", "28.36")},
        {"square reversed, short", square(10), -20, 0, 10, "ok"},
        {"square reversed", square(10), -40, 0, 10, collapse("10", "reverse", "40", "28.36")},
        // Both sides fail: the lower level is tried first.
        {"square mid-plane", square(10), -40, 40, 10, collapse("10", "reverse", "40", "28.36")},
        {"square widening", square(10), 0, 40, -10, "ok"},
        // The radius must stay above the linear tolerance: about 5 mm.
        {"circle", planarSketch({circleCurve(1, 0, 0, 5)}), 0, 10, 45, collapse("45", "forward", "10", "5")},
        // Outer loop and hole move towards each other and meet at 0.5 mm;
        // widening moves them apart until the 18 mm hole closes at 9 mm.
        {"ring narrowing", squareRing(1), 0, 2, 45, collapse("45", "forward", "2", "0.5")},
        {"ring widening", squareRing(1), -12, 0, -45, collapse("-45", "reverse", "12", "9")},
        {"ring widening, short", squareRing(1), -8, 0, -45, "ok"},
        // Two holes 2 mm apart grow into each other; the outer loop is fine.
        {"two holes", planarSketch(twoHoles), 0, 3, 45, collapse("45", "forward", "3", "1")},
    };
    for (const Case& c : cases) EXPECT_EQ(taperRefusal(c.sketch, c.start, c.end, c.degrees), c.expected) << c.name;
}

TEST(TaperOffsetLoops, LevelZeroComesBackUnchangedWithoutChecks) {
    // A hole outside its outer loop and turned the wrong way would be
    // refused at any other level.
    const TaperLoop outer{{SketchArcEntity{SketchEntityId{}, {0, 0}, 1, 0, 2 * pi, false}}, true};
    const TaperLoop stray{{SketchArcEntity{SketchEntityId{}, {9, 0}, 1, 0, 2 * pi, false}}, true};
    const auto loops = taperLevelLoops({outer, stray}, 0.0, 0.3, 1e-5);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[1].front(), stray.pieces.front());
    EXPECT_EQ(failureText([&] { (void)offsetTaperLoops({outer, stray}, 0.1, 1e-5); }), "inverted_offset_loop");
}

TEST(TaperOffsetLoops, OnlyShapeRefusalsStartTheDiagnosis) {
    // A piece the offset cannot take says nothing about the depth the taper
    // holds to: it passes unchanged instead of naming a depth by chance.
    const TaperLoop withEllipse{{SketchLineEntity{SketchEntityId{}, {0, 0}, {4, 0}, false},
                                 SketchEllipseEntity{SketchEntityId{}, {2, 0}, {1, 0}, 2, 1, false, 0, pi}},
                                false};
    EXPECT_EQ(failureText([&] { (void)taperLevelLoops({withEllipse}, 2.0, 0.2, 1e-5); }),
              "unsupported_offset_geometry");
}

TEST(TaperOffsetLoops, CornersOfOffsetLoopsMeetExactly) {
    // A line meeting an arc at an angle, offset by far less than the
    // tolerance: the ends are still cut to meet, so a wall vertex there lies
    // on both walls.
    const TaperLoop halfDisc{{SketchLineEntity{SketchEntityId{}, {-5, 0}, {5, 0}, false},
                              SketchArcEntity{SketchEntityId{}, {0, 0}, 5, 0, pi, false}},
                             false};
    const double d = 1e-7;
    const std::vector<SketchEntity> offset = offsetTaperLoop(halfDisc, d, 1e-5);
    const auto& line = std::get<SketchLineEntity>(offset[0]);
    const auto& arc = std::get<SketchArcEntity>(offset[1]);
    // The exact corner: height d on the circle of radius 5 - d.
    const double x = std::sqrt((5 - d) * (5 - d) - d * d);
    EXPECT_NEAR(line.end.u, x, 1e-14);
    EXPECT_NEAR(line.end.v, d, 1e-14);
    EXPECT_NEAR(line.start.u, -x, 1e-14);
    EXPECT_NEAR(arc.radius, 5 - d, 1e-15);
    EXPECT_NEAR(arc.startAngle, std::asin(d / (5 - d)), 1e-14);
    EXPECT_NEAR(arc.startAngle + arc.sweep, pi - std::asin(d / (5 - d)), 1e-14);
}

TEST(TaperOffsetLoops, NumbersAreWrittenWithFourSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5"}, {0.0001, "0.0001"}, {123456, "1.235e+05"}, {28.35640646, "28.36"},
        {-45, "-45"},   {5, "5"},           {1e-5, "1e-05"},       {0.5, "0.5"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatTaperNumber(value), text) << value;
}

}  // namespace taper_offset_loops_test
}  // namespace morvi::document
