// Fonts, string formats and the string drawing and measuring of the path
// API, on the same layout and glyphs as GDI text.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdiplus_target.h"
#include "platform/text/font_face.h"
#include "platform/text/text_layout.h"
#include "platform/text/text_render.h"

namespace morvi::win32::Gdiplus {
namespace {

constexpr INT kMaxMeasurableRanges = 32;

double pixelsOf(REAL size, Unit unit) {
    switch (unit) {
        case UnitPoint:
            return size * 96.0 / 72.0;
        case UnitInch:
            return size * 96.0;
        case UnitDocument:
            return size * 96.0 / 300.0;
        case UnitMillimeter:
            return size * 96.0 / 25.4;
        default:
            return size;  // world, display and pixel units are pixels here
    }
}

std::string_view textView(const char* text, INT length) {
    if (text == nullptr) return {};
    if (length < 0) return std::string_view(text);
    return std::string_view(text, static_cast<std::size_t>(length));
}

bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// A laid-out string: lines with their left edge and top in world units.
struct PlacedString {
    morvi::win32::TextLayout layout;
    std::vector<double> lineLeft;
    double top = 0;
    std::vector<int> measuredWidth;  // per line, without trailing spaces unless asked for
};

PlacedString placeString(const FontInstance& font, std::u32string_view text, const RectF& box, const StringFormat& f) {
    PlacedString p;
    const INT flags = f.GetFormatFlags();
    morvi::win32::TextLayoutOptions options;
    const bool bounded = box.Width > 0;
    options.maxWidth = bounded ? static_cast<int>(std::floor(box.Width)) : 0;
    options.wordBreak = bounded && (flags & StringFormatFlagsNoWrap) == 0;
    options.endEllipsis =
        bounded && (f.GetTrimming() == StringTrimmingEllipsisCharacter ||
                    f.GetTrimming() == StringTrimmingEllipsisWord || f.GetTrimming() == StringTrimmingEllipsisPath);
    p.layout = morvi::win32::layoutText(font, text, options);
    const double lineHeight = p.layout.lineHeight;
    const double total = lineHeight * static_cast<double>(p.layout.lines.size());
    p.top = box.Y;
    if (box.Height > 0) {
        if (f.GetLineAlignment() == StringAlignmentCenter)
            p.top = box.Y + (box.Height - total) / 2;
        else if (f.GetLineAlignment() == StringAlignmentFar)
            p.top = box.Y + box.Height - total;
    }
    for (const morvi::win32::TextLine& line : p.layout.lines) {
        int width = line.width;
        if ((flags & StringFormatFlagsMeasureTrailingSpaces) == 0) {
            for (auto it = line.text.rbegin(); it != line.text.rend() && isSpace(*it); ++it) width -= font.advance(*it);
        }
        p.measuredWidth.push_back(width);
        double left = box.X;
        if (bounded && f.GetAlignment() == StringAlignmentCenter)
            left = box.X + (box.Width - width) / 2;
        else if (bounded && f.GetAlignment() == StringAlignmentFar)
            left = box.X + box.Width - width;
        p.lineLeft.push_back(left);
    }
    return p;
}

// UTF-16 unit offset to character index.
std::vector<std::size_t> utf16Starts(std::u32string_view text) {
    std::vector<std::size_t> starts;
    starts.reserve(text.size() + 1);
    std::size_t unit = 0;
    for (char32_t c : text) {
        starts.push_back(unit);
        unit += c >= 0x10000 ? 2 : 1;
    }
    starts.push_back(unit);
    return starts;
}

const StringFormat& formatOrDefault(const StringFormat* f) {
    return f != nullptr ? *f : *StringFormat::GenericDefault();
}

}  // namespace

FontFamily::FontFamily(std::string_view name) : name_(name) {
    if (!gdiplusRunning()) {
        status_ = GdiplusNotInitialized;
        return;
    }
    // Every family name maps onto a DejaVu face; it is available when that file loads.
    FontRequest r;
    r.face = name_;
    r.emPixels = 12;
    status_ = FontInstance::get(r) ? Ok : FontFamilyNotFound;
}

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit) : size_(emSize), style_(style), unit_(unit) {
    if (family == nullptr) {
        status_ = InvalidParameter;
        return;
    }
    if (family->GetLastStatus() != Ok) {
        status_ = family->GetLastStatus();
        return;
    }
    open(family->name());
}

Font::Font(std::string_view familyName, REAL emSize, INT style, Unit unit) : size_(emSize), style_(style), unit_(unit) {
    if (!gdiplusRunning()) {
        status_ = GdiplusNotInitialized;
        return;
    }
    open(familyName);
}

