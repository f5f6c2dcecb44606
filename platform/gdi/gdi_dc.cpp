// Device contexts: creation over memory bitmaps and caller surfaces, state
// save/restore, viewport origin, attribute setters and clipping.

#include <algorithm>

#include "platform/gdi/gdi_objects.h"

namespace morvi::win32 {
namespace {

DcState defaultState() {
    DcState s;
    s.brush = static_cast<BrushObject*>(GetStockObject(WHITE_BRUSH));
    s.pen = static_cast<PenObject*>(GetStockObject(BLACK_PEN));
    s.font = defaultGuiFont();
    return s;
}

HDC registerDc(std::unique_ptr<DcObject> dc) {
    holdDcState(*dc, dc->state);
    return static_cast<HDC>(registerGdiObject(std::move(dc)));
}

RECT surfaceBounds(const GdiSurface& s) { return RECT{0, 0, s.width(), s.height()}; }

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return RECT{};
    return r;
}

int regionComplexity(const Region& r) {
    if (r.empty()) return NULLREGION;
    return r.isSingleRect() ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

HDC createSurfaceDC(GdiSurface& surface, const RECT& clip, POINT origin) {
    auto dc = std::make_unique<DcObject>();
    dc->external = &surface;
    dc->deviceClip = intersect(clip, surfaceBounds(surface));
    dc->state = defaultState();
    dc->state.viewportOrigin = origin;
    return registerDc(std::move(dc));
}

BOOL releaseSurfaceDC(HDC dc) { return DeleteDC(dc); }

GdiSurface* surfaceOfDC(HDC handle) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return nullptr;
    if (!dc->memory) return dc->external;
    return dc->state.bitmap != nullptr ? &dc->state.bitmap->surface : nullptr;
}

GdiSurface* surfaceOfBitmap(HBITMAP handle) {
    BitmapObject* b = findBitmap(handle);
    return b != nullptr ? &b->surface : nullptr;
}

HDC CreateCompatibleDC(HDC) {
    // Every memory DC starts with its own 1 x 1 bitmap selected, as Windows
    // gives it a stock 1 x 1 monochrome bitmap.
    auto dc = std::make_unique<DcObject>();
    dc->memory = true;
    dc->state = defaultState();
    HBITMAP initial = CreateCompatibleBitmap(nullptr, 1, 1);
    auto* bitmap = findBitmap(initial);
    bitmap->stock = true;  // never deleted by callers; freed with the DC
    dc->state.bitmap = bitmap;
    dc->initialBitmap = bitmap;
    return registerDc(std::move(dc));
}

BOOL DeleteDC(HDC handle) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return 0;
    releaseDcState(dc->state);
    for (const DcState& s : dc->saved) releaseDcState(s);
    dc->saved.clear();
    dc->state = DcState{};
    retireInitialBitmap(*dc, dc->initialBitmap);
    destroyGdiObject(handle);
    return 1;
}

DrawTarget drawTargetOf(const DcObject& dc) {
    DrawTarget t;
    t.surface = dc.memory ? (dc.state.bitmap ? &dc.state.bitmap->surface : nullptr) : dc.external;
    if (t.surface == nullptr || t.surface->empty()) return t;
    const RECT outer = dc.memory ? surfaceBounds(*t.surface) : intersect(dc.deviceClip, surfaceBounds(*t.surface));
    t.clip = Region::fromRect(outer.left, outer.top, outer.right, outer.bottom);
    if (dc.state.clip) t.clip = t.clip.combined(*dc.state.clip, RegionOp::And);
    t.origin = dc.state.viewportOrigin;
    return t;
}

int SaveDC(HDC handle) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return 0;
    dc->saved.push_back(dc->state);
    holdDcState(*dc, dc->saved.back());
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int which) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return 0;
    const int depth = static_cast<int>(dc->saved.size());
    const int index = which < 0 ? depth + which : which - 1;  // zero-based index to restore
    if (which == 0 || index < 0 || index >= depth) return 0;
    // The restored state is held before the others are let go, so that none
    // of its objects is unheld for a moment in which another thread could
    // delete it.
    DcState restored = dc->saved[static_cast<std::size_t>(index)];
    holdDcState(*dc, restored);
    releaseDcState(dc->state);
    for (int i = depth - 1; i >= index; --i) releaseDcState(dc->saved[static_cast<std::size_t>(i)]);
    dc->saved.resize(static_cast<std::size_t>(index));
    dc->state = std::move(restored);
    return 1;
}

