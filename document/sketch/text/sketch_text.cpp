#include "document/sketch/text/sketch_text.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/text/stroke_outline.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

constexpr double kTextFontUnitsPerHeight = 10.0;
constexpr double kTextRadiansPerDegree = 0.017453292519943295;
constexpr double kTextLowestHeight = 0.5;
constexpr double kTextHighestHeight = 1000.0;
constexpr double kTextAngleLimit = 360.0;
constexpr double kTextPositionLimit = 1000000.0;
// The advance of the last character runs 2 units past its ink.
constexpr double kTextTrailingGap = 2.0;

[[noreturn]] void refuseSketchText(const char* sentence) {
    throw std::invalid_argument(std::string("sketch_text_invalid: ") + sentence);
}

// Font units of one glyph, placed at advance `offset`, to the sketch plane.
class SketchTextPlacement {
public:
    explicit SketchTextPlacement(const SketchText& text)
        : scale_(text.height / kTextFontUnitsPerHeight),
          angle_(text.angle * kTextRadiansPerDegree),
          cosine_(std::cos(angle_)),
          sine_(std::sin(angle_)),
          x_(text.x),
          y_(text.y) {}

    [[nodiscard]] geometry::ParameterPoint2 map(const GlyphPoint& p, double offset) const {
        const double X = (offset + p.x) * scale_;
        const double Y = p.y * scale_;
        return geometry::ParameterPoint2(X * cosine_ - Y * sine_ + x_, X * sine_ + Y * cosine_ + y_);
    }
    [[nodiscard]] double scale() const noexcept { return scale_; }
    [[nodiscard]] double angle() const noexcept { return angle_; }

private:
    double scale_, angle_, cosine_, sine_, x_, y_;
};

bool isTextOutlineEntity(const SketchEntity& entity) {
    return std::holds_alternative<SketchLineEntity>(entity) || std::holds_alternative<SketchCircleEntity>(entity) ||
           std::holds_alternative<SketchArcEntity>(entity);
}

}  // namespace

SketchEntityId SketchEntityIdSupply::next() {
    if (used_ < reuse_.size()) return reuse_[used_++];
    return source_();
}

void SketchText::validate() const {
    if (text.empty()) refuseSketchText("enter the text");
    if (text.size() > kSketchTextCharacterLimit) refuseSketchText("the text is one line of at most 120 characters");
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (fontHoldsCharacter(font, code)) continue;
        std::string message =
            "sketch_text_character: the lettering font holds the letters, digits and punctuation of a keyboard only";
        if (code >= '!' && code <= '~') message += std::string(", not '") + c + "'";
        throw std::invalid_argument(message);
    }
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; }))
        refuseSketchText("the text has no character to draw");
    if (!std::isfinite(height) || height < kTextLowestHeight || height > kTextHighestHeight)
        refuseSketchText("the Height is from 0.5 to 1000");
    if (!std::isfinite(angle) || std::fabs(angle) > kTextAngleLimit)
        refuseSketchText("the Angle is from -360 to 360 degrees");
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kTextPositionLimit ||
        std::fabs(y) > kTextPositionLimit)
        refuseSketchText("the position is out of range");
}

void outlineSketchText(const SketchText& text, std::vector<SketchEntity>& entities, SketchEntityIdSupply& identities) {
    const SketchTextPlacement placement(text);
    double offset = 0.0;
    for (const char c : text.text) {
        const GlyphOutline glyph = glyphOutline(text.font, static_cast<unsigned char>(c));
        for (const std::vector<GlyphSegment>& loop : glyph.loops) {
            for (const GlyphSegment& segment : loop) {
                const geometry::ParameterPoint2 start = placement.map(segment.start, offset);
                const geometry::ParameterPoint2 end = placement.map(segment.end, offset);
                const geometry::ParameterPoint2 centre = placement.map(segment.centre, offset);
                const SketchEntityId id = identities.next();
                if (!segment.isArc) {
                    entities.emplace_back(SketchLineEntity{id, start, end, false});
                } else if (segment.isFullCircle) {
                    entities.emplace_back(SketchCircleEntity{id, centre, placement.scale() * segment.radius, false});
                } else {
                    const double from = segment.sweep > 0.0 ? segment.startAngle : segment.startAngle + segment.sweep;
                    entities.emplace_back(SketchArcEntity{id, centre, placement.scale() * segment.radius,
                                                          std::remainder(from + placement.angle(), geometry::twoPi),
                                                          std::fabs(segment.sweep), false});
                }
            }
        }
        offset += glyph.advance;
    }
}

SketchTextMeasure measureSketchText(const SketchText& text) {
    SketchTextMeasure measure;
    double advance = 0.0;
    for (const char c : text.text) {
        const GlyphOutline glyph = glyphOutline(text.font, static_cast<unsigned char>(c));
        measure.loops += glyph.loops.size();
        for (const auto& loop : glyph.loops) measure.curves += loop.size();
        advance += glyph.advance;
    }
    measure.length = std::max(advance - kTextTrailingGap, 0.0) * text.height / kTextFontUnitsPerHeight;
    return measure;
}

void SketchFeature::setText(SketchText replacement, const SketchEntityIdSource& newId) {
    replacement.validate();
    if (isSpatial()) refuseSketchText("a Text lies in a 2D sketch");
    std::vector<SketchEntityId> reuse;
    reuse.reserve(entities.size());
    for (const SketchEntity& entity : entities) reuse.push_back(sketchEntityId(entity));
    SketchEntityIdSupply identities(reuse, newId);
    std::vector<SketchEntity> outlines;
    outlineSketchText(replacement, outlines, identities);
    if (outlines.size() > kSketchTextEntityLimit)
        refuseSketchText("the text makes more outline curves than a sketch takes; shorten it");
    entities = std::move(outlines);
    spatialPlacements.clear();
    dropRecordsBesideGeometry();
    text = std::move(replacement);
}

void SketchFeature::validateText() const {
    if (!text) return;
    if (isSpatial() || entities.empty() || !constraints.empty() || !joinedEndpoints.empty() || !dimensions.empty() ||
        !patterns.empty() || !operations.empty() || !equationCurves.empty() || helicalCurve)
        refuseSketchText("a Text holds its outlines and nothing else");
    for (const SketchEntity& entity : entities) {
        if (!isTextOutlineEntity(entity) || isConstruction(entity))
            refuseSketchText("a Text's outlines are lines, arcs and circles");
    }
    text->validate();
}

}  // namespace morvi::document
