// Pixel transfers between DCs: BitBlt and StretchBlt with the common raster
// operations, StretchDIBits from caller memory, and AlphaBlend over
// premultiplied pixels.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/gdi/gdi_objects.h"

namespace morvi::win32 {
namespace {

// A copy of the source rectangle, so that blits within one surface read the
// pixels as they were before the blit started.
struct SourceImage {
    int left = 0;  // source pixel coordinates of pixels[0]
    int top = 0;
    int width = 0;
    int height = 0;
    std::unique_ptr<std::uint32_t[]> pixels;  // every one written by copySource
    bool has(int x, int y) const { return x >= left && y >= top && x < left + width && y < top + height; }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y - top) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x - left)];
    }
};

// The part of [x, x + w) x [y, y + h) (w, h may be negative) inside the surface.
SourceImage copySource(const GdiSurface& s, int x, int y, int w, int h) {
    SourceImage img;
    long long x0 = std::min<long long>(x, static_cast<long long>(x) + w);
    long long x1 = std::max<long long>(x, static_cast<long long>(x) + w);
    long long y0 = std::min<long long>(y, static_cast<long long>(y) + h);
    long long y1 = std::max<long long>(y, static_cast<long long>(y) + h);
    x0 = std::max<long long>(x0, 0);
    y0 = std::max<long long>(y0, 0);
    x1 = std::min<long long>(x1, s.width());
    y1 = std::min<long long>(y1, s.height());
    if (x1 <= x0 || y1 <= y0) return img;
    img.left = static_cast<int>(x0);
    img.top = static_cast<int>(y0);
    img.width = static_cast<int>(x1 - x0);
    img.height = static_cast<int>(y1 - y0);
    img.pixels = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(img.width) *
                                                                 static_cast<std::size_t>(img.height));
    for (int r = 0; r < img.height; ++r) {
        const std::uint32_t* src = s.row(img.top + r) + img.left;
        std::copy(src, src + img.width, img.pixels.get() + static_cast<std::ptrdiff_t>(r) * img.width);
    }
    return img;
}

// Maps destination pixels to source pixels for a (possibly mirrored)
// stretch and returns the source value: nearest pixel, or the average of the
// covered source pixels (a box filter) in HALFTONE mode. Pixels outside the
// source are absent.
struct Stretcher {
    const SourceImage* img = nullptr;
    double sx = 0, sy = 0, scaleX = 1, scaleY = 1;  // source = s + (d - dstOrigin + 0.5..) * scale
    int dx = 0, dy = 0;
    bool halftone = false;

    bool sample(int x, int y, std::uint32_t& out) const {
        const double ax = sx + (x - dx) * scaleX, bx = sx + (x - dx + 1) * scaleX;
        const double ay = sy + (y - dy) * scaleY, by = sy + (y - dy + 1) * scaleY;
        const double x0 = std::min(ax, bx), x1 = std::max(ax, bx);
        const double y0 = std::min(ay, by), y1 = std::max(ay, by);
        if (!halftone || (x1 - x0 <= 1.0 && y1 - y0 <= 1.0)) {
            const int px = static_cast<int>(std::floor((x0 + x1) / 2));
            const int py = static_cast<int>(std::floor((y0 + y1) / 2));
            if (!img->has(px, py)) return false;
            out = img->at(px, py);
            return true;
        }
        double acc[4] = {0, 0, 0, 0};
        double total = 0;
        // Only source pixels that exist are visited, however far the box reaches.
        const int pyStart = static_cast<int>(std::max<double>(std::floor(y0), img->top));
        const int pyEnd = static_cast<int>(std::min<double>(std::ceil(y1), img->top + img->height));
        const int pxStart = static_cast<int>(std::max<double>(std::floor(x0), img->left));
        const int pxEnd = static_cast<int>(std::min<double>(std::ceil(x1), img->left + img->width));
        for (int py = pyStart; py < pyEnd; ++py) {
            const double wy = std::min<double>(py + 1, y1) - std::max<double>(py, y0);
            for (int px = pxStart; px < pxEnd; ++px) {
                const double w = wy * (std::min<double>(px + 1, x1) - std::max<double>(px, x0));
                if (w <= 0) continue;
                const std::uint32_t p = img->at(px, py);
                for (int c = 0; c < 4; ++c) acc[c] += w * ((p >> (8 * c)) & 0xFF);
                total += w;
            }
        }
        if (total <= 0) return false;
        std::uint32_t v = 0;
        for (int c = 0; c < 4; ++c) {
            v |= static_cast<std::uint32_t>(std::clamp(std::lround(acc[c] / total), 0L, 255L)) << (8 * c);
        }
        out = v;
        return true;
    }
};

bool ropNeedsSource(DWORD rop) { return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT; }

bool knownRop(DWORD rop) {
    return ropNeedsSource(rop) || rop == PATCOPY || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS;
}

