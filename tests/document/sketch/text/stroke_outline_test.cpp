// The lettering font's paths and the outlines of its strokes: the parser's
// rules and errors, the shapes of a few telling glyphs, and every glyph's
// ink area and rings against shapely's buffered union of its strokes
// (glyph_outlines.py).

#include "document/sketch/text/stroke_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tests/document/fixtures/failure_text.h"
#include "tests/document/sketch/python_oracle.h"

namespace morvi::document {
namespace {

using testing::failureText;
constexpr double outlineTestPi = std::numbers::pi;

struct ShapelyGlyph {
    int code;
    double area;
    int rings;
    int holes;
};
constexpr ShapelyGlyph kShapelyGlyphs[] = {
#include "tests/document/sketch/text/glyph_outlines.inc"
};

std::string fontLogicFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::logic_error& error) {
        return error.what();
    }
    return "ok";
}

// Exact: half the integral of x dy - y dx along every segment.
double glyphLoopArea(const std::vector<GlyphSegment>& loop) {
    double twice = 0.0;
    for (const GlyphSegment& s : loop) {
        if (!s.isArc) {
            twice += s.start.x * s.end.y - s.end.x * s.start.y;
            continue;
        }
        const double a = s.startAngle, b = s.startAngle + s.sweep;
        twice += s.radius * s.centre.x * (std::sin(b) - std::sin(a)) -
                 s.radius * s.centre.y * (std::cos(b) - std::cos(a)) + s.radius * s.radius * s.sweep;
    }
    return twice / 2.0;
}

std::vector<GlyphPoint> glyphLoopPolygon(const std::vector<GlyphSegment>& loop) {
    std::vector<GlyphPoint> points;
    for (const GlyphSegment& s : loop) {
        if (!s.isArc) {
            points.push_back(s.start);
            continue;
        }
        for (int k = 0; k < 64; ++k) {
            const double a = s.startAngle + s.sweep * k / 64.0;
            points.push_back({s.centre.x + s.radius * std::cos(a), s.centre.y + s.radius * std::sin(a)});
        }
    }
    return points;
}

bool insideGlyphPolygon(const std::vector<GlyphPoint>& polygon, const GlyphPoint& p) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const GlyphPoint& a = polygon[i];
        const GlyphPoint& b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Loops inside an odd number of others are holes.
std::vector<bool> glyphHoles(const GlyphOutline& outline) {
    std::vector<std::vector<GlyphPoint>> polygons;
    for (const auto& loop : outline.loops) polygons.push_back(glyphLoopPolygon(loop));
    std::vector<bool> holes;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        int depth = 0;
        for (std::size_t j = 0; j < polygons.size(); ++j) {
            if (i != j && insideGlyphPolygon(polygons[j], polygons[i].front())) ++depth;
        }
        holes.push_back(depth % 2 == 1);
    }
    return holes;
}

