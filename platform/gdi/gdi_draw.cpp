// GDI fills, frames, shapes and lines. GDI shapes are aliased: a pixel is
// drawn when its centre lies inside the shape, and drawing writes the colour
// with a top byte of 0.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/gdi_objects.h"
#include "platform/raster/raster_coverage.h"
#include "platform/raster/raster_stroke.h"

namespace morvi::win32 {
namespace {

struct DrawContext {
    DcObject* dc = nullptr;
    DrawTarget target;
};

bool openDraw(HDC handle, DrawContext& out) {
    out.dc = findDc(handle);
    if (out.dc == nullptr) return false;
    out.target = drawTargetOf(*out.dc);
    return true;
}

RECT normalised(RECT r) {
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    return r;
}

void fillRasterized(const DrawTarget& t, const CoverageRasterizer& raster, FillRule rule, std::uint32_t pixel) {
    if (!t.valid()) return;
    raster.render(rule, false, t.clip.bounds(), [&](int y, int x0, int x1, const float* cov) {
        std::uint32_t* row = t.surface->row(y);
        forEachClippedSpan(t.clip, y, x0, x1, [&](int a, int b) {
            for (int x = a; x < b; ++x) {
                if (cov[x - x0] >= 0.5f) row[x] = pixel;
            }
        });
    });
}

// A pen's visible outline of a region shape: the shape minus the same shape
// inset by the pen width.
template <typename Shape>
void drawFramedShape(DrawContext& c, RECT r, Shape shape) {
    const DcState& s = c.dc->state;
    r = logicalToDevice(c.target, normalised(r));
    const bool hasPen = s.pen != nullptr && s.pen->style != PS_NULL && s.pen->width >= 0;
    const bool hasBrush = s.brush != nullptr && !s.brush->hollow;
    if (!hasPen) {
        // Without a pen GDI fills one pixel less to the right and bottom.
        if (hasBrush)
            fillDeviceRegion(c.target, shape(r.left, r.top, r.right - 1, r.bottom - 1, 0),
                             gdiPixelOf(brushColourOf(*c.dc, *s.brush)));
        return;
    }
    const int w = std::max(1, s.pen->width);
    const Region outer = shape(r.left, r.top, r.right, r.bottom, 0);
    const Region inner = shape(r.left + w, r.top + w, r.right - w, r.bottom - w, w);
    if (hasBrush) fillDeviceRegion(c.target, inner, gdiPixelOf(brushColourOf(*c.dc, *s.brush)));
    fillDeviceRegion(c.target, outer.combined(inner, RegionOp::Diff), gdiPixelOf(penColourOf(*c.dc, *s.pen)));
}

// Bresenham from a to b, the end point excluded as GDI draws lines. Long
// lines are first cut to the clip box so that only pixels that can be drawn
// are walked.
void drawThinLine(const DrawTarget& t, POINT a, POINT b, std::uint32_t pixel) {
    if (!t.valid()) return;
    const RECT box = t.clip.bounds();
    long long ax = a.x, ay = a.y, bx = b.x, by = b.y;
    bool includeEnd = false;
    const long long span = std::max(std::llabs(bx - ax), std::llabs(by - ay));
    if (span > 4096) {
        // Parametric clip to the box grown by one pixel (Liang-Barsky).
        double t0 = 0, t1 = 1;
        const double dx = static_cast<double>(bx - ax), dy = static_cast<double>(by - ay);
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {static_cast<double>(ax - (box.left - 1)), static_cast<double>(box.right - ax),
                             static_cast<double>(ay - (box.top - 1)), static_cast<double>(box.bottom - ay)};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0) return;
                continue;
            }
            const double r = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
        }
        if (t0 > t1) return;
        const long long nax = std::llround(static_cast<double>(ax) + t0 * dx);
        const long long nay = std::llround(static_cast<double>(ay) + t0 * dy);
        const long long nbx = std::llround(static_cast<double>(ax) + t1 * dx);
        const long long nby = std::llround(static_cast<double>(ay) + t1 * dy);
        // The true end point is still excluded; a cut end is drawn.
        includeEnd = t1 < 1;
        ax = nax;
        ay = nay;
        bx = nbx;
        by = nby;
    }
    long long x = ax, y = ay;
    const long long dx = std::llabs(bx - ax), dy = -std::llabs(by - ay);
    const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    long long err = dx + dy;
    long long steps = std::max(dx, -dy) + (includeEnd ? 1 : 0);
    while (steps-- > 0) {
        if (x >= box.left && x < box.right && y >= box.top && y < box.bottom &&
            t.clip.contains(static_cast<int>(x), static_cast<int>(y))) {
            t.surface->row(static_cast<int>(y))[x] = pixel;
        }
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void drawPenPolyline(DrawContext& c, const POINT* pts, int count, bool closed) {
    const DcState& s = c.dc->state;
    if (s.pen == nullptr || s.pen->style == PS_NULL || count < 2) return;
    const std::uint32_t pixel = gdiPixelOf(penColourOf(*c.dc, *s.pen));
    const POINT o = c.target.origin;
    if (s.pen->width <= 1) {
        auto device = [&](const POINT& p) { return POINT{saturatedSum(p.x, o.x), saturatedSum(p.y, o.y)}; };
        for (int i = 0; i + 1 < count; ++i) drawThinLine(c.target, device(pts[i]), device(pts[i + 1]), pixel);
        if (closed) drawThinLine(c.target, device(pts[count - 1]), device(pts[0]), pixel);
        return;
    }
    // Wide GDI pens have round ends and joins.
    std::vector<RasterPoint> line;
    line.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) line.push_back({pts[i].x + o.x + 0.5, pts[i].y + o.y + 0.5});
    StrokeStyle style;
    style.width = s.pen->width;
    style.startCap = style.endCap = StrokeCap::Round;
    style.join = StrokeJoin::Round;
    CoverageRasterizer raster;
    strokePolyline(line, closed, style, raster);
    fillRasterized(c.target, raster, FillRule::NonZero, pixel);
}

}  // namespace

