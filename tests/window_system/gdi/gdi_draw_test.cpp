#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

namespace morvi::win32 {
namespace {

// A memory DC with a top-down DIB section selected, cleared to 0.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;

    Canvas(int w, int h, bool bottomUp = false) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = bottomUp ? h : -h;
        info.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        previous = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::uint32_t at(int x, int y) const { return surfaceOfDC(dc)->pixel(x, y); }
    int countEqual(std::uint32_t value) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += at(x, y) == value ? 1 : 0;
        return n;
    }
};

struct Brush {
    HBRUSH h;
    explicit Brush(COLORREF c) : h(CreateSolidBrush(c)) {}
    ~Brush() { DeleteObject(h); }
};

constexpr std::uint32_t kRed = 0x00FF0000;  // GDI pixel of RGB(255, 0, 0)

TEST(GdiBitmaps, DibSectionsExposeRowsInTheirStoredOrder) {
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        Canvas c(4, 3, bottomUp);
        ASSERT_NE(c.bits, nullptr);
        Brush red(RGB(255, 0, 0));
        const RECT firstRow{0, 0, 4, 1};
        ASSERT_TRUE(FillRect(c.dc, &firstRow, red.h));
        // Row 0 of the picture is the first stored row only for top-down DIBs.
        const std::uint32_t* stored = bottomUp ? c.bits + 2 * 4 : c.bits;
        for (int x = 0; x < 4; ++x) EXPECT_EQ(stored[x], kRed) << x;
        const std::uint32_t* other = bottomUp ? c.bits : c.bits + 2 * 4;
        EXPECT_EQ(other[0], 0u);
        BITMAP bm;
        ASSERT_EQ(GetObjectW(c.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 4);
        EXPECT_EQ(bm.bmHeight, 3);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        EXPECT_EQ(bm.bmBits, c.bits);
    }
}

TEST(GdiBitmaps, RefusesFormatsAndSizesItCannotHold) {
    struct Case {
        const char* name;
        LONG w;
        LONG h;
        WORD bpp;
        DWORD compression;
    };
    const Case cases[] = {
        {"24-bit", 4, 4, 24, BI_RGB},
        {"zero width", 0, 4, 32, BI_RGB},
        {"negative width", -4, 4, 32, BI_RGB},
        {"zero height", 4, 0, 32, BI_RGB},
        {"compressed", 4, 4, 32, 3},
        {"huge", 1 << 20, 1 << 20, 32, BI_RGB},
        {"minimum height", 4, INT32_MIN, 32, BI_RGB},
    };
    for (const Case& k : cases) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = k.w;
        info.bmiHeader.biHeight = k.h;
        info.bmiHeader.biBitCount = k.bpp;
        info.bmiHeader.biCompression = k.compression;
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << k.name;
        EXPECT_EQ(bits, nullptr) << k.name;
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, -1, 5), nullptr);
}

TEST(GdiObjects, SelectedObjectsSurviveDeleteAndStaleHandlesFail) {
    Canvas c(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HGDIOBJ old = SelectObject(c.dc, brush);
    ASSERT_NE(old, nullptr);
    EXPECT_FALSE(DeleteObject(brush)) << "a brush selected into a DC must not be freed";
    EXPECT_EQ(SelectObject(c.dc, old), brush);
    EXPECT_TRUE(DeleteObject(brush));
    const RECT r{0, 0, 2, 2};
    EXPECT_FALSE(FillRect(c.dc, &r, brush)) << "a deleted handle is refused";
    EXPECT_EQ(SelectObject(c.dc, brush), nullptr);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(c.at(0, 0), 0u);
    // Stock objects are never destroyed.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_TRUE(FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);
    // A bitmap lives in one memory DC at a time.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, c.bitmap), nullptr);
    DeleteDC(other);
    // Forged handles.
    int local = 0;
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(&local), brush), nullptr);
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(&local)));
    EXPECT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(&local), 4, &local), 0);
    BITMAP tooSmall;
    EXPECT_EQ(GetObjectW(c.bitmap, 4, &tooSmall), 0);
}