double glyphPointGap(const GlyphPoint& a, const GlyphPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(LetteringFontTest, PathsParse) {
    EXPECT_TRUE(parseGlyphPath("").empty());
    const std::vector<GlyphStroke> dots = parseGlyphPath("M0 0  M0 5");
    ASSERT_EQ(dots.size(), 2U);
    EXPECT_TRUE(dots[0].segments.empty());
    EXPECT_EQ(dots[1].start, (GlyphPoint{0, 5}));

    const std::vector<GlyphStroke> zero = parseGlyphPath(glyphSource('0').path);
    ASSERT_EQ(zero.size(), 1U);
    EXPECT_EQ(zero[0].segments.size(), 4U);
    EXPECT_TRUE(zero[0].closed);
    EXPECT_FALSE(parseGlyphPath(glyphSource('C').path)[0].closed);

    const GlyphSegment arc = parseGlyphPath("M1 0 A0 0 90")[0].segments[0];
    EXPECT_TRUE(arc.isArc);
    EXPECT_EQ(arc.radius, 1.0);
    EXPECT_NEAR(arc.sweep, outlineTestPi / 2, 1e-15);
    EXPECT_NEAR(arc.end.x, 0.0, 1e-15);
    EXPECT_NEAR(arc.end.y, 1.0, 1e-15);

    EXPECT_EQ(fontLogicFailure([] { (void)parseGlyphPath("M0.5 0 A0 0 90"); }),
              "sketch text font: an arc is too tight for its stroke");
    EXPECT_EQ(fontLogicFailure([] { (void)parseGlyphPath("M0.6 0 A0 0 90"); }), "ok");
    EXPECT_EQ(fontLogicFailure([] { (void)parseGlyphPath("M1 0 A0 0 0"); }),
              "sketch text font: an arc is too tight for its stroke");
    EXPECT_EQ(fontLogicFailure([] { (void)parseGlyphPath("M0 0 X1 1"); }),
              "sketch text font: an unknown stroke command");
    EXPECT_EQ(fontLogicFailure([] { (void)parseGlyphPath("L1 1"); }), "sketch text font: an unknown stroke command");
    EXPECT_EQ(fontLogicFailure([] { (void)parseGlyphPath("M0 0 L1"); }), "sketch text font: a number is expected");
    EXPECT_EQ(fontLogicFailure([] { (void)parseGlyphPath("M0 0 L1,2"); }), "sketch text font: a number is expected");

    EXPECT_TRUE(fontHoldsCharacter(1, 32));
    EXPECT_TRUE(fontHoldsCharacter(1, 126));
    EXPECT_FALSE(fontHoldsCharacter(1, 31));
    EXPECT_FALSE(fontHoldsCharacter(1, 127));
    EXPECT_FALSE(fontHoldsCharacter(2, 'a'));
}

TEST(StrokeOutlineTest, TellingGlyphs) {
    const GlyphOutline i = glyphOutline(1, 'I');
    ASSERT_EQ(i.loops.size(), 1U);
    int lines = 0, halfCircles = 0;
    double lowX = 1e9, highX = -1e9, lowY = 1e9, highY = -1e9;
    for (const GlyphSegment& s : i.loops[0]) {
        (s.isArc ? halfCircles : lines) += 1;
        if (s.isArc) {
            EXPECT_NEAR(std::fabs(s.sweep), outlineTestPi, 1e-12);
        }
        for (const GlyphPoint& p : glyphLoopPolygon({s})) {
            lowX = std::min(lowX, p.x), highX = std::max(highX, p.x);
            lowY = std::min(lowY, p.y), highY = std::max(highY, p.y);
        }
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(halfCircles, 2);
    EXPECT_NEAR(lowX, 0.0, 1e-12);
    EXPECT_NEAR(highX, 1.0, 1e-12);
    EXPECT_NEAR(lowY, 0.0, 1e-12);
    EXPECT_NEAR(highY, 10.0, 1e-3);  // the polygon samples the cap
    EXPECT_EQ(i.advance, 3.0);

    const GlyphOutline dot = glyphOutline(1, '.');
    ASSERT_EQ(dot.loops.size(), 1U);
    ASSERT_EQ(dot.loops[0].size(), 1U);
    EXPECT_TRUE(dot.loops[0][0].isFullCircle);
    EXPECT_EQ(dot.loops[0][0].centre, (GlyphPoint{0.5, 0.5}));
    EXPECT_EQ(dot.loops[0][0].radius, 0.5);

    // The stem of T starts on the bar: two caps for the bar, one for the stem.
    const GlyphOutline t = glyphOutline(1, 'T');
    ASSERT_EQ(t.loops.size(), 1U);
    int caps = 0;
    for (const GlyphSegment& s : t.loops[0])
        caps += s.isArc && std::fabs(std::fabs(s.sweep) - outlineTestPi) < 1e-9 ? 1 : 0;
    EXPECT_EQ(caps, 3);

    // L: a round join outside the corner, the inner corner cut square.
    const GlyphOutline l = glyphOutline(1, 'L');
    ASSERT_EQ(l.loops.size(), 1U);
    int quarterJoins = 0;
    for (const GlyphSegment& s : l.loops[0]) {
        if (s.isArc && std::fabs(std::fabs(s.sweep) - outlineTestPi / 2) < 1e-9) {
            ++quarterJoins;
            EXPECT_EQ(s.centre, (GlyphPoint{0.5, 0.5}));
        }
    }
    EXPECT_EQ(quarterJoins, 1);
    EXPECT_EQ(glyphOutline(1, 'X').loops.size(), 1U);
    EXPECT_EQ(glyphOutline(1, 'O').loops.size(), 2U);

    EXPECT_EQ(failureText([] { (void)glyphOutline(2, 'a'); }),
              "sketch_text_character: the lettering font does not hold this character");
    EXPECT_EQ(failureText([] { (void)glyphOutline(1, 127); }),
              "sketch_text_character: the lettering font does not hold this character");
}

TEST(StrokeOutlineTest, BrokenStrokesAreFontErrors) {
    EXPECT_EQ(fontLogicFailure([] { (void)strokeOutline(parseGlyphPath("M0 0 L5 0 L1 0"), 'x', 5); }),
              "sketch text font: a stroke turns back on itself");
    EXPECT_EQ(fontLogicFailure([] { (void)strokeOutline(parseGlyphPath("M0 0 L5 0 M1 0 L4 0"), 'x', 5); }),
              "sketch text font: two strokes' edges lie on one line");
    EXPECT_EQ(fontLogicFailure([] { (void)strokeOutline(parseGlyphPath("M2 0 A0 0 90 M2 0 A0 0 45"), 'x', 5); }),
              "sketch text font: two strokes' edges lie on one circle");
    EXPECT_EQ(fontLogicFailure([] { (void)strokeOutline(parseGlyphPath("M0 0 L5 0 M0 3 L5 3"), 'x', 5); }), "ok");
}

TEST(StrokeOutlineTest, EveryGlyphAgainstShapely) {
    ASSERT_EQ(std::size(kShapelyGlyphs), 95U);
    for (const ShapelyGlyph& expected : kShapelyGlyphs) {
        const unsigned char c = static_cast<unsigned char>(expected.code);
        const GlyphOutline outline = glyphOutline(1, c);
        EXPECT_EQ(outline.advance, glyphSource(c).width + 3.0) << c;
        EXPECT_EQ(static_cast<int>(outline.loops.size()), expected.rings) << c;
        const std::vector<bool> holes = glyphHoles(outline);
        EXPECT_EQ(std::count(holes.begin(), holes.end(), true), expected.holes) << c;
        double area = 0.0;
        for (std::size_t k = 0; k < outline.loops.size(); ++k) {
            const std::vector<GlyphSegment>& loop = outline.loops[k];
            for (std::size_t s = 0; s < loop.size(); ++s)
                EXPECT_LT(glyphPointGap(loop[s].end, loop[(s + 1) % loop.size()].start), 1e-5) << c << " loop " << k;
            area += (holes[k] ? -1.0 : 1.0) * std::fabs(glyphLoopArea(loop));
        }
        EXPECT_NEAR(area, expected.area, 1e-6) << c;
    }
}

TEST(StrokeOutlineTest, ShapelyTableMatchesItsGenerator) {
    const std::optional<std::string> python = testing::pythonWithModules({"shapely"});
    if (!python) GTEST_SKIP() << "python3-shapely is not installed";
    const std::string folder = testing::documentTestFolder() + "sketch/text/";
    const std::optional<std::string> generated = testing::runPythonScript(*python, folder + "glyph_outlines.py");
    ASSERT_TRUE(generated.has_value());
    EXPECT_EQ(*generated, testing::readTextFile(folder + "glyph_outlines.inc"));
}

}  // namespace
}  // namespace morvi::document
