// The handle registry and the GDI object calls (create, select, query,
// delete, stock objects).

#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace morvi::win32 {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<GdiObject>> objects;
};

Registry& registry() {
    static Registry* r = new Registry();  // outlives static destructors that may still free handles
    return *r;
}

template <typename T>
T* makeStock(std::unique_ptr<T> object) {
    object->stock = true;
    T* raw = object.get();
    registerGdiObject(std::move(object));
    return raw;
}

std::unique_ptr<BrushObject> newBrush(COLORREF colour, bool hollow, bool dcBrush) {
    auto b = std::make_unique<BrushObject>();
    b->colour = colour & 0x00FFFFFF;
    b->hollow = hollow;
    b->dcBrush = dcBrush;
    return b;
}

std::unique_ptr<PenObject> newPen(int style, int width, COLORREF colour, bool dcPen) {
    auto p = std::make_unique<PenObject>();
    p->style = style;
    p->width = width;
    p->colour = colour & 0x00FFFFFF;
    p->dcPen = dcPen;
    return p;
}

struct StockObjects {
    GdiObject* objects[DC_PEN + 1] = {};
    FontObject* systemFont = nullptr;
};

FontObject* makeStockFont(int height, int weight) {
    auto f = std::make_unique<FontObject>();
    f->logFont.lfHeight = height;
    f->logFont.lfWeight = weight;
    std::strcpy(f->logFont.lfFaceName, "Segoe UI");
    f->instance = fontInstanceFor(f->logFont);
    return makeStock(std::move(f));
}

const StockObjects& stockObjects() {
    static const StockObjects stock = [] {
        StockObjects s;
        s.objects[WHITE_BRUSH] = makeStock(newBrush(RGB(255, 255, 255), false, false));
        s.objects[LTGRAY_BRUSH] = makeStock(newBrush(RGB(192, 192, 192), false, false));
        s.objects[GRAY_BRUSH] = makeStock(newBrush(RGB(128, 128, 128), false, false));
        s.objects[DKGRAY_BRUSH] = makeStock(newBrush(RGB(64, 64, 64), false, false));
        s.objects[BLACK_BRUSH] = makeStock(newBrush(RGB(0, 0, 0), false, false));
        s.objects[NULL_BRUSH] = makeStock(newBrush(0, true, false));
        s.objects[WHITE_PEN] = makeStock(newPen(PS_SOLID, 1, RGB(255, 255, 255), false));
        s.objects[BLACK_PEN] = makeStock(newPen(PS_SOLID, 1, RGB(0, 0, 0), false));
        s.objects[NULL_PEN] = makeStock(newPen(PS_NULL, 1, 0, false));
        s.objects[SYSTEM_FONT] = makeStockFont(16, FW_BOLD);
        s.objects[DEFAULT_GUI_FONT] = makeStockFont(-11, FW_NORMAL);
        s.objects[DC_BRUSH] = makeStock(newBrush(0, false, true));
        s.objects[DC_PEN] = makeStock(newPen(PS_SOLID, 1, 0, true));
        return s;
    }();
    return stock;
}

UINT objTypeOf(const GdiObject& o) {
    switch (o.kind) {
        case GdiKind::Bitmap:
            return OBJ_BITMAP;
        case GdiKind::Brush:
            return OBJ_BRUSH;
        case GdiKind::Pen:
            return OBJ_PEN;
        case GdiKind::Font:
            return OBJ_FONT;
        case GdiKind::Region:
            return OBJ_REGION;
        case GdiKind::Dc:
            return static_cast<const DcObject&>(o).memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

GdiObject* findLocked(const Registry& r, const void* handle) {
    auto it = r.objects.find(handle);
    return it == r.objects.end() ? nullptr : it->second.get();
}

std::unique_ptr<GdiObject> takeUnusedLocked(Registry& r, const void* handle) {
    auto it = r.objects.find(handle);
    if (it == r.objects.end() || it->second->stock || it->second->uses > 0) return nullptr;
    std::unique_ptr<GdiObject> doomed = std::move(it->second);
    r.objects.erase(it);
    return doomed;
}

template <typename T>
T* swapSelectionLocked(T*& slot, T* next) {
    T* previous = slot;
    if (previous != nullptr) --previous->uses;
    ++next->uses;
    slot = next;
    return previous;
}

void forEachHeld(const DcState& s, auto&& f) {
    for (GdiObject* o : {static_cast<GdiObject*>(s.brush), static_cast<GdiObject*>(s.pen),
                         static_cast<GdiObject*>(s.font), static_cast<GdiObject*>(s.bitmap)}) {
        if (o != nullptr) f(*o);
    }
}

}  // namespace

void* registerGdiObject(std::unique_ptr<GdiObject> object) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const void* key = object.get();
    r.objects.emplace(key, std::move(object));
    return const_cast<void*>(key);
}