BOOL SetViewportOrgEx(HDC handle, int x, int y, POINT* previous) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return 0;
    if (previous != nullptr) *previous = dc->state.viewportOrigin;
    dc->state.viewportOrigin = POINT{x, y};
    return 1;
}

BOOL OffsetViewportOrgEx(HDC handle, int dx, int dy, POINT* previous) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return 0;
    if (previous != nullptr) *previous = dc->state.viewportOrigin;
    dc->state.viewportOrigin.x += dx;
    dc->state.viewportOrigin.y += dy;
    return 1;
}

BOOL GetViewportOrgEx(HDC handle, POINT* origin) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr || origin == nullptr) return 0;
    *origin = dc->state.viewportOrigin;
    return 1;
}

#define MORVI_DC_SETTER(Name, Type, field, Fail) \
    Type Name(HDC handle, Type value) {          \
        DcObject* dc = findDc(handle);           \
        if (dc == nullptr) return Fail;          \
        const Type previous = dc->state.field;   \
        dc->state.field = value;                 \
        return previous;                         \
    }
MORVI_DC_SETTER(SetDCBrushColor, COLORREF, dcBrushColour, CLR_INVALID)
MORVI_DC_SETTER(SetDCPenColor, COLORREF, dcPenColour, CLR_INVALID)
MORVI_DC_SETTER(SetTextColor, COLORREF, textColour, CLR_INVALID)
MORVI_DC_SETTER(SetBkColor, COLORREF, bkColour, CLR_INVALID)
MORVI_DC_SETTER(SetTextAlign, UINT, textAlign, static_cast<UINT>(GDI_ERROR))
#undef MORVI_DC_SETTER

int SetBkMode(HDC handle, int mode) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = dc->state.bkMode;
    dc->state.bkMode = mode;
    return previous;
}

int SetStretchBltMode(HDC handle, int mode) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    const int previous = dc->state.stretchMode;
    dc->state.stretchMode = mode;
    return previous;
}

COLORREF GetDCBrushColor(HDC handle) {
    DcObject* dc = findDc(handle);
    return dc == nullptr ? CLR_INVALID : dc->state.dcBrushColour;
}
COLORREF GetTextColor(HDC handle) {
    DcObject* dc = findDc(handle);
    return dc == nullptr ? CLR_INVALID : dc->state.textColour;
}
COLORREF GetBkColor(HDC handle) {
    DcObject* dc = findDc(handle);
    return dc == nullptr ? CLR_INVALID : dc->state.bkColour;
}
int GetBkMode(HDC handle) {
    DcObject* dc = findDc(handle);
    return dc == nullptr ? 0 : dc->state.bkMode;
}

int SelectClipRgn(HDC handle, HRGN region) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return RGN_ERROR;
    if (region == nullptr) {
        dc->state.clip.reset();
        return regionComplexity(drawTargetOf(*dc).clip);
    }
    RegionObject* r = findRegion(region);
    if (r == nullptr) return RGN_ERROR;
    dc->state.clip = r->region;  // a copy: the caller may delete its region
    return regionComplexity(drawTargetOf(*dc).clip);
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return RGN_ERROR;
    const POINT o = dc->state.viewportOrigin;
    const Region box = Region::fromRect(left + o.x, top + o.y, right + o.x, bottom + o.y);
    dc->state.clip = drawTargetOf(*dc).clip.combined(box, RegionOp::And);
    return regionComplexity(drawTargetOf(*dc).clip);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr) return RGN_ERROR;
    const POINT o = dc->state.viewportOrigin;
    const Region box = Region::fromRect(left + o.x, top + o.y, right + o.x, bottom + o.y);
    dc->state.clip = drawTargetOf(*dc).clip.combined(box, RegionOp::Diff);
    return regionComplexity(drawTargetOf(*dc).clip);
}

int GetClipBox(HDC handle, RECT* box) {
    DcObject* dc = findDc(handle);
    if (dc == nullptr || box == nullptr) return RGN_ERROR;
    const DrawTarget t = drawTargetOf(*dc);
    RECT b = t.clip.bounds();
    if (!t.clip.empty()) {
        b.left -= t.origin.x;
        b.right -= t.origin.x;
        b.top -= t.origin.y;
        b.bottom -= t.origin.y;
    }
    *box = b;
    return regionComplexity(t.clip);
}

}  // namespace morvi::win32