void Font::open(std::string_view family) {
    const double pixels = pixelsOf(size_, unit_);
    if (!(pixels > 0) || !std::isfinite(pixels)) {
        status_ = InvalidParameter;
        return;
    }
    FontRequest r;
    r.face.assign(family);
    r.emPixels = pixels;
    r.weight = (style_ & FontStyleBold) != 0 ? FW_BOLD : FW_NORMAL;
    r.italic = (style_ & FontStyleItalic) != 0;
    r.underline = (style_ & FontStyleUnderline) != 0;
    r.strikeOut = (style_ & FontStyleStrikeout) != 0;
    instance_ = FontInstance::get(r);
    status_ = instance_ ? Ok : FontFamilyNotFound;
}

REAL Font::GetHeight(REAL) const { return instance_ ? static_cast<REAL>(instance_->metrics().height) : 0.0f; }

Status StringFormat::SetMeasurableCharacterRanges(INT count, const CharacterRange* ranges) {
    if (count < 0 || count > kMaxMeasurableRanges || (count > 0 && ranges == nullptr)) return ValueOverflow;
    ranges_.assign(ranges, ranges + count);
    return Ok;
}

const StringFormat* StringFormat::GenericDefault() {
    static const StringFormat format(0);
    return &format;
}

const StringFormat* StringFormat::GenericTypographic() {
    static const StringFormat format = [] {
        StringFormat f(StringFormatFlagsNoFitBlackBox | StringFormatFlagsNoClip);
        f.SetTrimming(StringTrimmingNone);
        return f;
    }();
    return &format;
}

Status Graphics::DrawString(const char* text, INT length, const Font* font, const PointF& origin, const Brush* brush) {
    return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const char* text, INT length, const Font* font, const RectF& box,
                            const StringFormat* format, const Brush* brush) {
    if (Status s = check(font != nullptr && brush != nullptr && (text != nullptr || length == 0)); s != Ok) return s;
    if (font->GetLastStatus() != Ok) return font->GetLastStatus();
    if (brush->GetLastStatus() != Ok) return brush->GetLastStatus();
    const FontInstance& face = *font->instance();
    const StringFormat& f = formatOrDefault(format);
    const std::u32string codePoints = morvi::win32::decodeUtf8(textView(text, length));
    const PlacedString placed = placeString(face, codePoints, box, f);
    morvi::win32::Region clip = target_->clip();
    if ((f.GetFormatFlags() & StringFormatFlagsNoClip) == 0 && box.Width > 0 && box.Height > 0) {
        const double x0 = deviceX(box.X) - pixelOffset(), y0 = deviceY(box.Y) - pixelOffset();
        const double x1 = deviceX(box.X + box.Width) - pixelOffset(), y1 = deviceY(box.Y + box.Height) - pixelOffset();
        clip = clip.intersectedWith(RECT{static_cast<LONG>(std::floor(x0)), static_cast<LONG>(std::floor(y0)),
                                         static_cast<LONG>(std::ceil(x1)), static_cast<LONG>(std::ceil(y1))});
    }
    const int lineHeight = placed.layout.lineHeight;
    const int ascent = face.metrics().ascent;
    for (std::size_t i = 0; i < placed.layout.lines.size(); ++i) {
        // Glyphs are placed on whole pixels (grid-fitted): the world position of
        // a line is rounded after the transform.
        const double penX = placed.lineLeft[i] * m11_ + dx_ + target_->originX;
        const double top =
            (placed.top + static_cast<double>(lineHeight) * static_cast<double>(i)) * m22_ + dy_ + target_->originY;
        const int x = static_cast<int>(std::lround(penX));
        const int baseline = static_cast<int>(std::lround(top)) + ascent;
        const ARGB colour = brush->colourAt(placed.lineLeft[i], placed.top);
        if (target_->kind == TargetKind::Straight) {
            // Straight pixels are premultiplied for the blend and restored after it.
            const int width = placed.layout.lines[i].width;
            const morvi::win32::Region area = clip.intersectedWith(
                RECT{x - lineHeight, baseline - ascent - lineHeight, x + width + lineHeight, baseline + lineHeight});
            for (const morvi::win32::RegionBand& band : area.bands())
                for (int y = band.top; y < band.bottom; ++y)
                    for (const morvi::win32::Span& sp : band.spans)
                        for (int px = sp.x0; px < sp.x1; ++px)
                            target_->surface->row(y)[px] = premultiply(target_->surface->row(y)[px]);
            morvi::win32::renderTextLine(*target_->surface, area, x, baseline, face, placed.layout.lines[i].text,
                                         nullptr, colour, morvi::win32::TextBlend::SourceOver);
            for (const morvi::win32::RegionBand& band : area.bands())
                for (int y = band.top; y < band.bottom; ++y)
                    for (const morvi::win32::Span& sp : band.spans)
                        for (int px = sp.x0; px < sp.x1; ++px)
                            target_->surface->row(y)[px] = unpremultiply(target_->surface->row(y)[px]);
            continue;
        }
        morvi::win32::renderTextLine(
            *target_->surface, clip, x, baseline, face, placed.layout.lines[i].text, nullptr, colour,
            target_->kind == TargetKind::Opaque ? morvi::win32::TextBlend::Gdi : morvi::win32::TextBlend::SourceOver);
    }
    return Ok;
}