RECT logicalToDevice(const DrawTarget& t, RECT r) {
    return RECT{saturatedSum(r.left, t.origin.x), saturatedSum(r.top, t.origin.y), saturatedSum(r.right, t.origin.x),
                saturatedSum(r.bottom, t.origin.y)};
}

void fillDeviceRegion(const DrawTarget& t, const Region& region, std::uint32_t pixel) {
    if (!t.valid()) return;
    const Region visible = region.combined(t.clip, RegionOp::And);
    for (const RegionBand& band : visible.bands()) {
        for (int y = band.top; y < band.bottom; ++y) {
            std::uint32_t* row = t.surface->row(y);
            for (const Span& sp : band.spans) std::fill(row + sp.x0, row + sp.x1, pixel);
        }
    }
}

void fillDeviceRect(const DrawTarget& t, RECT r, std::uint32_t pixel) {
    if (!t.valid() || r.right <= r.left || r.bottom <= r.top) return;
    fillDeviceRegion(t, Region::fromRect(r.left, r.top, r.right, r.bottom), pixel);
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    DrawContext c;
    BrushObject* brush = findBrush(brushHandle);
    if (rect == nullptr || brush == nullptr || !openDraw(handle, c)) return 0;
    if (!brush->hollow)
        fillDeviceRect(c.target, logicalToDevice(c.target, *rect), gdiPixelOf(brushColourOf(*c.dc, *brush)));
    return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    DrawContext c;
    BrushObject* brush = findBrush(brushHandle);
    if (rect == nullptr || brush == nullptr || !openDraw(handle, c)) return 0;
    const RECT r = logicalToDevice(c.target, *rect);
    if (r.right <= r.left || r.bottom <= r.top || brush->hollow) return 1;
    const Region outer = Region::fromRect(r.left, r.top, r.right, r.bottom);
    const Region inner = Region::fromRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    fillDeviceRegion(c.target, outer.combined(inner, RegionOp::Diff), gdiPixelOf(brushColourOf(*c.dc, *brush)));
    return 1;
}

