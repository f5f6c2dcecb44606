// GDI text: fonts, metrics, extents, TextOut/ExtTextOut and DrawText, all on
// the one measuring path of text_layout.

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_objects.h"
#include "platform/text/font_face.h"
#include "platform/text/text_layout.h"
#include "platform/text/text_render.h"

namespace morvi::win32 {
namespace {

constexpr BYTE TMPF_FIXED_PITCH = 0x01;  // set for proportional fonts, as Windows names it
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

const FontInstance* fontOf(const DcObject& dc) {
    return dc.state.font != nullptr ? dc.state.font->instance.get() : nullptr;
}

std::string_view textView(const char* text, int length) {
    if (text == nullptr) return {};
    if (length < 0) return std::string_view(text);
    return std::string_view(text, static_cast<std::size_t>(length));
}

std::uint32_t straightArgbOf(COLORREF c) { return opaqueArgbOf(c); }

// Fills a device rectangle with the DC's background colour (GDI pixel).
void fillBackground(const DcObject& dc, const DrawTarget& t, const Region& clip, RECT r) {
    if (!t.valid()) return;
    const Region area = Region::fromRect(r.left, r.top, r.right, r.bottom).combined(clip, RegionOp::And);
    fillDeviceRegion(t, area, gdiPixelOf(dc.state.bkColour));
}

struct PlacedLine {
    int x = 0;    // device pen start
    int top = 0;  // device top of the cell
    int width = 0;
};

// TextOut's reference point to the cell's left and top, by the DC's alignment.
PlacedLine placeByAlignment(const DcObject& dc, const FontInstance& font, int x, int y, int width) {
    PlacedLine p;
    const UINT a = dc.state.textAlign;
    if ((a & TA_CENTER) == TA_CENTER)
        p.x = x - width / 2;
    else if ((a & TA_RIGHT) != 0)
        p.x = x - width;
    else
        p.x = x;
    if ((a & TA_BASELINE) == TA_BASELINE)
        p.top = y - font.metrics().ascent;
    else if ((a & TA_BOTTOM) != 0)
        p.top = y - font.metrics().height;
    else
        p.top = y;
    p.width = width;
    return p;
}

BOOL textOut(HDC handle, int x, int y, UINT options, const RECT* rect, std::u32string_view text, const INT* dx) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return 0;
    const FontInstance* font = fontOf(*dc);
    if (font == nullptr) return 0;
    const DrawTarget t = drawTargetOf(*dc);
    if ((dc->state.textAlign & TA_UPDATECP) != 0) {
        x = dc->state.currentPosition.x;
        y = dc->state.currentPosition.y;
    }
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) width += dx != nullptr ? dx[i] : font->advance(text[i]);
    const PlacedLine line = placeByAlignment(*dc, *font, x + t.origin.x, y + t.origin.y, width);
    if ((dc->state.textAlign & TA_UPDATECP) != 0) dc->state.currentPosition.x = x + width;
    if (!t.valid()) return 1;
    Region clip = t.clip;
    if (rect != nullptr) {
        const RECT r = logicalToDevice(t, *rect);
        if ((options & ETO_OPAQUE) != 0) fillBackground(*dc, t, clip, r);
        if ((options & ETO_CLIPPED) != 0) clip = clip.intersectedWith(r);
    }
    if (dc->state.bkMode == OPAQUE) {
        fillBackground(*dc, t, clip, RECT{line.x, line.top, line.x + width, line.top + font->metrics().height});
    }
    renderTextLine(*t.surface, clip, line.x, line.top + font->metrics().ascent, *font, text, dx,
                   straightArgbOf(dc->state.textColour), TextBlend::Gdi);
    return 1;
}

TextLayoutOptions layoutOptionsFor(UINT format, int maxWidth) {
    TextLayoutOptions o;
    o.maxWidth = maxWidth;
    o.singleLine = (format & DT_SINGLELINE) != 0;
    o.wordBreak = (format & DT_WORDBREAK) != 0;
    o.endEllipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0;
    o.prefix = (format & DT_NOPREFIX) == 0;
    return o;
}

BOOL extentExPoint(HDC handle, std::u32string_view text, int maxExtent, int* fit, int* partial, SIZE* size) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return 0;
    const FontInstance* font = fontOf(*dc);
    if (font == nullptr) return 0;
    std::vector<int> extents;
    measurePartialExtents(*font, text, extents);
    if (fit != nullptr) {
        int n = 0;
        while (n < static_cast<int>(extents.size()) && extents[static_cast<std::size_t>(n)] <= maxExtent) ++n;
        *fit = n;
    }
    if (partial != nullptr) std::copy(extents.begin(), extents.end(), partial);
    if (size != nullptr) {
        size->cx = extents.empty() ? 0 : extents.back();
        size->cy = font->metrics().height;
    }
    return 1;
}

}  // namespace

