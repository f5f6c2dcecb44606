#pragma once

// The outline of pen strokes drawn with a round pen 1 font unit wide: every
// stroke offset to both sides, rounded at its corners and open ends, the
// candidate pieces cut where they cross, and the pieces that separate ink
// from paper chained into closed loops of lines and arcs.

#include <cstdint>
#include <vector>

#include "document/sketch/text/lettering_font.h"

namespace morvi::document {

// The outline of one character of the font, parsed and outlined afresh on
// every call, shifted half a unit right and up so that the ink of a stroke
// at (0, 0) begins at 0. A font other than 1 or a code outside 32 to 126
// throws std::invalid_argument "sketch_text_character: the lettering font
// does not hold this character".
[[nodiscard]] GlyphOutline glyphOutline(std::uint8_t font, unsigned char character);

// The same for any strokes: `character` names the glyph in the messages of
// loops that do not close, `width` sets the advance (width + 3). Throws
// std::logic_error "sketch text font: ..." for strokes that turn back on
// themselves or whose edges overlap.
[[nodiscard]] GlyphOutline strokeOutline(const std::vector<GlyphStroke>& strokes, unsigned char character,
                                         double width);

}  // namespace morvi::document
