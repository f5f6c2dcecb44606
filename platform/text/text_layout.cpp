#include "platform/text/text_layout.h"

#include <algorithm>

#include "platform/text/font_face.h"

namespace morvi::win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::u32string_view kEllipsis = U"...";

bool isBreakSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

std::u32string stripPrefixes(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'&') {
            if (i + 1 < text.size() && text[i + 1] == U'&') {
                out.push_back(U'&');
                ++i;
            }
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// The longest prefix of `line` that fits with the ellipsis after it. In a
// box too narrow for the whole ellipsis, only the dots that fit remain.
TextLine withEndEllipsis(const FontInstance& font, const TextLine& source, int maxWidth) {
    const std::u32string& line = source.text;
    const int ellipsis = measureTextWidth(font, kEllipsis);
    if (ellipsis > maxWidth) {
        std::u32string dots;
        int width = 0;
        for (char32_t c : kEllipsis) {
            if (width + font.advance(c) > maxWidth) break;
            dots.push_back(c);
            width += font.advance(c);
        }
        return {dots, width, source.sourceStart, 0};
    }
    std::u32string kept;
    int width = 0;
    for (char32_t c : line) {
        const int a = font.advance(c);
        if (width + a + ellipsis > maxWidth) break;
        kept.push_back(c);
        width += a;
    }
    const std::size_t shown = kept.size();
    kept.append(kEllipsis);
    return {kept, width + ellipsis, source.sourceStart, shown};
}

void breakParagraph(const FontInstance& font, std::u32string_view para, std::size_t paraStart, int maxWidth,
                    std::vector<TextLine>& out) {
    // Greedy: words go on the line while they fit; a word wider than the
    // whole line stands alone on its own line.
    std::size_t pos = 0;
    while (true) {
        TextLine line;
        std::size_t lineEnd = pos;  // end of the last word placed
        int widthAtEnd = 0;
        std::size_t i = pos;
        int width = 0;
        bool placedWord = false;
        while (i < para.size()) {
            std::size_t wordEnd = i;
            int w = width;
            while (wordEnd < para.size() && isBreakSpace(para[wordEnd])) w += font.advance(para[wordEnd++]);
            const std::size_t wordStart = wordEnd;
            while (wordEnd < para.size() && !isBreakSpace(para[wordEnd])) w += font.advance(para[wordEnd++]);
            if (wordStart == wordEnd) {  // only trailing spaces remain
                i = wordEnd;
                break;
            }
            if (placedWord && w > maxWidth) break;
            placedWord = true;
            width = w;
            lineEnd = wordEnd;
            widthAtEnd = w;
            i = wordEnd;
        }
        line.text.assign(para.substr(pos, lineEnd - pos));
        line.width = widthAtEnd;
        line.sourceStart = paraStart + pos;
        line.sourceLength = lineEnd - pos;
        out.push_back(std::move(line));
        // Spaces at a break belong to neither line.
        pos = lineEnd;
        while (pos < para.size() && isBreakSpace(para[pos])) ++pos;
        if (pos >= para.size()) return;
    }
}

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            cp = b0 & 0x1F;
            minimum = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            cp = b0 & 0x0F;
            minimum = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            cp = b0 & 0x07;
            minimum = 0x10000;
        }
        bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const unsigned char b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b & 0x3F);
        }
        if (ok && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

int measureTextWidth(const FontInstance& font, std::u32string_view text) {
    int width = 0;
    for (char32_t c : text) width += font.advance(c);
    return width;
}

void measurePartialExtents(const FontInstance& font, std::u32string_view text, std::vector<int>& out) {
    out.resize(text.size());
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        width += font.advance(text[i]);
        out[i] = width;
    }
}

TextLayout layoutText(const FontInstance& font, std::u32string_view input, const TextLayoutOptions& options) {
    TextLayout layout;
    layout.lineHeight = font.metrics().height;
    const std::u32string text = options.prefix ? stripPrefixes(input) : std::u32string(input);
    std::vector<std::pair<std::size_t, std::u32string_view>> paragraphs;  // start, text
    if (options.singleLine) {
        paragraphs.push_back({0, text});
    } else {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != U'\n' && text[i] != U'\r') continue;
            paragraphs.push_back({start, std::u32string_view(text).substr(start, i - start)});
            if (i + 1 < text.size() && text[i] == U'\r' && text[i + 1] == U'\n') ++i;
            start = i + 1;
        }
    }
    for (const auto& [start, para] : paragraphs) {
        if (options.wordBreak && !options.singleLine) {
            breakParagraph(font, para, start, options.maxWidth, layout.lines);
        } else {
            layout.lines.push_back({std::u32string(para), measureTextWidth(font, para), start, para.size()});
        }
    }
    for (TextLine& line : layout.lines) {
        if (options.endEllipsis && line.width > options.maxWidth) line = withEndEllipsis(font, line, options.maxWidth);
        layout.width = std::max(layout.width, line.width);
    }
    return layout;
}

}  // namespace morvi::win32
