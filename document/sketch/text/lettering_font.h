#pragma once

// The built-in single-stroke lettering font of sketch text: every printable
// ASCII character as a short path of pen strokes (centre lines of lines and
// arcs) in font units, capitals 9 units high. The font is program data: an
// error here means a broken table and is a std::logic_error beginning
// "sketch text font: ".

#include <cstdint>
#include <string_view>
#include <vector>

namespace morvi::document {

struct GlyphPoint {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const GlyphPoint&, const GlyphPoint&) = default;
};

struct GlyphSegment {
    bool isArc = false;  // else a line from start to end
    bool isFullCircle = false;
    GlyphPoint start;
    GlyphPoint end;
    GlyphPoint centre;
    double radius = 0.0;
    double startAngle = 0.0;  // radians, of start about the centre
    double sweep = 0.0;       // radians, positive counter-clockwise

    friend bool operator==(const GlyphSegment&, const GlyphSegment&) = default;
};

// One pen-down: its segments run on from one another; none makes a dot.
struct GlyphStroke {
    GlyphPoint start;
    std::vector<GlyphSegment> segments;
    bool closed = false;

    friend bool operator==(const GlyphStroke&, const GlyphStroke&) = default;
};

// The closed outline loops of a character and how far the next one starts.
struct GlyphOutline {
    std::vector<std::vector<GlyphSegment>> loops;
    double advance = 0.0;

    friend bool operator==(const GlyphOutline&, const GlyphOutline&) = default;
};

// One row of the font table.
struct GlyphSource {
    double width = 0.0;  // leftmost to rightmost stroke centre
    std::string_view path;
};

inline constexpr std::uint8_t kLetteringFont = 1;

// Font 1, codes 32 (space) to 126 (tilde).
[[nodiscard]] bool fontHoldsCharacter(std::uint8_t font, unsigned char character) noexcept;

// The table row of a character the font holds.
[[nodiscard]] const GlyphSource& glyphSource(unsigned char character);

// Reads a path: "M x y" starts a stroke, "L x y" draws a line to the point,
// "A cx cy degrees" an arc about the centre from the current point.
[[nodiscard]] std::vector<GlyphStroke> parseGlyphPath(std::string_view path);

}  // namespace morvi::document
