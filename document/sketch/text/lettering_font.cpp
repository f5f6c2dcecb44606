#include "document/sketch/text/lettering_font.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace morvi::document {

namespace {

constexpr unsigned char kFontFirstCharacter = 32;
constexpr unsigned char kFontLastCharacter = 126;
// The pen is 1 unit wide: an arc must keep its inner offset open.
constexpr double kFontTightestArcRadius = 0.500001;
constexpr double kFontClosedStrokeGap = 1e-7;

// Width and path of every character from space to tilde.
constexpr std::array<GlyphSource, 95> kGlyphTable{{
    {3, ""},                                                                                   // 32 space
    {0, "M0 9 L0 2.5 M0 0"},                                                                   // 33 !
    {2, "M0 9 L0 7 M2 9 L2 7"},                                                                // 34 double quote
    {5, "M1.5 1 L1.5 8 M3.5 1 L3.5 8 M0 3 L5 3 M0 6 L5 6"},                                    // 35 #
    {4.5, "M3.7655445 7.125 A2.25 6.25 240 A2.25 2.75 -240 M2.25 9 L2.25 0"},                  // 36 $
    {6, "M0 7.5 A1 7.5 180 A1 7.5 180 M4 1.5 A5 1.5 180 A5 1.5 180 M5.5 9 L0.5 0"},            // 37 %
    {5.5, "M5.5 0 L1 6.5 A2.5 6.5 -180 L0 2.5 A2.5 2.5 180 L5 4.5"},                           // 38 &
    {0, "M0 9 L0 7"},                                                                          // 39 '
    {2, "M2 10 A8.5625 4.5 79.9357"},                                                          // 40 (
    {2, "M0 10 A-6.5625 4.5 -79.9357"},                                                        // 41 )
    {4, "M2 4.5 L2 8.5 M0.2679492 5.5 L3.7320508 7.5 M0.2679492 7.5 L3.7320508 5.5"},          // 42 *
    {5, "M0 4.5 L5 4.5 M2.5 2 L2.5 7"},                                                        // 43 +
    {0.75, "M0.75 0.25 L0 -1.75"},                                                             // 44 ,
    {4, "M0 4 L4 4"},                                                                          // 45 -
    {0, "M0 0"},                                                                               // 46 .
    {4, "M0 0 L4 9"},                                                                          // 47 /
    {4.5, "M0 2.25 A2.25 2.25 180 L4.5 6.75 A2.25 6.75 180 L0 2.25"},                          // 48 0
    {2, "M0 6.5 L2 9 L2 0"},                                                                   // 49 1
    {4.5, "M0 6.75 A2.25 6.75 -216.8698976 L0 0 L4.5 0"},                                      // 50 2
    {4.5, "M0.3014428 7.875 A2.25 6.75 -240 L1.5 4.5 M2.25 4.5 A2.25 2.25 -240"},              // 51 3
    {4.5, "M3.5 0 L3.5 9 L0 3 L4.5 3"},                                                        // 52 4
    {4.5, "M4.25 9 L0.5 9 L0.5 5.5 L1.75 5.5 A1.75 2.75 -180 L0.25 0"},                        // 53 5
    {4.5, "M4.1985572 7.875 A2.25 6.75 150 L0 2.25 A2.25 2.25 180 A2.25 2.25 180"},            // 54 6
    {4.5, "M0 9 L4.5 9 L1.5 0"},                                                               // 55 7
    {4.5, "M2.25 4.5 A2.25 6.75 180 A2.25 6.75 180 M2.25 4.5 A2.25 2.25 180 A2.25 2.25 180"},  // 56 8
    {4.5, "M0.3014428 1.125 A2.25 2.25 150 L4.5 6.75 A2.25 6.75 180 A2.25 6.75 180"},          // 57 9
    {0, "M0 0 M0 5"},                                                                          // 58 :
    {0.75, "M0.75 5 M0.75 0.25 L0 -1.75"},                                                     // 59 ;
    {4, "M4 7.5 L0 4.5 L4 1.5"},                                                               // 60 <
    {5, "M0 6 L5 6 M0 3 L5 3"},                                                                // 61 =
    {4, "M0 7.5 L4 4.5 L0 1.5"},                                                               // 62 >
    {4, "M0 7 A2 7 -225 L2 4.1715729 L2 2.5 M2 0"},                                            // 63 ?
    {7, "M4.75 5.5 L4.75 3.5 A5.875 3.5 180 L7 4 A3.5 4 290 M4.75 4.5 A3.5 4.5 180 L2.25 3.5 A3.5 3.5 180"},  // 64 @
    {5, "M0 0 L2.5 9 L5 0 M0.8333333 3 L4.1666667 3"},                                                        // 65 A
    {5, "M0 4.5 L2.75 4.5 A2.75 2.25 -180 L0 0 L0 9 L2.75 9 A2.75 6.75 -180"},                                // 66 B
    {5, "M4.6650635 7.75 A2.5 6.5 150 L0 2.5 A2.5 2.5 150"},                                                  // 67 C
    {5, "M0 0 L0 9 L2.5 9 A2.5 6.5 -90 L5 2.5 A2.5 2.5 -90 L0 0"},                                            // 68 D
    {4.5, "M4.5 0 L0 0 L0 9 L4.5 9 M0 4.5 L3.5 4.5"},                                                         // 69 E
    {4.5, "M0 0 L0 9 L4.5 9 M0 4.5 L3.5 4.5"},                                                                // 70 F
    {5, "M4.6650635 7.75 A2.5 6.5 150 L0 2.5 A2.5 2.5 180 L5 4 L2.75 4"},                                     // 71 G
    {5, "M0 0 L0 9 M5 0 L5 9 M0 4.5 L5 4.5"},                                                                 // 72 H
    {0, "M0 0 L0 9"},                                                                                         // 73 I
    {4, "M4 9 L4 2 A2 2 -180"},                                                                               // 74 J
    {5, "M0 0 L0 9 M5 9 L0 3.5 M1.8 5.48 L5 0"},                                                              // 75 K
    {4.5, "M0 9 L0 0 L4.5 0"},                                                                                // 76 L
    {6, "M0 0 L0 9 L3 3 L6 9 L6 0"},                                                                          // 77 M
    {5, "M0 0 L0 9 L5 0 L5 9"},                                                                               // 78 N
    {5, "M0 2.5 A2.5 2.5 180 L5 6.5 A2.5 6.5 180 L0 2.5"},                                                    // 79 O
    {5, "M0 0 L0 9 L2.75 9 A2.75 6.75 -180 L0 4.5"},                                                          // 80 P
    {5, "M0 2.5 A2.5 2.5 180 L5 6.5 A2.5 6.5 180 L0 2.5 M3 2 L5.5 -0.5"},                                     // 81 Q
    {5, "M0 0 L0 9 L2.75 9 A2.75 6.75 -180 L0 4.5 M2.75 4.5 L5 0"},                                           // 82 R
    {4.5, "M4.1985572 7.875 A2.25 6.75 240 A2.25 2.25 -240"},                                                 // 83 S
    {5, "M0 9 L5 9 M2.5 9 L2.5 0"},                                                                           // 84 T
    {5, "M0 9 L0 2.5 A2.5 2.5 180 L5 9"},                                                                     // 85 U
    {5, "M0 9 L2.5 0 L5 9"},                                                                                  // 86 V
    {7, "M0 9 L1.75 0 L3.5 6 L5.25 0 L7 9"},                                                                  // 87 W
    {5, "M0 0 L5 9 M0 9 L5 0"},                                                                               // 88 X
    {5, "M0 9 L2.5 4.5 L2.5 0 M5 9 L2.5 4.5"},                                                                // 89 Y
    {5, "M0 9 L5 9 L0 0 L5 0"},                                                                               // 90 Z
    {2, "M2 10 L0 10 L0 -1 L2 -1"},                                                                           // 91 [
    {4, "M0 9 L4 0"},                                                      // 92 backslash
    {2, "M0 10 L2 10 L2 -1 L0 -1"},                                        // 93 ]
    {4, "M0 6 L2 9 L4 6"},                                                 // 94 ^
    {5, "M0 -1.5 L5 -1.5"},                                                // 95 _
    {1.5, "M0 9 L1.5 7.5"},                                                // 96 `
    {4, "M4 0 L4 4 A2 4 180 L0 2 A2 2 180"},                               // 97 a
    {4, "M0 9 L0 2 A2 2 180 L4 4 A2 4 180"},                               // 98 b
    {4, "M3.7320508 5 A2 4 150 L0 2 A2 2 150"},                            // 99 c
    {4, "M4 9 L4 2 A2 2 -180 L0 4 A2 4 -180"},                             // 100 d
    {4, "M0 3 L4 3 L4 4 A2 4 180 L0 2 A2 2 150"},                          // 101 e
    {3, "M3 9 L2.5 9 A2.5 7.5 90 L1 0 M0 6 L2.5 6"},                       // 102 f
    {4, "M4 6 L4 -1 A2 -1 -180 M4 4 A2 4 180 L0 2 A2 2 180"},              // 103 g
    {4, "M0 9 L0 0 M0 4 A2 4 -180 L4 0"},                                  // 104 h
    {0, "M0 0 L0 6 M0 8.5"},                                               // 105 i
    {2, "M2 6 L2 -1.5 A0.5 -1.5 -90 L0 -3 M2 8.5"},                        // 106 j
    {4, "M0 9 L0 0 M4 6 L0 2 M1.5 3.5 L4 0"},                              // 107 k
    {1, "M0 9 L0 1 A1 1 90"},                                              // 108 l
    {6, "M0 0 L0 6 M0 4.5 A1.5 4.5 -180 L3 0 M3 4.5 A4.5 4.5 -180 L6 0"},  // 109 m
    {4, "M0 0 L0 6 M0 4 A2 4 -180 L4 0"},                                  // 110 n
    {4, "M0 2 A2 2 180 L4 4 A2 4 180 L0 2"},                               // 111 o
    {4, "M0 6 L0 -3 M0 4 A2 4 -180 L4 2 A2 2 -180"},                       // 112 p
    {4, "M4 6 L4 -3 M4 4 A2 4 180 L0 2 A2 2 180"},                         // 113 q
    {3, "M0 0 L0 6 M0 4 A2 4 -120"},                                       // 114 r
    {3, "M2.7990381 5.25 A1.5 4.5 240 A1.5 1.5 -240"},                     // 115 s
    {3, "M1 9 L1 1.5 A2.5 1.5 90 L3 0 M0 6 L2.5 6"},                       // 116 t
    {4, "M0 6 L0 2 A2 2 180 M4 6 L4 0"},                                   // 117 u
    {4, "M0 6 L2 0 L4 6"},                                                 // 118 v
    {6, "M0 6 L1.5 0 L3 4.5 L4.5 0 L6 6"},                                 // 119 w
    {4, "M0 0 L4 6 M0 6 L4 0"},                                            // 120 x
    {4, "M0 6 L2 0 M4 6 L1 -3"},                                           // 121 y
    {4, "M0 6 L4 6 L0 0 L4 0"},                                            // 122 z
    {3, "M3 10 L2.5 10 A2.5 9 90 L1.5 5.5 A0.5 5.5 -90 L0 4.5 M0.5 4.5 A0.5 3.5 -90 L1.5 0 A2.5 0 90 L3 -1"},  // 123 {
    {0, "M0 10 L0 -1"},                                                                                        // 124 |
    {3, "M0 10 L0.5 10 A0.5 9 -90 L1.5 5.5 A2.5 5.5 90 L3 4.5 M2.5 4.5 A2.5 3.5 90 L1.5 0 A0.5 0 -90 L0 -1"},  // 125 }
    {5, "M0 4 A1.25 4 -180 A3.75 4 180"},                                                                      // 126 ~
}};

[[noreturn]] void letteringFontError(const char* message) {
    throw std::logic_error(std::string("sketch text font: ") + message);
}

class GlyphPathReader {
public:
    explicit GlyphPathReader(std::string_view path) : path_(path) {}

