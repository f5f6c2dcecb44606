#pragma once
// Drawing one line of text into a surface with the glyph images of a font.

#include <cstdint>
#include <string_view>

#include "platform/raster/gdi_region.h"
#include "platform/raster/gdi_surface.h"

namespace morvi::win32 {

class FontInstance;

enum class TextBlend {
    Gdi,         // colour mixed into the pixel by coverage and alpha, top byte 0 (GDI on a DIB)
    SourceOver,  // premultiplied source-over with the colour's alpha (the path API)
};

// Draws `text` with its pen starting at x and the baseline at `baseline`
// (device pixels), clipped to `clip`. `advances` (one per character) replaces
// the font's advances when given. `argb` is a straight (not premultiplied)
// 0xAARRGGBB colour. Underline and strike-out follow the font. Returns the
// pen position after the last character.
int renderTextLine(GdiSurface& surface, const Region& clip, int x, int baseline, const FontInstance& font,
                   std::u32string_view text, const int* advances, std::uint32_t argb, TextBlend blend);

// Blends one pixel; shared with the path painter.
void blendPixel(std::uint32_t& pixel, std::uint32_t argb, unsigned coverage255, TextBlend blend);

}  // namespace morvi::win32