Status Graphics::MeasureString(const char* text, INT length, const Font* font, const RectF& box,
                               const StringFormat* format, RectF* bounds, INT* codepointsFitted, INT* linesFilled) {
    if (font == nullptr || bounds == nullptr || (text == nullptr && length != 0)) return InvalidParameter;
    if (status_ == GdiplusNotInitialized) return status_;
    if (font->GetLastStatus() != Ok) return font->GetLastStatus();
    const FontInstance& face = *font->instance();
    const std::u32string codePoints = morvi::win32::decodeUtf8(textView(text, length));
    const PlacedString placed = placeString(face, codePoints, box, formatOrDefault(format));
    double left = box.X, right = box.X;
    for (std::size_t i = 0; i < placed.layout.lines.size(); ++i) {
        if (i == 0 || placed.lineLeft[i] < left) left = placed.lineLeft[i];
        right = std::max(right, placed.lineLeft[i] + placed.measuredWidth[i]);
    }
    if (placed.layout.lines.empty()) left = box.X;
    *bounds = RectF(static_cast<REAL>(left), static_cast<REAL>(placed.top), static_cast<REAL>(right - left),
                    static_cast<REAL>(placed.layout.height()));
    if (codepointsFitted != nullptr) *codepointsFitted = static_cast<INT>(codePoints.size());
    if (linesFilled != nullptr) *linesFilled = static_cast<INT>(placed.layout.lines.size());
    return Ok;
}

Status Graphics::MeasureCharacterRanges(const char* text, INT length, const Font* font, const RectF& box,
                                        const StringFormat* format, INT regionCount, Region* regions) {
    if (font == nullptr || format == nullptr || regions == nullptr || (text == nullptr && length != 0)) {
        return InvalidParameter;
    }
    if (status_ == GdiplusNotInitialized) return status_;
    if (font->GetLastStatus() != Ok) return font->GetLastStatus();
    const std::vector<CharacterRange>& ranges = format->ranges();
    if (regionCount < static_cast<INT>(ranges.size())) return InvalidParameter;
    const FontInstance& face = *font->instance();
    const std::u32string codePoints = morvi::win32::decodeUtf8(textView(text, length));
    const PlacedString placed = placeString(face, codePoints, box, *format);
    const std::vector<std::size_t> starts = utf16Starts(codePoints);
    const std::size_t units = starts.back();
    // Where each character lies: its line and its left and right edges.
    // Characters no line shows (spaces at breaks, text behind an ellipsis)
    // are empty cells at the end of the character before them.
    struct Cell {
        std::size_t line = 0;
        double left = 0;
        double right = 0;
        bool shown = false;
    };
    std::vector<Cell> cells(codePoints.size());
    for (std::size_t l = 0; l < placed.layout.lines.size(); ++l) {
        const morvi::win32::TextLine& line = placed.layout.lines[l];
        double x = placed.lineLeft[l];
        for (std::size_t k = 0; k < line.sourceLength && line.sourceStart + k < cells.size(); ++k) {
            const double advance = face.advance(codePoints[line.sourceStart + k]);
            cells[line.sourceStart + k] = Cell{l, x, x + advance, true};
            x += advance;
        }
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].shown) continue;
        const double x = i == 0 ? (placed.lineLeft.empty() ? box.X : placed.lineLeft[0]) : cells[i - 1].right;
        cells[i] = Cell{i == 0 ? 0 : cells[i - 1].line, x, x, false};
    }
    const double lineHeight = placed.layout.lineHeight;
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        const CharacterRange& range = ranges[r];
        if (range.First < 0 || range.Length < 0 ||
            static_cast<std::size_t>(range.First) + static_cast<std::size_t>(range.Length) > units) {
            return InvalidParameter;
        }
        std::vector<RectF> rects;
        for (std::size_t i = 0; i < codePoints.size(); ++i) {
            if (starts[i] < static_cast<std::size_t>(range.First) ||
                starts[i] >= static_cast<std::size_t>(range.First) + static_cast<std::size_t>(range.Length)) {
                continue;
            }
            const Cell& c = cells[i];
            const REAL top = static_cast<REAL>(placed.top + lineHeight * static_cast<double>(c.line));
            if (!rects.empty() && rects.back().Y == top && rects.back().GetRight() == static_cast<REAL>(c.left)) {
                rects.back().Width = static_cast<REAL>(c.right) - rects.back().X;
            } else {
                rects.push_back(RectF(static_cast<REAL>(c.left), top, static_cast<REAL>(c.right - c.left),
                                      static_cast<REAL>(lineHeight)));
            }
        }
        regions[r].setRects(std::move(rects));
    }
    return Ok;
}

}  // namespace morvi::win32::Gdiplus