BOOL InvertRect(HDC handle, const RECT* rect) {
    DrawContext c;
    if (rect == nullptr || !openDraw(handle, c)) return 0;
    if (!c.target.valid()) return 1;
    const RECT r = logicalToDevice(c.target, *rect);
    const Region visible = Region::fromRect(r.left, r.top, r.right, r.bottom).combined(c.target.clip, RegionOp::And);
    for (const RegionBand& band : visible.bands()) {
        for (int y = band.top; y < band.bottom; ++y) {
            std::uint32_t* row = c.target.surface->row(y);
            for (const Span& sp : band.spans) {
                for (int x = sp.x0; x < sp.x1; ++x) row[x] ^= 0x00FFFFFF;
            }
        }
    }
    return 1;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect) {
    DrawContext c;
    if (rect == nullptr || !openDraw(handle, c)) return 0;
    if (!c.target.valid()) return 1;
    const RECT r = logicalToDevice(c.target, normalised(*rect));
    if (r.right <= r.left || r.bottom <= r.top) return 1;
    // Every other pixel of the one-pixel frame is inverted, so drawing the
    // same focus rectangle twice removes it.
    auto flip = [&](int x, int y) {
        if (((x + y) & 1) != 0 || !c.target.clip.contains(x, y)) return;
        c.target.surface->row(y)[x] ^= 0x00FFFFFF;
    };
    for (int x = r.left; x < r.right; ++x) {
        flip(x, r.top);
        if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        flip(r.left, y);
        if (r.right - 1 > r.left) flip(r.right - 1, y);
    }
    return 1;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    DrawContext c;
    if (!openDraw(handle, c)) return 0;
    drawFramedShape(c, RECT{left, top, right, bottom},
                    [](int l, int t, int r, int b, int) { return Region::fromRect(l, t, r, b); });
    return 1;
}

BOOL RoundRect(HDC handle, int left, int top, int right, int bottom, int width, int height) {
    DrawContext c;
    if (!openDraw(handle, c)) return 0;
    drawFramedShape(c, RECT{left, top, right, bottom}, [&](int l, int t, int r, int b, int inset) {
        return Region::roundRect(l, t, r, b, std::abs(width) - 2 * inset, std::abs(height) - 2 * inset);
    });
    return 1;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
    DrawContext c;
    if (!openDraw(handle, c)) return 0;
    drawFramedShape(c, RECT{left, top, right, bottom},
                    [](int l, int t, int r, int b, int) { return Region::ellipse(l, t, r, b); });
    return 1;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
    DrawContext c;
    if (points == nullptr || count < 2 || !openDraw(handle, c)) return 0;
    const DcState& s = c.dc->state;
    if (s.brush != nullptr && !s.brush->hollow && count >= 3) {
        std::vector<RasterPoint> contour;
        contour.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            contour.push_back({static_cast<double>(points[i].x) + c.target.origin.x,
                               static_cast<double>(points[i].y) + c.target.origin.y});
        }
        CoverageRasterizer raster;
        raster.addContour(contour);
        fillRasterized(c.target, raster, FillRule::EvenOdd, gdiPixelOf(brushColourOf(*c.dc, *s.brush)));
    }
    drawPenPolyline(c, points, count, true);
    return 1;
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
    DrawContext c;
    if (points == nullptr || count < 2 || !openDraw(handle, c)) return 0;
    drawPenPolyline(c, points, count, false);
    return 1;
}

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return 0;
    if (previous != nullptr) *previous = dc->state.currentPosition;
    dc->state.currentPosition = POINT{x, y};
    return 1;
}

BOOL LineTo(HDC handle, int x, int y) {
    DrawContext c;
    if (!openDraw(handle, c)) return 0;
    const POINT line[2] = {c.dc->state.currentPosition, POINT{x, y}};
    drawPenPolyline(c, line, 2, false);
    c.dc->state.currentPosition = POINT{x, y};
    return 1;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
    DrawContext c;
    if (!openDraw(handle, c) || !c.target.valid()) return CLR_INVALID;
    const int dx = x + c.target.origin.x, dy = y + c.target.origin.y;
    if (!c.target.clip.contains(dx, dy)) return CLR_INVALID;
    c.target.surface->row(dy)[dx] = gdiPixelOf(colour);
    return colour & 0x00FFFFFF;
}