GdiObject* findGdiObject(const void* handle) {
    if (handle == nullptr) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return findLocked(r, handle);
}

bool destroyGdiObject(const void* handle) {
    std::unique_ptr<GdiObject> doomed;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        doomed = takeUnusedLocked(r, handle);
    }
    return doomed != nullptr;  // freed outside the lock
}

void holdDcState(const DcObject& dc, const DcState& state) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    forEachHeld(state, [](GdiObject& o) { ++o.uses; });
    if (state.bitmap != nullptr) state.bitmap->owner = &dc;
}

void releaseDcState(const DcState& state) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    forEachHeld(state, [](GdiObject& o) { --o.uses; });
    if (state.bitmap != nullptr && state.bitmap->uses == 0) state.bitmap->owner = nullptr;
}

void retireInitialBitmap(const DcObject& dc, BitmapObject* bitmap) {
    if (bitmap == nullptr) return;
    std::unique_ptr<GdiObject> doomed;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        bitmap->stock = false;
        if (bitmap->owner == &dc) bitmap->owner = nullptr;
        doomed = takeUnusedLocked(r, bitmap);
    }
}

FontObject* defaultGuiFont() { return static_cast<FontObject*>(stockObjects().objects[SYSTEM_FONT]); }

HGDIOBJ GetStockObject(int which) {
    if (which < 0 || which > DC_PEN) return nullptr;
    return stockObjects().objects[which];
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    return static_cast<HBRUSH>(registerGdiObject(newBrush(colour, false, false)));
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
    return static_cast<HPEN>(registerGdiObject(newPen(style, std::max(width, 0), colour, false)));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    if (bits != nullptr) *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biPlanes != 1 ||
        h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) {
        return nullptr;
    }
    const int width = h.biWidth;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (std::int64_t{width} * height > (std::int64_t{1} << 28)) return nullptr;
    auto b = std::make_unique<BitmapObject>();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    b->storage.reset(new (std::nothrow) std::uint32_t[count]());
    if (!b->storage) return nullptr;
    b->bottomUp = h.biHeight > 0;
    b->firstStoredRow = b->storage.get();
    // The surface addresses rows top-down; a bottom-up DIB stores its last row
    // first, so the view starts at the last stored row and steps backwards.
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * 4;
    if (b->bottomUp) {
        b->surface =
            GdiSurface::borrow(b->storage.get() + static_cast<std::size_t>(height - 1) * width, width, height, -stride);
    } else {
        b->surface = GdiSurface::borrow(b->storage.get(), width, height, stride);
    }
    if (bits != nullptr) *bits = b->firstStoredRow;
    return static_cast<HBITMAP>(registerGdiObject(std::move(b)));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto b = std::make_unique<BitmapObject>();
    b->surface = GdiSurface::allocate(width, height);
    if (b->surface.empty()) return nullptr;
    b->firstStoredRow = b->surface.row(0);
    return static_cast<HBITMAP>(registerGdiObject(std::move(b)));
}