    std::vector<GlyphStroke> read() {
        std::vector<GlyphStroke> strokes;
        GlyphPoint current;
        for (skipSpaces(); at_ < path_.size(); skipSpaces()) {
            const char command = path_[at_++];
            if (command == 'M') {
                current = {number(), number()};
                strokes.push_back({current, {}, false});
            } else if (command == 'L' && !strokes.empty()) {
                GlyphSegment line;
                line.start = current;
                line.end = {number(), number()};
                current = line.end;
                strokes.back().segments.push_back(line);
            } else if (command == 'A' && !strokes.empty()) {
                const GlyphPoint centre{number(), number()};
                const double degrees = number();
                strokes.back().segments.push_back(arcFrom(current, centre, degrees));
                current = strokes.back().segments.back().end;
            } else {
                letteringFontError("an unknown stroke command");
            }
        }
        for (GlyphStroke& stroke : strokes) {
            if (stroke.segments.empty()) continue;
            const GlyphPoint& last = stroke.segments.back().end;
            stroke.closed = std::hypot(last.x - stroke.start.x, last.y - stroke.start.y) < kFontClosedStrokeGap;
        }
        return strokes;
    }

private:
    static GlyphSegment arcFrom(const GlyphPoint& from, const GlyphPoint& centre, double degrees) {
        GlyphSegment arc;
        arc.isArc = true;
        arc.start = from;
        arc.centre = centre;
        arc.radius = std::hypot(from.x - centre.x, from.y - centre.y);
        arc.startAngle = std::atan2(from.y - centre.y, from.x - centre.x);
        arc.sweep = degrees * std::numbers::pi / 180.0;
        if (!(arc.radius > kFontTightestArcRadius) || arc.sweep == 0.0)
            letteringFontError("an arc is too tight for its stroke");
        const double endAngle = arc.startAngle + arc.sweep;
        arc.end = {centre.x + arc.radius * std::cos(endAngle), centre.y + arc.radius * std::sin(endAngle)};
        return arc;
    }

    void skipSpaces() {
        while (at_ < path_.size() && path_[at_] == ' ') ++at_;
    }

    double number() {
        skipSpaces();
        double value = 0.0;
        const char* first = path_.data() + at_;
        const auto [end, error] = std::from_chars(first, path_.data() + path_.size(), value);
        if (error != std::errc() || end == first) letteringFontError("a number is expected");
        at_ += static_cast<std::size_t>(end - first);
        return value;
    }

    std::string_view path_;
    std::size_t at_ = 0;
};

}  // namespace

bool fontHoldsCharacter(std::uint8_t font, unsigned char character) noexcept {
    return font == kLetteringFont && character >= kFontFirstCharacter && character <= kFontLastCharacter;
}

const GlyphSource& glyphSource(unsigned char character) {
    if (!fontHoldsCharacter(kLetteringFont, character))
        throw std::invalid_argument("sketch_text_character: the lettering font does not hold this character");
    return kGlyphTable[character - kFontFirstCharacter];
}

std::vector<GlyphStroke> parseGlyphPath(std::string_view path) { return GlyphPathReader(path).read(); }

}  // namespace morvi::document