TEST(GdiObjects, SaveAndRestoreBringBackObjectsOriginAndClip) {
    Canvas c(8, 8);
    Brush red(RGB(255, 0, 0));
    const int level = SaveDC(c.dc);
    ASSERT_EQ(level, 1);
    HGDIOBJ previous = SelectObject(c.dc, red.h);
    SetViewportOrgEx(c.dc, 3, 3, nullptr);
    IntersectClipRect(c.dc, 0, 0, 1, 1);
    EXPECT_FALSE(DeleteObject(red.h)) << "still held by the current state";
    SaveDC(c.dc);
    ASSERT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), red.h);
    ASSERT_TRUE(RestoreDC(c.dc, level));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), previous);
    POINT origin{9, 9};
    GetViewportOrgEx(c.dc, &origin);
    EXPECT_EQ(origin.x, 0);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 8);
    EXPECT_FALSE(RestoreDC(c.dc, 1)) << "nothing saved any more";
    EXPECT_FALSE(RestoreDC(c.dc, 0));
}

TEST(GdiClip, FillsStayInsideClipAndFollowTheViewportOrigin) {
    Canvas c(10, 10);
    Brush red(RGB(255, 0, 0));
    SetViewportOrgEx(c.dc, 2, 1, nullptr);
    // Logical (0,0)-(4,4) is device (2,1)-(6,5); the excluded logical square
    // (1,1)-(2,2) is device pixel (3,2).
    EXPECT_EQ(IntersectClipRect(c.dc, 0, 0, 4, 4), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(c.dc, 1, 1, 2, 2), COMPLEXREGION);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.bottom, 4);
    const RECT all{-50, -50, 50, 50};
    FillRect(c.dc, &all, red.h);
    EXPECT_EQ(c.countEqual(kRed), 15);
    EXPECT_EQ(c.at(2, 1), kRed);
    EXPECT_EQ(c.at(5, 4), kRed);
    EXPECT_EQ(c.at(3, 2), 0u);
    EXPECT_EQ(c.at(6, 1), 0u);
    EXPECT_EQ(c.at(1, 1), 0u);

    // A selected clip region is in device coordinates and replaces the clip.
    HRGN region = CreateRectRgn(8, 8, 20, 20);
    EXPECT_EQ(SelectClipRgn(c.dc, region), SIMPLEREGION);
    DeleteObject(region);  // the DC keeps its own copy
    Brush blue(RGB(0, 0, 255));
    FillRect(c.dc, &all, blue.h);
    EXPECT_EQ(c.countEqual(0x000000FF), 4);
    EXPECT_EQ(c.at(9, 9), 0x000000FFu);
    SelectClipRgn(c.dc, nullptr);
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, -2);
}

TEST(GdiClip, SurfaceDcsClipToTheirRectangleAndMapTheirOrigin) {
    GdiSurface surface = GdiSurface::allocate(6, 6);
    HDC dc = createSurfaceDC(surface, RECT{1, 1, 5, 5}, POINT{1, 1});
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(surfaceOfDC(dc), &surface);
    Brush red(RGB(255, 0, 0));
    const RECT r{-1, -1, 2, 2};  // device (0,0)-(3,3), clipped to (1,1)-(3,3)
    FillRect(dc, &r, red.h);
    EXPECT_EQ(surface.pixel(0, 0), 0u);
    EXPECT_EQ(surface.pixel(1, 1), kRed);
    EXPECT_EQ(surface.pixel(2, 2), kRed);
    EXPECT_EQ(surface.pixel(3, 3), 0u);
    EXPECT_TRUE(releaseSurfaceDC(dc));
    EXPECT_EQ(surfaceOfDC(dc), nullptr);
}

