#pragma once
// Text decoding, measuring and line layout shared by GDI text, the path
// API's strings and every caller that measures: the advances used to draw a
// text are exactly the ones used to measure it.

#include <string>
#include <string_view>
#include <vector>

namespace morvi::win32 {

class FontInstance;

// UTF-8 to code points. Each byte that does not begin a well-formed
// sequence (stray continuation bytes, truncated or overlong sequences,
// surrogates, values above U+10FFFF) becomes one U+FFFD.
std::u32string decodeUtf8(std::string_view text);

// Width in pixels of a run of code points.
int measureTextWidth(const FontInstance& font, std::u32string_view text);
// out[i] = the advance from the start to the trailing edge of character i.
void measurePartialExtents(const FontInstance& font, std::u32string_view text, std::vector<int>& out);

struct TextLayoutOptions {
    int maxWidth = 0;  // used by word breaking and ellipses
    bool singleLine = false;
    bool wordBreak = false;
    bool endEllipsis = false;
    bool prefix = false;  // '&' marks a mnemonic and "&&" is one '&'
};

struct TextLine {
    std::u32string text;
    int width = 0;
    // The characters of the (prefix-processed) input the line shows, before
    // any ellipsis: [sourceStart, sourceStart + sourceLength).
    std::size_t sourceStart = 0;
    std::size_t sourceLength = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    int width = 0;  // the widest line
    int lineHeight = 0;
    int height() const { return lineHeight * static_cast<int>(lines.size()); }
};

TextLayout layoutText(const FontInstance& font, std::u32string_view text, const TextLayoutOptions& options);

}  // namespace morvi::win32