HGDIOBJ SelectObject(HDC dcHandle, HGDIOBJ handle) {
    DcObject* dc = findDc(dcHandle);
    if (dc == nullptr) return nullptr;
    DcState& s = dc->state;
    {
        // Finding the object and counting the selection are one step: a delete
        // on another thread either comes first (the handle is gone) or sees the
        // selection and keeps the object.
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        GdiObject* o = findLocked(r, handle);
        if (o == nullptr) return nullptr;
        switch (o->kind) {
            case GdiKind::Brush:
                return swapSelectionLocked(s.brush, static_cast<BrushObject*>(o));
            case GdiKind::Pen:
                return swapSelectionLocked(s.pen, static_cast<PenObject*>(o));
            case GdiKind::Font:
                return swapSelectionLocked(s.font, static_cast<FontObject*>(o));
            case GdiKind::Bitmap: {
                auto* b = static_cast<BitmapObject*>(o);
                if (!dc->memory) return nullptr;
                // A bitmap can be selected into one memory DC at a time.
                if (b->uses > 0 && b->owner != dc) return nullptr;
                BitmapObject* previous = swapSelectionLocked(s.bitmap, b);
                b->owner = dc;
                if (previous != nullptr && previous->uses == 0) previous->owner = nullptr;
                return previous;
            }
            case GdiKind::Region:
                break;
            case GdiKind::Dc:
                return nullptr;
        }
    }
    const int kind = SelectClipRgn(dcHandle, static_cast<HRGN>(handle));
    return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(kind == RGN_ERROR ? GDI_ERROR : kind));
}

HGDIOBJ GetCurrentObject(HDC dcHandle, UINT type) {
    DcObject* dc = findDc(dcHandle);
    if (dc == nullptr) return nullptr;
    switch (type) {
        case OBJ_BRUSH:
            return dc->state.brush;
        case OBJ_PEN:
            return dc->state.pen;
        case OBJ_FONT:
            return dc->state.font;
        case OBJ_BITMAP:
            return dc->state.bitmap;
        default:
            return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ handle) {
    GdiObject* o = findGdiObject(handle);
    return o == nullptr ? 0 : objTypeOf(*o);
}

int GetObjectW(HGDIOBJ handle, int size, void* out) {
    GdiObject* o = findGdiObject(handle);
    if (o == nullptr || size < 0) return 0;
    auto give = [&](const auto& value) -> int {
        const int needed = static_cast<int>(sizeof(value));
        if (out == nullptr) return needed;
        if (size < needed) return 0;
        std::memcpy(out, &value, sizeof(value));
        return needed;
    };
    switch (o->kind) {
        case GdiKind::Bitmap: {
            const auto& b = static_cast<const BitmapObject&>(*o);
            BITMAP bm;
            bm.bmWidth = b.surface.width();
            bm.bmHeight = b.surface.height();
            bm.bmWidthBytes = b.surface.width() * 4;
            bm.bmPlanes = 1;
            bm.bmBitsPixel = 32;
            bm.bmBits = b.firstStoredRow;
            return give(bm);
        }
        case GdiKind::Brush: {
            const auto& b = static_cast<const BrushObject&>(*o);
            LOGBRUSH lb;
            lb.lbStyle = b.hollow ? BS_NULL : BS_SOLID;
            lb.lbColor = b.colour;
            return give(lb);
        }
        case GdiKind::Pen: {
            const auto& p = static_cast<const PenObject&>(*o);
            LOGPEN lp;
            lp.lopnStyle = static_cast<UINT>(p.style);
            lp.lopnWidth.x = p.width;
            lp.lopnColor = p.colour;
            return give(lp);
        }
        case GdiKind::Font:
            return give(static_cast<const FontObject&>(*o).logFont);
        case GdiKind::Region:
        case GdiKind::Dc:
            return 0;
    }
    return 0;
}

BOOL DeleteObject(HGDIOBJ handle) {
    GdiObject* o = findGdiObject(handle);
    if (o == nullptr || o->kind == GdiKind::Dc) return 0;
    if (o->stock) return 1;
    // An object still selected into a DC stays alive: deleting it would leave
    // the DC drawing with freed memory.
    return destroyGdiObject(handle) ? 1 : 0;
}

COLORREF brushColourOf(const DcObject& dc, const BrushObject& brush) {
    return brush.dcBrush ? dc.state.dcBrushColour : brush.colour;
}

COLORREF penColourOf(const DcObject& dc, const PenObject& pen) { return pen.dcPen ? dc.state.dcPenColour : pen.colour; }

}  // namespace morvi::win32
