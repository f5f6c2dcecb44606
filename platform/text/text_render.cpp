#include "platform/text/text_render.h"

#include <algorithm>

#include "platform/text/font_face.h"

namespace morvi::win32 {
namespace {

void fillLineRect(GdiSurface& surface, const Region& clip, int x0, int x1, int y0, int y1, std::uint32_t argb,
                  TextBlend blend) {
    for (int y = y0; y < y1; ++y) {
        if (y < 0 || y >= surface.height()) continue;
        std::uint32_t* row = surface.row(y);
        forEachClippedSpan(clip, y, x0, x1, [&](int a, int b) {
            for (int x = a; x < b; ++x) blendPixel(row[x], argb, 255, blend);
        });
    }
}

}  // namespace

void blendPixel(std::uint32_t& pixel, std::uint32_t argb, unsigned coverage, TextBlend blend) {
    if (coverage == 0) return;
    if (blend == TextBlend::Gdi) {
        coverage = mul255(coverage, alphaOf(argb));
        if (coverage == 0) return;
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const unsigned s = (argb >> (8 * c)) & 0xFF;
            const unsigned d = (pixel >> (8 * c)) & 0xFF;
            out |= static_cast<std::uint32_t>((s * coverage + d * (255 - coverage) + 127) / 255) << (8 * c);
        }
        pixel = out;
        return;
    }
    const unsigned a = mul255(alphaOf(argb), coverage);
    if (a == 0) return;
    const unsigned keep = 255 - a;
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const unsigned s = c == 3 ? a : mul255((argb >> (8 * c)) & 0xFF, a);
        const unsigned d = (pixel >> (8 * c)) & 0xFF;
        out |= static_cast<std::uint32_t>(std::min(255u, s + mul255(d, keep))) << (8 * c);
    }
    pixel = out;
}

int renderTextLine(GdiSurface& surface, const Region& clip, int x, int baseline, const FontInstance& font,
                   std::u32string_view text, const int* advances, std::uint32_t argb, TextBlend blend) {
    const int start = x;
    if (clip.empty() || surface.empty()) {
        for (std::size_t i = 0; i < text.size(); ++i) x += advances ? advances[i] : font.advance(text[i]);
        return x;
    }
    const RECT box = clip.bounds();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const GlyphImage& g = font.glyph(text[i]);
        const int gx = x + g.left;
        const int gy = baseline - g.top;
        x += advances ? advances[i] : g.advance;
        if (g.width == 0 || gy >= box.bottom || gy + g.rows <= box.top || gx >= box.right || gx + g.width <= box.left) {
            continue;
        }
        for (int r = 0; r < g.rows; ++r) {
            const int y = gy + r;
            if (y < box.top || y >= box.bottom) continue;
            std::uint32_t* row = surface.row(y);
            const std::uint8_t* cov =
                g.coverage.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(g.width);
            forEachClippedSpan(clip, y, gx, gx + g.width, [&](int a, int b) {
                for (int px = a; px < b; ++px) blendPixel(row[px], argb, cov[px - gx], blend);
            });
        }
    }
    const FontMetrics& m = font.metrics();
    if (font.underline()) {
        const int y0 = baseline + m.underlinePosition;
        fillLineRect(surface, clip, start, x, y0, y0 + m.underlineThickness, argb, blend);
    }
    if (font.strikeOut()) {
        const int y0 = baseline - m.ascent / 3;
        fillLineRect(surface, clip, start, x, y0, y0 + m.underlineThickness, argb, blend);
    }
    return x;
}

}  // namespace morvi::win32
