#pragma once

// Sketch text: one line of lettering outlined into a planar sketch as lines,
// arcs and circles, and what the Text panel and the agent report of it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/sketch/curves/curve_callbacks.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_special_curves.h"

namespace morvi::document {

inline constexpr std::size_t kSketchTextCharacterLimit = 120;
inline constexpr std::size_t kSketchTextEntityLimit = 500;

struct SketchTextMeasure {
    double length = 0.0;       // sketch length units, from the first ink to the last
    std::uint64_t curves = 0;  // outline segments
    std::uint64_t loops = 0;   // closed outlines

    friend bool operator==(const SketchTextMeasure&, const SketchTextMeasure&) = default;
};

// The identities outline entities take: the unused ones of `reuse` in order,
// then fresh ones from `source`.
class SketchEntityIdSupply {
public:
    SketchEntityIdSupply(const std::vector<SketchEntityId>& reuse, const SketchEntityIdSource& source)
        : reuse_(reuse), source_(source) {}

    [[nodiscard]] SketchEntityId next();

private:
    const std::vector<SketchEntityId>& reuse_;
    std::size_t used_ = 0;
    const SketchEntityIdSource& source_;
};

// Appends the outline entities of every character (no construction
// geometry). Throws "Parameter-space point must be finite" for a mapped
// point that is not, and the font's own errors.
void outlineSketchText(const SketchText& text, std::vector<SketchEntity>& entities, SketchEntityIdSupply& identities);

// Segment and loop counts and the inked length; the text is not validated
// first, and a character the font does not hold throws
// "sketch_text_character: the lettering font does not hold this character".
[[nodiscard]] SketchTextMeasure measureSketchText(const SketchText& text);

}  // namespace morvi::document