std::uint32_t applyRop(DWORD rop, std::uint32_t dst, std::uint32_t src, std::uint32_t pattern) {
    switch (rop) {
        case SRCCOPY:
            return src;
        case SRCPAINT:
            return dst | src;
        case SRCAND:
            return dst & src;
        case SRCINVERT:
            return dst ^ src;
        case PATCOPY:
            return pattern;
        case DSTINVERT:
            return dst ^ 0x00FFFFFF;
        case BLACKNESS:
            return 0;
        case WHITENESS:
            return 0x00FFFFFF;
        default:
            return dst;
    }
}

// Destination pixels of the (normalised) destination rectangle inside the
// clip, visited row by row.
template <typename F>
void forEachDestinationPixel(const DrawTarget& t, RECT r, F&& f) {
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    const Region visible = Region::fromRect(r.left, r.top, r.right, r.bottom).combined(t.clip, RegionOp::And);
    for (const RegionBand& band : visible.bands()) {
        for (int y = band.top; y < band.bottom; ++y) {
            std::uint32_t* row = t.surface->row(y);
            for (const Span& sp : band.spans) {
                for (int x = sp.x0; x < sp.x1; ++x) f(x, y, row[x]);
            }
        }
    }
}

Stretcher makeStretcher(const SourceImage& img, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY, int srcW,
                        int srcH, bool halftone) {
    Stretcher s;
    s.img = &img;
    s.halftone = halftone;
    // A negative size on one side only mirrors; the destination is walked
    // from its normalised corner.
    const bool mirrorX = (dstW < 0) != (srcW < 0);
    const bool mirrorY = (dstH < 0) != (srcH < 0);
    const int aw = std::abs(dstW), ah = std::abs(dstH);
    const int sw = std::abs(srcW), sh = std::abs(srcH);
    s.dx = dstW < 0 ? dstX + dstW : dstX;
    s.dy = dstH < 0 ? dstY + dstH : dstY;
    const int sLeft = srcW < 0 ? srcX + srcW : srcX;
    const int sTop = srcH < 0 ? srcY + srcH : srcY;
    s.scaleX = static_cast<double>(sw) / aw * (mirrorX ? -1 : 1);
    s.scaleY = static_cast<double>(sh) / ah * (mirrorY ? -1 : 1);
    s.sx = mirrorX ? sLeft + sw : sLeft;
    s.sy = mirrorY ? sTop + sh : sTop;
    return s;
}

// A copy without scaling: the destination rectangle's top-left pixel takes
// the source pixel (srcLeft, srcTop). Destination pixels whose source pixel
// lies outside the source surface are left alone, as a stretch leaves them.
void copyUnscaled(const DrawTarget& t, RECT r, const GdiSurface& src, int srcLeft, int srcTop, DWORD rop) {
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    const long long shiftX = static_cast<long long>(srcLeft) - r.left;
    const long long shiftY = static_cast<long long>(srcTop) - r.top;
    RECT box{static_cast<LONG>(std::max<long long>(r.left, -shiftX)),
             static_cast<LONG>(std::max<long long>(r.top, -shiftY)),
             static_cast<LONG>(std::min<long long>(r.right, src.width() - shiftX)),
             static_cast<LONG>(std::min<long long>(r.bottom, src.height() - shiftY))};
    if (box.right <= box.left || box.bottom <= box.top) return;
    const Region visible = Region::fromRect(box.left, box.top, box.right, box.bottom).combined(t.clip, RegionOp::And);
    for (const RegionBand& band : visible.bands()) {
        for (int y = band.top; y < band.bottom; ++y) {
            std::uint32_t* row = t.surface->row(y);
            const std::uint32_t* from = src.row(static_cast<int>(y + shiftY));
            for (const Span& sp : band.spans) {
                const std::uint32_t* in = from + (sp.x0 + shiftX);
                if (rop == SRCCOPY) {
                    std::copy_n(in, sp.x1 - sp.x0, row + sp.x0);
                    continue;
                }
                for (int x = sp.x0; x < sp.x1; ++x, ++in) row[x] = applyRop(rop, row[x], *in, 0);
            }
        }
    }
}