TEST(GdiShapes, RoundRectAndEllipseLeaveTheirCornersEmpty) {
    Canvas c(20, 20);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(DC_BRUSH));
    SetDCBrushColor(c.dc, RGB(255, 0, 0));
    ASSERT_TRUE(RoundRect(c.dc, 0, 0, 21, 21, 10, 10));  // null pen: fills (0,0)-(20,20)
    EXPECT_EQ(c.at(0, 0), 0u);
    EXPECT_EQ(c.at(19, 19), 0u);
    EXPECT_EQ(c.at(0, 1), 0u);
    EXPECT_EQ(c.at(1, 0), 0u);
    EXPECT_EQ(c.at(1, 1), kRed) << "centre (1.5, 1.5) lies inside the corner ellipse";
    EXPECT_EQ(c.at(10, 0), kRed);
    EXPECT_EQ(c.at(0, 10), kRed);
    EXPECT_EQ(c.at(19, 10), kRed);
    EXPECT_EQ(c.at(3, 3), kRed);
    // Corners are mirror images of each other.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(c.at(x, y), c.at(19 - x, 19 - y)) << x << "," << y;

    Canvas e(12, 12);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    SelectObject(e.dc, pen);
    SelectObject(e.dc, GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(Ellipse(e.dc, 0, 0, 12, 12));
    EXPECT_EQ(e.at(0, 0), 0u);
    EXPECT_EQ(e.at(6, 0), 0x000000FFu) << "outline on the top edge";
    EXPECT_EQ(e.at(6, 6), 0x00FFFFFFu) << "brush inside";
    SelectObject(e.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(GdiShapes, RectangleFramesWithThePenAndFillsWithTheBrush) {
    Canvas c(6, 6);
    SelectObject(c.dc, GetStockObject(DC_PEN));
    SetDCPenColor(c.dc, RGB(0, 255, 0));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    FillRect(c.dc, std::data({RECT{0, 0, 6, 6}}), static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(Rectangle(c.dc, 1, 1, 5, 5));
    EXPECT_EQ(c.at(1, 1), 0x0000FF00u);
    EXPECT_EQ(c.at(4, 4), 0x0000FF00u);
    EXPECT_EQ(c.at(2, 2), 0u);
    EXPECT_EQ(c.at(3, 3), 0u);
    EXPECT_EQ(c.at(5, 5), 0x00FFFFFFu) << "right and bottom edges are exclusive";
    // FrameRect draws one pixel of the brush and nothing inside.
    Brush red(RGB(255, 0, 0));
    const RECT frame{0, 0, 6, 6};
    FrameRect(c.dc, &frame, red.h);
    EXPECT_EQ(c.at(0, 3), kRed);
    EXPECT_EQ(c.at(5, 3), kRed);
    EXPECT_EQ(c.at(2, 2), 0u);
}

TEST(GdiLines, LinesExcludeTheirEndPointAndNullPensDrawNothing) {
    Canvas c(10, 10);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(c.dc, red);
    MoveToEx(c.dc, 1, 1, nullptr);
    ASSERT_TRUE(LineTo(c.dc, 5, 1));
    EXPECT_EQ(c.at(1, 1), kRed);
    EXPECT_EQ(c.at(4, 1), kRed);
    EXPECT_EQ(c.at(5, 1), 0u);
    const POINT diagonal[] = {{0, 9}, {4, 5}};
    ASSERT_TRUE(Polyline(c.dc, diagonal, 2));
    EXPECT_EQ(c.at(2, 7), kRed);
    EXPECT_EQ(c.countEqual(kRed), 8);

    SelectObject(c.dc, GetStockObject(NULL_PEN));
    MoveToEx(c.dc, 0, 3, nullptr);
    LineTo(c.dc, 9, 3);
    EXPECT_EQ(c.at(3, 3), 0u);

    HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
    SelectObject(c.dc, wide);
    MoveToEx(c.dc, 2, 8, nullptr);
    LineTo(c.dc, 8, 8);
    EXPECT_EQ(c.at(5, 7), 0x000000FFu);
    EXPECT_EQ(c.at(5, 8), 0x000000FFu);
    EXPECT_EQ(c.at(5, 9), 0x000000FFu);
    EXPECT_EQ(c.at(5, 6), 0u);
    // Points far outside the surface cost nothing and draw nothing; a long
    // line crossing the surface still draws where it crosses.
    SelectObject(c.dc, red);
    EXPECT_TRUE(DeleteObject(wide));
    MoveToEx(c.dc, -2000000000, -2000000000, nullptr);
    EXPECT_TRUE(LineTo(c.dc, 2000000000, -2000000000));
    const int before = c.countEqual(kRed);
    MoveToEx(c.dc, -2000000000, 2, nullptr);
    EXPECT_TRUE(LineTo(c.dc, 2000000000, 2));
    EXPECT_EQ(c.countEqual(kRed), before + 10);
    EXPECT_EQ(c.at(0, 2), kRed);
    EXPECT_EQ(c.at(9, 2), kRed);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(red));
}

TEST(GdiLines, FocusRectangleInvertsAlternatePixelsAndUndoesItself) {
    Canvas c(8, 6);
    Brush grey(RGB(10, 20, 30));
    const RECT all{0, 0, 8, 6};
    FillRect(c.dc, &all, grey.h);
    const RECT focus{1, 1, 7, 5};
    ASSERT_TRUE(DrawFocusRect(c.dc, &focus));
    const std::uint32_t base = 0x000A141E, inverted = base ^ 0x00FFFFFF;
    EXPECT_EQ(c.at(1, 1), inverted);
    EXPECT_EQ(c.at(2, 1), base);
    EXPECT_EQ(c.at(3, 1), inverted);
    EXPECT_EQ(c.at(3, 3), base) << "inside untouched";
    EXPECT_EQ(c.at(0, 0), base) << "outside untouched";
    DrawFocusRect(c.dc, &focus);
    EXPECT_EQ(c.countEqual(base), 48);
}

TEST(GdiRegions, CombineTable) {
    struct Case {
        int mode;
        int kind;
        int pixels;
        POINT in;
        POINT out;
    };
    // A = (0,0)-(10,10), B = (5,5)-(15,15).
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, 25, {7, 7}, {2, 2}},
        {RGN_OR, COMPLEXREGION, 175, {2, 2}, {2, 12}},
        {RGN_XOR, COMPLEXREGION, 150, {12, 12}, {7, 7}},
        {RGN_DIFF, COMPLEXREGION, 75, {2, 2}, {7, 7}},
    };
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(15, 15, 5, 5);  // corners in any order
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, k.mode), k.kind);
        int pixels = 0;
        for (int y = -1; y < 17; ++y)
            for (int x = -1; x < 17; ++x) pixels += PtInRegion(out, x, y);
        EXPECT_EQ(pixels, k.pixels);
        EXPECT_TRUE(PtInRegion(out, k.in.x, k.in.y));
        EXPECT_FALSE(PtInRegion(out, k.out.x, k.out.y));
        DeleteObject(out);
    }
    // Combining into one of the operands is allowed.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_DIFF), COMPLEXREGION);
    RECT box;
    EXPECT_EQ(GetRgnBox(a, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(CombineRgn(a, a, a, RGN_XOR), NULLREGION);
    EXPECT_EQ(GetRgnBox(a, &box), NULLREGION);
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(CombineRgn(a, b, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(a, b));
    EXPECT_EQ(CombineRgn(a, a, b, 42), RGN_ERROR);
    EXPECT_EQ(CombineRgn(a, a, reinterpret_cast<HRGN>(&box), RGN_OR), RGN_ERROR);
    EXPECT_EQ(OffsetRgn(a, 100, 0), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(a, 110, 10));
    DeleteObject(a);
    DeleteObject(b);
}

TEST(GdiRegions, RoundRectRegionRingAsTheFeatureTreeOutlineBuildsIt) {
    // The ring between a round rectangle and the same shape inset by one.
    HRGN outer = CreateRoundRectRgn(0, 0, 21, 21, 8, 8);
    HRGN inner = CreateRoundRectRgn(1, 1, 20, 20, 6, 6);
    HRGN ring = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(ring, outer, inner, RGN_DIFF), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(ring, 0, 0));
    EXPECT_TRUE(PtInRegion(ring, 10, 0));
    EXPECT_TRUE(PtInRegion(ring, 0, 10));
    EXPECT_TRUE(PtInRegion(ring, 20, 10));
    EXPECT_FALSE(PtInRegion(ring, 10, 10));
    EXPECT_FALSE(PtInRegion(ring, 21, 10));
    // Every row of the ring is closed: no gap lets the inside touch the outside.
    for (int y = 1; y < 20; ++y) {
        int left = -1;
        for (int x = 0; x < 21 && left < 0; ++x)
            if (PtInRegion(ring, x, y)) left = x;
        ASSERT_GE(left, 0) << y;
    }
    Canvas c(21, 21);
    Brush red(RGB(255, 0, 0));
    FillRgn(c.dc, ring, red.h);
    EXPECT_EQ(c.at(10, 0), kRed);
    EXPECT_EQ(c.at(10, 10), 0u);
    // Degenerate corner sizes fall back to a rectangle; empty boxes are empty.
    HRGN square = CreateRoundRectRgn(0, 0, 4, 4, 0, 0);
    EXPECT_TRUE(PtInRegion(square, 0, 0));
    HRGN none = CreateRoundRectRgn(5, 5, 5, 9, 4, 4);
    RECT box;
    EXPECT_EQ(GetRgnBox(none, &box), NULLREGION);
    // Curved regions too large to build are refused instead of exhausting memory.
    EXPECT_EQ(CreateRoundRectRgn(0, 0, 100000000, 100000000, 50, 50), nullptr);
    EXPECT_EQ(CreateEllipticRgn(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), nullptr);
    HRGN wide = CreateRectRgn(INT32_MIN, 0, INT32_MAX, 1);
    EXPECT_TRUE(PtInRegion(wide, 0, 0));
    EXPECT_NE(OffsetRgn(wide, INT32_MAX, 0), RGN_ERROR) << "offsets saturate instead of overflowing";
    for (HRGN r : {outer, inner, ring, square, none, wide}) DeleteObject(r);
}

TEST(GdiBlits, AlphaBlendOnPremultipliedPixels) {
    struct Case {
        const char* name;
        BYTE constant;
        BYTE format;
        std::uint32_t expected;
    };
    // Source: premultiplied red at half alpha; destination: opaque blue.
    const Case cases[] = {
        {"per-pixel", 255, AC_SRC_ALPHA, 0xFF40007F},
        {"per-pixel and constant half", 128, AC_SRC_ALPHA, 0xFF2000BF},
        {"constant only", 128, 0, 0xFF20007F},
        {"invisible", 0, AC_SRC_ALPHA, 0xFF0000FF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas src(2, 2), dst(2, 2);
        surfaceOfDC(src.dc)->fill(0x80400000);
        surfaceOfDC(dst.dc)->fill(0xFF0000FF);
        BLENDFUNCTION blend{AC_SRC_OVER, 0, k.constant, k.format};
        ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, blend));
        EXPECT_EQ(dst.at(1, 1), k.expected) << std::hex << dst.at(1, 1);
    }
    Canvas src(2, 2), dst(2, 2);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 1, 1, 2, 2, blend)) << "source outside its bitmap";
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -2, 2, src.dc, 0, 0, 2, 2, blend));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, BLENDFUNCTION{7, 0, 255, 0}));
}

