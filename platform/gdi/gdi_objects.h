#pragma once
// The objects behind GDI handles, shared by the GDI implementation files.
// A handle is the address of a live object in the process-wide registry;
// every entry point validates a handle against the registry before use, so
// stale or forged handles fail instead of touching freed memory.

#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/raster/gdi_region.h"

namespace morvi::win32 {

class FontInstance;
struct DcObject;

enum class GdiKind { Bitmap, Brush, Pen, Font, Region, Dc };

struct GdiObject {
    explicit GdiObject(GdiKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiKind kind;
    // Both are read and changed only under the registry's lock once the object
    // is registered: DCs on different threads select the same objects.
    bool stock = false;
    int uses = 0;  // DC states (current and saved) holding the object
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(GdiKind::Bitmap) {}
    GdiSurface surface;
    std::unique_ptr<std::uint32_t[]> storage;  // pixels a borrowed surface points into
    bool bottomUp = false;                     // how CreateDIBSection stored the rows
    void* firstStoredRow = nullptr;
    const DcObject* owner = nullptr;  // the memory DC it is selected into; under the registry's lock
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(GdiKind::Brush) {}
    bool hollow = false;
    bool dcBrush = false;  // draws with the DC's brush colour
    COLORREF colour = 0;
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(GdiKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    bool dcPen = false;
    COLORREF colour = 0;
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(GdiKind::Font) {}
    LOGFONTW logFont;
    std::shared_ptr<const FontInstance> instance;  // null when the font files are missing
};

// The face file and size a logical font resolves to; null when the file is
// missing (FontInstance::fontLoadError() says which).
std::shared_ptr<const FontInstance> fontInstanceFor(const LOGFONTW& font);

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(GdiKind::Region) {}
    Region region;
};

struct DcState {
    BrushObject* brush = nullptr;
    PenObject* pen = nullptr;
    FontObject* font = nullptr;
    BitmapObject* bitmap = nullptr;  // memory DCs only
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF bkColour = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int stretchMode = BLACKONWHITE;
    COLORREF dcBrushColour = RGB(255, 255, 255);
    COLORREF dcPenColour = RGB(0, 0, 0);
    POINT viewportOrigin;
    POINT currentPosition;
    std::optional<Region> clip;  // device coordinates; none = no clip region
};

struct DcObject : GdiObject {
    DcObject() : GdiObject(GdiKind::Dc) {}
    bool memory = false;
    BitmapObject* initialBitmap = nullptr;  // memory DCs: the 1 x 1 bitmap they start with
    GdiSurface* external = nullptr;         // surface DCs
    RECT deviceClip{};                      // surface DCs: the fixed outer clip
    DcState state;
    std::vector<DcState> saved;
};

// Registry. register takes ownership and returns the handle value.
void* registerGdiObject(std::unique_ptr<GdiObject> object);
GdiObject* findGdiObject(const void* handle);
template <typename T>
T* findGdi(const void* handle, GdiKind kind) {
    GdiObject* o = findGdiObject(handle);
    return o != nullptr && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline DcObject* findDc(HDC dc) { return findGdi<DcObject>(dc, GdiKind::Dc); }
inline RegionObject* findRegion(HRGN r) { return findGdi<RegionObject>(r, GdiKind::Region); }
inline BrushObject* findBrush(HBRUSH b) { return findGdi<BrushObject>(b, GdiKind::Brush); }
inline FontObject* findFont(HFONT f) { return findGdi<FontObject>(f, GdiKind::Font); }
inline BitmapObject* findBitmap(HBITMAP b) { return findGdi<BitmapObject>(b, GdiKind::Bitmap); }
// Destroys a non-stock object nobody uses; false otherwise.
bool destroyGdiObject(const void* handle);

// Selection counts. A DC state holds its brush, pen, font and bitmap. A count
// changes only through these calls and SelectObject, under the registry's
// lock, so that threads selecting the same object into their own DCs keep an
// exact count and a delete sees the count and removes the object in one step.
void holdDcState(const DcObject& dc, const DcState& state);
void releaseDcState(const DcState& state);
// Frees a deleted memory DC's initial bitmap, or leaves it to the last DC
// state still holding it.
void retireInitialBitmap(const DcObject& dc, BitmapObject* bitmap);

// The default font of a fresh DC (DejaVu Sans at the system font size).
FontObject* defaultGuiFont();

// Where a DC draws: the surface, and the clip in device pixels (always
// inside the surface). `clip` is empty when nothing may be drawn.
struct DrawTarget {
    GdiSurface* surface = nullptr;
    Region clip;
    POINT origin;  // viewport origin: device = logical + origin
    bool valid() const { return surface != nullptr && !surface->empty() && !clip.empty(); }
};
DrawTarget drawTargetOf(const DcObject& dc);

// Coordinates after adding an offset, kept inside the range regions use.
constexpr int saturatedSum(long long a, long long b) {
    const long long v = a + b;
    constexpr long long kLimit = 1LL << 30;
    return static_cast<int>(v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v));
}

// The GDI pixel of a colour: the colour with a top byte of 0.
constexpr std::uint32_t gdiPixelOf(COLORREF c) {
    return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}
COLORREF brushColourOf(const DcObject& dc, const BrushObject& brush);
COLORREF penColourOf(const DcObject& dc, const PenObject& pen);
// Fills a device-space region (already offset) with a GDI colour, clipped.
void fillDeviceRegion(const DrawTarget& target, const Region& region, std::uint32_t pixel);
void fillDeviceRect(const DrawTarget& target, RECT r, std::uint32_t pixel);
RECT logicalToDevice(const DrawTarget& target, RECT r);

}  // namespace morvi::win32