std::shared_ptr<const FontInstance> fontInstanceFor(const LOGFONTW& lf) {
    FontRequest r;
    r.face.assign(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
    if (lf.lfHeight < 0)
        r.emPixels = -static_cast<double>(lf.lfHeight);
    else
        r.cellPixels = lf.lfHeight > 0 ? lf.lfHeight : 16;
    r.weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    r.italic = lf.lfItalic != 0;
    r.underline = lf.lfUnderline != 0;
    r.strikeOut = lf.lfStrikeOut != 0;
    return FontInstance::get(r);
}

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
    if (logFont == nullptr) return nullptr;
    auto f = std::make_unique<FontObject>();
    f->logFont = *logFont;
    f->logFont.lfFaceName[sizeof f->logFont.lfFaceName - 1] = '\0';
    f->instance = fontInstanceFor(f->logFont);
    if (!f->instance) return nullptr;  // FontInstance::fontLoadError() says why
    return static_cast<HFONT>(registerGdiObject(std::move(f)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, const char* faceName) {
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName != nullptr) {
        // Truncate on a character boundary so the stored name stays valid UTF-8.
        std::size_t n = strnlen(faceName, sizeof lf.lfFaceName - 1);
        if (n == sizeof lf.lfFaceName - 1) {
            while (n > 0 && (static_cast<unsigned char>(faceName[n]) & 0xC0) == 0x80) --n;
        }
        std::memcpy(lf.lfFaceName, faceName, n);
        lf.lfFaceName[n] = '\0';
    }
    return CreateFontIndirectW(&lf);
}

BOOL GetTextMetricsW(HDC handle, TEXTMETRICW* tm) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr || tm == nullptr) return 0;
    const FontInstance* font = fontOf(*dc);
    if (font == nullptr) return 0;
    const FontMetrics& m = font->metrics();
    const LOGFONTW& lf = dc->state.font->logFont;
    *tm = TEXTMETRICW{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.averageCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    tm->tmWeight = font->weight();
    tm->tmItalic = static_cast<BYTE>(font->italic());
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    tm->tmCharSet = lf.lfCharSet;
    tm->tmPitchAndFamily = static_cast<BYTE>(
        TMPF_VECTOR | TMPF_TRUETYPE |
        (font->monospace() ? static_cast<BYTE>(FF_MODERN) : static_cast<BYTE>(TMPF_FIXED_PITCH | FF_SWISS)));
    return 1;
}

BOOL GetTextExtentPoint32W(HDC handle, const char* text, int length, SIZE* size) {
    if (length < 0 || (text == nullptr && length > 0)) return 0;
    return extentExPoint(handle, decodeUtf8(textView(text, length)), 0, nullptr, nullptr, size);
}

BOOL GetTextExtentExPointW(HDC handle, const char* text, int length, int maxExtent, int* fit, int* partial,
                           SIZE* size) {
    if (length < 0 || (text == nullptr && length > 0)) return 0;
    return extentExPoint(handle, decodeUtf8(textView(text, length)), maxExtent, fit, partial, size);
}

BOOL GetTextExtentExPointW(HDC handle, const char32_t* text, int count, int maxExtent, int* fit, int* partial,
                           SIZE* size) {
    if (count < 0 || (text == nullptr && count > 0)) return 0;
    // Values that are not Unicode scalar values measure as U+FFFD.
    std::u32string clean(text == nullptr ? U"" : std::u32string_view(text, static_cast<std::size_t>(count)));
    for (char32_t& c : clean) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    }
    return extentExPoint(handle, clean, maxExtent, fit, partial, size);
}

BOOL TextOutW(HDC handle, int x, int y, const char* text, int length) {
    if (length < 0 || (text == nullptr && length > 0)) return 0;
    return textOut(handle, x, y, 0, nullptr, decodeUtf8(textView(text, length)), nullptr);
}

BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* rect, const char* text, UINT length,
                 const INT* dx) {
    if (text == nullptr && length > 0) return 0;
    if (length > 0x7FFFFFFF) return 0;
    return textOut(handle, x, y, options, rect, decodeUtf8(textView(text, static_cast<int>(length))), dx);
}

int DrawTextW(HDC handle, const char* text, int length, RECT* rect, UINT format) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr || rect == nullptr || (text == nullptr && length != 0)) return 0;
    const FontInstance* font = fontOf(*dc);
    if (font == nullptr) return 0;
    const std::u32string codePoints = decodeUtf8(textView(text, length));
    const int boxWidth = rect->right - rect->left;
    const TextLayout layout = layoutText(*font, codePoints, layoutOptionsFor(format, boxWidth));
    const int height = layout.height();
    const bool single = (format & DT_SINGLELINE) != 0;
    int top = rect->top;
    if (single && (format & DT_VCENTER) != 0)
        top = rect->top + (rect->bottom - rect->top - height) / 2;
    else if (single && (format & DT_BOTTOM) != 0)
        top = rect->bottom - height;
    const int result = single && (format & (DT_VCENTER | DT_BOTTOM)) != 0 ? top - rect->top + height : height;
    if ((format & DT_CALCRECT) != 0) {
        rect->right = rect->left + layout.width;
        rect->bottom = rect->top + height;
        return height;
    }
    const DrawTarget t = drawTargetOf(*dc);
    if (!t.valid()) return result;
    const RECT box = logicalToDevice(t, *rect);
    const Region clip = (format & DT_NOCLIP) != 0 ? t.clip : t.clip.intersectedWith(box);
    const int lineHeight = layout.lineHeight;
    const int ascent = font->metrics().ascent;
    int y = top + t.origin.y;
    for (const TextLine& line : layout.lines) {
        int x = box.left;
        if ((format & DT_CENTER) != 0)
            x = box.left + (boxWidth - line.width) / 2;
        else if ((format & DT_RIGHT) != 0)
            x = box.right - line.width;
        if (dc->state.bkMode == OPAQUE) fillBackground(*dc, t, clip, RECT{x, y, x + line.width, y + lineHeight});
        renderTextLine(*t.surface, clip, x, y + ascent, *font, line.text, nullptr, straightArgbOf(dc->state.textColour),
                       TextBlend::Gdi);
        y += lineHeight;
    }
    return result;
}

}  // namespace morvi::win32