TEST(GdiBlits, StretchBltScalesMirrorsAndAverages) {
    Canvas src(2, 2);
    GdiSurface& s = *surfaceOfDC(src.dc);
    s.setPixel(0, 0, 0x00FF0000);
    s.setPixel(1, 0, 0x0000FF00);
    s.setPixel(0, 1, 0x000000FF);
    s.setPixel(1, 1, 0x00FFFFFF);
    Canvas big(4, 4);
    ASSERT_TRUE(StretchBlt(big.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(big.at(0, 0), 0x00FF0000u);
    EXPECT_EQ(big.at(1, 1), 0x00FF0000u);
    EXPECT_EQ(big.at(2, 1), 0x0000FF00u);
    EXPECT_EQ(big.at(3, 3), 0x00FFFFFFu);
    // A negative destination width mirrors left and right.
    Canvas mirrored(2, 2);
    ASSERT_TRUE(StretchBlt(mirrored.dc, 2, 0, -2, 2, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(mirrored.at(0, 0), 0x0000FF00u);
    EXPECT_EQ(mirrored.at(1, 0), 0x00FF0000u);
    // Halftone shrinking averages each 2 x 2 block.
    Canvas one(1, 1);
    SetStretchBltMode(one.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(one.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(one.at(0, 0), 0x00808080u) << std::hex << one.at(0, 0);
    // A source rectangle reaching far beyond the bitmap averages only the
    // pixels that exist.
    ASSERT_TRUE(StretchBlt(one.dc, 0, 0, 1, 1, src.dc, 0, 0, 1000000000, 1000000000, SRCCOPY));
    EXPECT_EQ(one.at(0, 0), 0x00808080u) << std::hex << one.at(0, 0);
}

TEST(GdiBlits, BitBltWithinOneSurfaceReadsThePixelsFromBeforeTheCopy) {
    Canvas c(4, 1);
    GdiSurface& s = *surfaceOfDC(c.dc);
    for (int x = 0; x < 4; ++x) s.setPixel(x, 0, static_cast<std::uint32_t>(x + 1));
    ASSERT_TRUE(BitBlt(c.dc, 1, 0, 3, 1, c.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(c.at(0, 0), 1u);
    EXPECT_EQ(c.at(1, 0), 1u);
    EXPECT_EQ(c.at(2, 0), 2u);
    EXPECT_EQ(c.at(3, 0), 3u);
    // Raster operations without a source.
    ASSERT_TRUE(BitBlt(c.dc, 0, 0, 1, 1, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(c.at(0, 0), 0x00FFFFFFu);
    ASSERT_TRUE(BitBlt(c.dc, 0, 0, 1, 1, nullptr, 0, 0, DSTINVERT));
    EXPECT_EQ(c.at(0, 0), 0u);
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 1, 1, c.dc, 0, 0, 0x12345678));
}

TEST(GdiBlits, UnscaledCopiesMoveEveryPixelByTheOffset) {
    // Every destination pixel inside the destination rectangle, the clip and
    // both surfaces takes the source pixel at the same offset, combined by the
    // raster operation; all others keep their value.
    struct Case {
        const char* name;
        int x, y, w, h, sx, sy;
        DWORD rop;
        POINT dstOrigin, srcOrigin;
        RECT clip;     // logical, in the destination
        bool stretch;  // StretchBlt with the same sizes instead of BitBlt
        bool bottomUp;
    };
    const RECT all{-100, -100, 100, 100};
    const Case cases[] = {
        {"inside", 1, 1, 3, 2, 1, 1, SRCCOPY, {0, 0}, {0, 0}, all, false, false},
        {"off the destination's top left", -2, -1, 4, 4, 0, 0, SRCCOPY, {0, 0}, {0, 0}, all, false, false},
        {"source partly outside its bitmap", 0, 0, 5, 4, 2, 1, SRCCOPY, {0, 0}, {0, 0}, all, false, false},
        {"source left of its bitmap", 2, 0, 4, 3, -2, 0, SRCCOPY, {0, 0}, {0, 0}, all, false, true},
        {"negative sizes on both sides", 4, 3, -3, -2, 3, 2, SRCCOPY, {0, 0}, {0, 0}, all, false, false},
        {"exclusive or", 0, 0, 6, 5, 0, 0, SRCINVERT, {0, 0}, {0, 0}, all, false, false},
        {"and, with a clip", 0, 0, 6, 5, 0, 0, SRCAND, {0, 0}, {0, 0}, RECT{1, 1, 3, 4}, false, false},
        {"viewport origins on both DCs", 0, 0, 4, 4, 0, 0, SRCCOPY, {2, 1}, {-1, -1}, all, false, true},
        {"stretch of equal sizes", 1, 0, 4, 4, 0, 0, SRCPAINT, {0, 0}, {0, 0}, all, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas src(5, 4, k.bottomUp), dst(6, 5);
        GdiSurface& from = *surfaceOfDC(src.dc);
        GdiSurface& to = *surfaceOfDC(dst.dc);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) from.setPixel(x, y, 0x00A05000u + static_cast<std::uint32_t>(y * 16 + x));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) to.setPixel(x, y, 0x000F0F00u + static_cast<std::uint32_t>(y * 16 + x) * 3);
        GdiSurface before = GdiSurface::allocate(6, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) before.setPixel(x, y, to.pixel(x, y));
        SetViewportOrgEx(dst.dc, k.dstOrigin.x, k.dstOrigin.y, nullptr);
        SetViewportOrgEx(src.dc, k.srcOrigin.x, k.srcOrigin.y, nullptr);
        IntersectClipRect(dst.dc, k.clip.left, k.clip.top, k.clip.right, k.clip.bottom);
        ASSERT_TRUE(k.stretch ? StretchBlt(dst.dc, k.x, k.y, k.w, k.h, src.dc, k.sx, k.sy, k.w, k.h, k.rop)
                              : BitBlt(dst.dc, k.x, k.y, k.w, k.h, src.dc, k.sx, k.sy, k.rop));
        const int left = std::min(k.x, k.x + k.w) + k.dstOrigin.x, top = std::min(k.y, k.y + k.h) + k.dstOrigin.y;
        const int srcLeft = std::min(k.sx, k.sx + k.w) + k.srcOrigin.x,
                  srcTop = std::min(k.sy, k.sy + k.h) + k.srcOrigin.y;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const int u = srcLeft + x - left, v = srcTop + y - top;
                const bool inRect = x >= left && x < left + std::abs(k.w) && y >= top && y < top + std::abs(k.h);
                const bool inClip = x >= k.clip.left + k.dstOrigin.x && x < k.clip.right + k.dstOrigin.x &&
                                    y >= k.clip.top + k.dstOrigin.y && y < k.clip.bottom + k.dstOrigin.y;
                const bool inSource = u >= 0 && u < 5 && v >= 0 && v < 4;
                const std::uint32_t old = before.pixel(x, y), s = from.pixel(u, v);
                std::uint32_t expected = old;
                if (inRect && inClip && inSource) {
                    expected = k.rop == SRCCOPY     ? s
                               : k.rop == SRCINVERT ? (old ^ s)
                               : k.rop == SRCAND    ? (old & s)
                                                    : (old | s);
                }
                ASSERT_EQ(to.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(GdiBlits, StretchDibitsDrawsTopDownAndBottomUpImages) {
    const std::uint32_t image[] = {0x00000001, 0x00000002, 0x00000003, 0x00000004};  // 2 x 2
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        Canvas c(2, 2);
        BITMAPINFO info{};
        info.bmiHeader.biWidth = 2;
        info.bmiHeader.biHeight = topDown ? -2 : 2;
        info.bmiHeader.biBitCount = 32;
        EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 2, 2, image, &info, DIB_RGB_COLORS, SRCCOPY), 2);
        EXPECT_EQ(c.at(0, 0), topDown ? 1u : 3u);
        EXPECT_EQ(c.at(1, 1), topDown ? 4u : 2u);
        info.bmiHeader.biBitCount = 24;
        EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 2, 2, image, &info, DIB_RGB_COLORS, SRCCOPY), 0);
    }
}

}  // namespace
}  // namespace morvi::win32