bool stretchInto(DcObject& dst, int x, int y, int w, int h, const GdiSurface* src, int sx, int sy, int sw, int sh,
                 DWORD rop) {
    if (!knownRop(rop)) return false;
    const DrawTarget t = drawTargetOf(dst);
    if (!t.valid()) return true;
    const RECT dr = logicalToDevice(t, RECT{x, y, x + w, y + h});
    std::uint32_t pattern = 0;
    if (rop == PATCOPY && dst.state.brush != nullptr && !dst.state.brush->hollow) {
        pattern = gdiPixelOf(brushColourOf(dst, *dst.state.brush));
    } else if (rop == PATCOPY) {
        return true;
    }
    if (!ropNeedsSource(rop)) {
        forEachDestinationPixel(t, dr, [&](int, int, std::uint32_t& p) { p = applyRop(rop, p, 0, pattern); });
        return true;
    }
    if (src == nullptr || sw == 0 || sh == 0) return false;
    // An unscaled copy from another surface reads the source in place; a copy
    // within one surface works from a copy of the source, as any stretch does.
    if (w == sw && h == sh && src->row(0) != t.surface->row(0)) {
        copyUnscaled(t, dr, *src, sw < 0 ? sx + sw : sx, sh < 0 ? sy + sh : sy, rop);
        return true;
    }
    const SourceImage img = copySource(*src, sx, sy, sw, sh);
    if (!img.pixels) return true;
    const Stretcher st = makeStretcher(img, dr.left, dr.top, w, h, sx, sy, sw, sh, dst.state.stretchMode == HALFTONE);
    forEachDestinationPixel(t, dr, [&](int px, int py, std::uint32_t& p) {
        std::uint32_t s;
        if (st.sample(px, py, s)) p = applyRop(rop, p, s, pattern);
    });
    return true;
}

// Device-space source origin of a DC (logical + viewport origin).
POINT sourceOrigin(const DcObject& dc) { return dc.state.viewportOrigin; }

}  // namespace

BOOL BitBlt(HDC dstHandle, int x, int y, int width, int height, HDC srcHandle, int sx, int sy, DWORD rop) {
    return StretchBlt(dstHandle, x, y, width, height, srcHandle, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dstHandle, int x, int y, int width, int height, HDC srcHandle, int sx, int sy, int sw, int sh,
                DWORD rop) {
    DcObject* dst = findDc(dstHandle);
    if (dst == nullptr) return 0;
    if (width == 0 || height == 0) return 1;
    if (!ropNeedsSource(rop)) return stretchInto(*dst, x, y, width, height, nullptr, 0, 0, 0, 0, rop) ? 1 : 0;
    DcObject* src = findDc(srcHandle);
    if (src == nullptr) return 0;
    const GdiSurface* surface = surfaceOfDC(srcHandle);
    if (surface == nullptr) return 0;
    const POINT o = sourceOrigin(*src);
    return stretchInto(*dst, x, y, width, height, surface, sx + o.x, sy + o.y, sw, sh, rop) ? 1 : 0;
}

int StretchDIBits(HDC dstHandle, int x, int y, int width, int height, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    DcObject* dst = findDc(dstHandle);
    if (dst == nullptr || bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biHeight == INT32_MIN) {
        return 0;
    }
    const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(h.biWidth) * 4;
    auto* first = static_cast<std::uint32_t*>(const_cast<void*>(bits));
    // A bottom-up image stores its last row first.
    const GdiSurface image =
        h.biHeight < 0
            ? GdiSurface::borrow(first, h.biWidth, rows, stride)
            : GdiSurface::borrow(first + static_cast<std::ptrdiff_t>(rows - 1) * h.biWidth, h.biWidth, rows, -stride);
    if (width == 0 || height == 0) return 0;
    if (!stretchInto(*dst, x, y, width, height, &image, sx, sy, sw, sh, rop)) return 0;
    return rows;
}

BOOL AlphaBlend(HDC dstHandle, int x, int y, int width, int height, HDC srcHandle, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
    DcObject* dst = findDc(dstHandle);
    DcObject* src = findDc(srcHandle);
    if (dst == nullptr || src == nullptr || blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0) return 0;
    if (width < 0 || height < 0 || sw < 0 || sh < 0) return 0;
    const GdiSurface* surface = surfaceOfDC(srcHandle);
    if (surface == nullptr) return 0;
    const POINT o = sourceOrigin(*src);
    const int left = sx + o.x, top = sy + o.y;
    // The source rectangle must lie inside the source surface.
    if (left < 0 || top < 0 || static_cast<long long>(left) + sw > surface->width() ||
        static_cast<long long>(top) + sh > surface->height()) {
        return 0;
    }
    if (width == 0 || height == 0 || sw == 0 || sh == 0) return 1;
    const DrawTarget t = drawTargetOf(*dst);
    if (!t.valid()) return 1;
    const SourceImage img = copySource(*surface, left, top, sw, sh);
    if (!img.pixels) return 1;
    const RECT dr = logicalToDevice(t, RECT{x, y, x + width, y + height});
    const Stretcher st =
        makeStretcher(img, dr.left, dr.top, width, height, left, top, sw, sh, dst->state.stretchMode == HALFTONE);
    const std::uint8_t ca = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    forEachDestinationPixel(t, dr, [&](int px, int py, std::uint32_t& d) {
        std::uint32_t s;
        if (!st.sample(px, py, s)) return;
        // Without per-pixel alpha the source counts as opaque.
        if (!perPixel) s |= 0xFF000000u;
        d = blendPremultiplied(d, s, ca);
    });
    return 1;
}

BOOL GdiFlush() { return 1; }  // drawing is synchronous: nothing is ever batched

}  // namespace morvi::win32
