// Sketch text: the record's limits, the outlines it puts into a sketch
// (placed, scaled and turned like the glyphs they come from), identities
// reused, the entity limit, the consistency check and the measure.

#include "document/sketch/text/sketch_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/text/stroke_outline.h"
#include "tests/document/fixtures/failure_text.h"

namespace morvi::document {
namespace {

using testing::failureText;
constexpr double textTestPi = std::numbers::pi;

SketchText sketchTextOf(std::string characters, double height = 10.0) {
    SketchText text;
    text.text = std::move(characters);
    text.height = height;
    return text;
}

// Fresh identities 1000, 1001, ... in namespace 9.
struct TextOutlineIds {
    std::uint64_t next = 1000;
    SketchEntityIdSource source() {
        return [this] { return SketchEntityId(9, next++); };
    }
};

std::vector<SketchEntity> outlinedText(const SketchText& text) {
    std::vector<SketchEntity> entities;
    TextOutlineIds ids;
    const std::vector<SketchEntityId> none;
    const SketchEntityIdSource source = ids.source();
    SketchEntityIdSupply supply(none, source);
    outlineSketchText(text, entities, supply);
    return entities;
}

TEST(SketchTextTest, LimitsOfTheRecord) {
    struct Case {
        std::function<void(SketchText&)> change;
        std::string expected;
    };
    const std::string held =
        "sketch_text_character: the lettering font holds the letters, digits and punctuation of a keyboard only";
    const std::vector<Case> cases{
        {[](SketchText& t) { t.text.clear(); }, "sketch_text_invalid: enter the text"},
        {[](SketchText& t) { t.text = std::string(121, 'a'); },
         "sketch_text_invalid: the text is one line of at most 120 characters"},
        {[](SketchText& t) { t.text = std::string(120, 'a'); }, "ok"},
        {[](SketchText& t) { t.text = "caf\xC3\xA9"; }, held},
        {[](SketchText& t) { t.text = "a\tb"; }, held},
        {[](SketchText& t) { t.font = 2; }, held + ", not 'a'"},
        {[](SketchText& t) { t.text = "   "; }, "sketch_text_invalid: the text has no character to draw"},
        {[](SketchText& t) { t.height = 0.5; }, "ok"},
        {[](SketchText& t) { t.height = 1000; }, "ok"},
        {[](SketchText& t) { t.height = 0.49; }, "sketch_text_invalid: the Height is from 0.5 to 1000"},
        {[](SketchText& t) { t.height = NAN; }, "sketch_text_invalid: the Height is from 0.5 to 1000"},
        {[](SketchText& t) { t.angle = -360; }, "ok"},
        {[](SketchText& t) { t.angle = 360.5; }, "sketch_text_invalid: the Angle is from -360 to 360 degrees"},
        {[](SketchText& t) { t.x = 1000000; }, "ok"},
        {[](SketchText& t) { t.y = -1000000.5; }, "sketch_text_invalid: the position is out of range"},
        {[](SketchText& t) { t.x = INFINITY; }, "sketch_text_invalid: the position is out of range"},
    };
    for (const Case& c : cases) {
        SketchText text = sketchTextOf("a b");
        c.change(text);
        EXPECT_EQ(failureText([&] { text.validate(); }), c.expected) << text.text;
    }
}

TEST(SketchTextTest, OutlinesArePlacedScaledAndTurned) {
    // "b" after "a" starts 4 + 3 font units (7 at height 10) further right.
    const std::vector<SketchEntity> ab = outlinedText(sketchTextOf("ab"));
    const std::vector<SketchEntity> b = outlinedText(sketchTextOf("b"));
    const std::size_t aCount = outlinedText(sketchTextOf("a")).size();
    ASSERT_EQ(ab.size(), aCount + b.size());
    for (std::size_t k = 0; k < b.size(); ++k) {
        for (const double t : {0.0, 0.5, 1.0}) {
            const geometry::ParameterPoint2 shifted =
                sketchEntityPoint(b[k], sketchEntityDomain(b[k]).start +
                                            t * (sketchEntityDomain(b[k]).end - sketchEntityDomain(b[k]).start));
            const geometry::ParameterPoint2 inText = sketchEntityPoint(
                ab[aCount + k],
                sketchEntityDomain(ab[aCount + k]).start +
                    t * (sketchEntityDomain(ab[aCount + k]).end - sketchEntityDomain(ab[aCount + k]).start));
            EXPECT_NEAR(inText.u, shifted.u + 7.0, 1e-12);
            EXPECT_NEAR(inText.v, shifted.v, 1e-12);
        }
    }

    // A dot is a circle of half a font unit; turned about the text's origin.
    SketchText dot = sketchTextOf(".", 4.0);
    dot.angle = 90;
    dot.x = 3;
    dot.y = 4;
    const std::vector<SketchEntity> circle = outlinedText(dot);
    ASSERT_EQ(circle.size(), 1U);
    const auto& c = std::get<SketchCircleEntity>(circle[0]);
    EXPECT_NEAR(c.radius, 0.2, 1e-15);
    EXPECT_NEAR(c.centre.u, 3 - 0.2, 1e-12);
    EXPECT_NEAR(c.centre.v, 4 + 0.2, 1e-12);

    // Every arc covers its glyph arc's ends, turned with the text, with a
    // positive sweep and a start angle within -pi to pi.
    SketchText s = sketchTextOf("S@", 2.0);
    s.angle = -135;
    const std::vector<SketchEntity> entities = outlinedText(s);
    const double a = -135 * textTestPi / 180, f = 0.2;
    std::size_t next = 0;
    double advance = 0.0;
    for (const char character : s.text) {
        const GlyphOutline glyph = glyphOutline(1, static_cast<unsigned char>(character));
        for (const auto& loop : glyph.loops) {
            for (const GlyphSegment& segment : loop) {
                const SketchEntity& entity = entities.at(next++);
                const auto mapped = [&](const GlyphPoint& p) {
                    const double X = (advance + p.x) * f, Y = p.y * f;
                    return geometry::ParameterPoint2(X * std::cos(a) - Y * std::sin(a),
                                                     X * std::sin(a) + Y * std::cos(a));
                };
                if (!segment.isArc) {
                    EXPECT_EQ(std::get<SketchLineEntity>(entity).start, mapped(segment.start));
                    continue;
                }
                const auto& arc = std::get<SketchArcEntity>(entity);
                EXPECT_GT(arc.sweep, 0.0);
                EXPECT_LE(std::fabs(arc.startAngle), textTestPi);
                const geometry::ParameterPoint2 from = sketchEntityPoint(entity, arc.startAngle);
                const geometry::ParameterPoint2 to = sketchEntityPoint(entity, arc.startAngle + arc.sweep);
                const geometry::ParameterPoint2 first = mapped(segment.sweep > 0 ? segment.start : segment.end);
                const geometry::ParameterPoint2 last = mapped(segment.sweep > 0 ? segment.end : segment.start);
                EXPECT_NEAR(from.u, first.u, 1e-12);
                EXPECT_NEAR(from.v, first.v, 1e-12);
                EXPECT_NEAR(to.u, last.u, 1e-12);
                EXPECT_NEAR(to.v, last.v, 1e-12);
            }
        }
        advance += glyph.advance;
    }
    EXPECT_EQ(next, entities.size());
}

TEST(SketchTextTest, SettingATextReplacesTheGeometryAndReusesIdentities) {
    SketchFeature sketch;
    for (std::uint64_t k = 1; k <= 30; ++k)
        sketch.entities.emplace_back(SketchPointEntity{SketchEntityId(9, k), {double(k), 0}});
    sketch.dimensions.emplace_back();
    sketch.equationCurves.emplace_back();
    sketch.helicalCurve.emplace();
    TextOutlineIds ids;
    sketch.setText(sketchTextOf("Text 42"), ids.source());
    ASSERT_GT(sketch.entities.size(), 30U);
    for (std::size_t k = 0; k < sketch.entities.size(); ++k)
        EXPECT_EQ(sketchEntityId(sketch.entities[k]), SketchEntityId(9, k < 30 ? k + 1 : 1000 + (k - 30)));
    EXPECT_TRUE(sketch.dimensions.empty());
    EXPECT_TRUE(sketch.equationCurves.empty());
    EXPECT_FALSE(sketch.helicalCurve);
    EXPECT_EQ(sketch.text, sketchTextOf("Text 42"));
    EXPECT_NO_THROW(sketch.validateText());

    const SketchFeature before = sketch;
    EXPECT_EQ(failureText([&] { sketch.setText(sketchTextOf(""), ids.source()); }),
              "sketch_text_invalid: enter the text");
    SketchFeature spatial;
    spatial.sketchKind = SketchKind::spatial;
    EXPECT_EQ(failureText([&] { spatial.setText(sketchTextOf("a"), ids.source()); }),
              "sketch_text_invalid: a Text lies in a 2D sketch");
    EXPECT_EQ(sketch, before);
}

TEST(SketchTextTest, FiveHundredOutlineCurvesAtMost) {
    // "W" and dots make the text exactly as long as the limit allows.
    const std::uint64_t perW = measureSketchText(sketchTextOf("W")).curves;
    std::string text(500 / perW, 'W');
    text += std::string(500 - text.size() * perW, '.');
    ASSERT_LE(text.size(), 120U);
    ASSERT_EQ(measureSketchText(sketchTextOf(text)).curves, 500U);
    TextOutlineIds ids;
    SketchFeature sketch;
    sketch.setText(sketchTextOf(text), ids.source());
    EXPECT_EQ(sketch.entities.size(), 500U);
    const SketchFeature before = sketch;
    EXPECT_EQ(failureText([&] { sketch.setText(sketchTextOf(text + "."), ids.source()); }),
              "sketch_text_invalid: the text makes more outline curves than a sketch takes; shorten it");
    EXPECT_EQ(sketch, before);
}

TEST(SketchTextTest, ATextHoldsItsOutlinesAndNothingElse) {
    TextOutlineIds ids;
    SketchFeature text;
    text.setText(sketchTextOf("ok"), ids.source());
    const std::string nothingElse = "sketch_text_invalid: a Text holds its outlines and nothing else";
    const std::string outlinesOnly = "sketch_text_invalid: a Text's outlines are lines, arcs and circles";
    const std::vector<std::pair<std::function<void(SketchFeature&)>, std::string>> cases{
        {[](SketchFeature& s) { s.dimensions.emplace_back(); }, nothingElse},
        {[](SketchFeature& s) { s.entities.clear(); }, nothingElse},
        {[](SketchFeature& s) { s.helicalCurve.emplace(); }, nothingElse},
        {[](SketchFeature& s) { s.sketchKind = SketchKind::spatial; }, nothingElse},
        {[](SketchFeature& s) {
             s.entities.emplace_back(SketchLineEntity{SketchEntityId(9, 1), {0, 0}, {1, 0}, true});
         },
         outlinesOnly},
        {[](SketchFeature& s) {
             s.entities.emplace_back(SketchPointEntity{SketchEntityId(9, 1), {0, 0}});
         },
         outlinesOnly},
        {[](SketchFeature& s) { s.text->height = 2000; }, "sketch_text_invalid: the Height is from 0.5 to 1000"},
    };
    for (const auto& [change, expected] : cases) {
        SketchFeature sketch = text;
        change(sketch);
        EXPECT_EQ(failureText([&] { sketch.validateText(); }), expected);
    }
    SketchFeature plain;
    plain.dimensions.emplace_back();
    EXPECT_NO_THROW(plain.validateText());
}

TEST(SketchTextTest, Measures) {
    EXPECT_EQ(measureSketchText(sketchTextOf("I")), (SketchTextMeasure{1.0, 4, 1}));
    const SketchTextMeasure ab = measureSketchText(sketchTextOf("ab", 5.0));
    EXPECT_DOUBLE_EQ(ab.length, (7 + 7 - 2) * 0.5);
    EXPECT_EQ(ab.loops, 4U);
    EXPECT_EQ(measureSketchText(sketchTextOf(" ", 10.0)).length, 4.0);  // a space is 3 units wide
    EXPECT_EQ(measureSketchText(sketchTextOf("")), (SketchTextMeasure{0.0, 0, 0}));
    EXPECT_EQ(failureText([] { (void)measureSketchText(sketchTextOf("\x7f")); }),
              "sketch_text_character: the lettering font does not hold this character");
}

}  // namespace
}  // namespace morvi::document