COLORREF GetPixel(HDC handle, int x, int y) {
    DrawContext c;
    if (!openDraw(handle, c) || !c.target.valid()) return CLR_INVALID;
    const int dx = x + c.target.origin.x, dy = y + c.target.origin.y;
    if (!c.target.clip.contains(dx, dy)) return CLR_INVALID;
    const std::uint32_t p = c.target.surface->row(dy)[dx];
    return RGB(redOf(p), greenOf(p), blueOf(p));
}

BOOL FillRgn(HDC handle, HRGN regionHandle, HBRUSH brushHandle) {
    DrawContext c;
    RegionObject* region = findRegion(regionHandle);
    BrushObject* brush = findBrush(brushHandle);
    if (region == nullptr || brush == nullptr || !openDraw(handle, c)) return 0;
    if (brush->hollow) return 1;
    Region device = region->region;
    device.offset(c.target.origin.x, c.target.origin.y);
    fillDeviceRegion(c.target, device, gdiPixelOf(brushColourOf(*c.dc, *brush)));
    return 1;
}

// ---- Region handles --------------------------------------------------------

namespace {
HRGN newRegion(Region r) {
    auto o = std::make_unique<RegionObject>();
    o->region = std::move(r);
    return static_cast<HRGN>(registerGdiObject(std::move(o)));
}
int complexityOf(const Region& r) {
    if (r.empty()) return NULLREGION;
    return r.isSingleRect() ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    const RECT r = normalised(RECT{left, top, right, bottom});
    return newRegion(Region::fromRect(r.left, r.top, r.right, r.bottom));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (rect == nullptr) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
    Region r = Region::roundRect(left, top, right, bottom, width, height);
    // An empty result from a non-empty box means the shape was too large to build.
    if (r.empty() && left != right && top != bottom) return nullptr;
    return newRegion(std::move(r));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    return CreateRoundRectRgn(left, top, right, bottom, extentOf(left, right), extentOf(top, bottom));
}

int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode) {
    RegionObject* dst = findRegion(destination);
    RegionObject* ra = findRegion(a);
    if (dst == nullptr || ra == nullptr) return RGN_ERROR;
    if (mode == RGN_COPY) {
        dst->region = ra->region;
        return complexityOf(dst->region);
    }
    RegionObject* rb = findRegion(b);
    if (rb == nullptr) return RGN_ERROR;
    RegionOp op;
    switch (mode) {
        case RGN_AND:
            op = RegionOp::And;
            break;
        case RGN_OR:
            op = RegionOp::Or;
            break;
        case RGN_XOR:
            op = RegionOp::Xor;
            break;
        case RGN_DIFF:
            op = RegionOp::Diff;
            break;
        default:
            return RGN_ERROR;
    }
    dst->region = ra->region.combined(rb->region, op);
    return complexityOf(dst->region);
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
    RegionObject* r = findRegion(handle);
    if (r == nullptr) return 0;
    const RECT n = normalised(RECT{left, top, right, bottom});
    r->region = Region::fromRect(n.left, n.top, n.right, n.bottom);
    return 1;
}

int OffsetRgn(HRGN handle, int dx, int dy) {
    RegionObject* r = findRegion(handle);
    if (r == nullptr) return RGN_ERROR;
    r->region.offset(dx, dy);
    return complexityOf(r->region);
}

BOOL PtInRegion(HRGN handle, int x, int y) {
    RegionObject* r = findRegion(handle);
    return r != nullptr && r->region.contains(x, y) ? 1 : 0;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    RegionObject* ra = findRegion(a);
    RegionObject* rb = findRegion(b);
    if (ra == nullptr || rb == nullptr) return GDI_ERROR;
    return ra->region == rb->region ? 1 : 0;
}

int GetRgnBox(HRGN handle, RECT* box) {
    RegionObject* r = findRegion(handle);
    if (r == nullptr || box == nullptr) return RGN_ERROR;
    *box = r->region.bounds();
    return complexityOf(r->region);
}

}  // namespace morvi::win32
