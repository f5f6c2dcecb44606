#include "platform/win32/paint.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/win32/last_error.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

namespace {

Region regionOfRect(const RECT& r) { return Region::fromRect(r.left, r.top, r.right, r.bottom); }

bool childrenIncludedByDefault(const Window& window) { return !(window.style & WS_CLIPCHILDREN); }

void validateLocked(Window& window, const RECT* rect) {
    if (!rect) {
        window.invalid = Region();
        window.internalPaint = false;
        return;
    }
    window.invalid = window.invalid.combined(regionOfRect(*rect), RegionOp::Diff);
}

HRGN makeGdiRegion(const Region& region) {
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    for (const RegionBand& band : region.bands()) {
        for (const Span& span : band.spans) {
            HRGN piece = CreateRectRgn(span.x0, band.top, span.x1, band.bottom);
            CombineRgn(result, result, piece, RGN_OR);
            DeleteObject(piece);
        }
    }
    return result;
}

// A small surface behind GetDC(nullptr): enough to measure text and to pass
// as the screen DC of UpdateLayeredWindow.
GdiSurface& screenScratchSurface() {
    static GdiSurface* surface = new GdiSurface(GdiSurface::allocate(1, 1));
    return *surface;
}

HDC openDcLocked(Window& window, const RECT& clip) {
    ensureSurfaceSizeLocked(window);
    HDC dc = createSurfaceDC(window.surface, clip, POINT{0, 0});
    if (dc) {
        window.openDcs.push_back(dc);
    }
    return dc;
}

bool closeDcLocked(Window* window, HDC dc) {
    if (window) {
        auto it = std::find(window->openDcs.begin(), window->openDcs.end(), dc);
        if (it == window->openDcs.end()) {
            return false;
        }
        window->openDcs.erase(it);
    }
    return releaseSurfaceDC(dc) != 0;
}

void paintNow(HWND handle, bool children) {
    bool needsPaint = false;
    std::vector<HWND> kids;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            return;
        }
        needsPaint = isVisibleLocked(*window) && (!window->invalid.empty() || window->internalPaint);
        if (children) {
            kids = window->children;
        }
    }
    if (needsPaint) {
        SendMessageW(handle, WM_PAINT, 0, 0);
        Lock lock(sys().mutex);
        if (Window* window = findWindow(handle)) {
            window->internalPaint = false;
        }
    }
    for (HWND child : kids) {
        paintNow(child, true);
    }
}

}  // namespace

namespace detail {

void invalidateLocked(Window& window, const RECT* rect, bool erase, bool children) {
    RECT client = clientRectOf(window);
    RECT area = client;
    if (rect && !IntersectRect(&area, rect, &client)) {
        return;
    }
    window.invalid = window.invalid.combined(regionOfRect(area), RegionOp::Or);
    window.eraseNeeded = window.eraseNeeded || erase;
    if (window.queue) {
        wakeQueue(*window.queue);
    }
    if (!children) {
        return;
    }
    for (HWND childHandle : window.children) {
        Window* child = findWindow(childHandle);
        if (!child || !(child->style & WS_VISIBLE)) {
            continue;
        }
        RECT inChild = area;
        OffsetRect(&inChild, -child->rect.left, -child->rect.top);
        invalidateLocked(*child, &inChild, erase, childrenIncludedByDefault(*child));
    }
}

void releaseWindowDcsLocked(Window& window) {
    for (HDC dc : window.openDcs) {
        releaseSurfaceDC(dc);
    }
    window.openDcs.clear();
}

LRESULT eraseWithClassBrush(HWND handle, HDC dc) {
    HBRUSH brush = nullptr;
    RECT client{};
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            return 0;
        }
        brush = window->windowClass->background;
        client = clientRectOf(*window);
    }
    if (!brush || !dc) {
        return 0;
    }
    auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (value <= 31) {
        // A system colour index plus one.
        COLORREF colour = value == 6 ? RGB(255, 255, 255) : value == 16 ? RGB(240, 240, 240) : RGB(0, 0, 0);
        HBRUSH solid = CreateSolidBrush(colour);
        FillRect(dc, &client, solid);
        DeleteObject(solid);
        return 1;
    }
    FillRect(dc, &client, brush);
    return 1;
}

}  // namespace detail

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    Lock lock(sys().mutex);
    if (!handle) {
        for (HWND top : sys().topLevels) {
            if (Window* window = findWindow(top)) {
                invalidateLocked(*window, nullptr, erase != 0, true);
            }
        }
        return 1;
    }
    Window* window = findWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    invalidateLocked(*window, rect, erase != 0, childrenIncludedByDefault(*window));
    return 1;
}

BOOL InvalidateRgn(HWND handle, HRGN region, BOOL erase) {
    if (!region) {
        return InvalidateRect(handle, nullptr, erase);
    }
    RECT box{};
    GetRgnBox(region, &box);
    return InvalidateRect(handle, &box, erase);
}

BOOL ValidateRect(HWND handle, const RECT* rect) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    validateLocked(*window, rect);
    return 1;
}

BOOL GetUpdateRect(HWND handle, RECT* rect, BOOL) {
    Lock lock(sys().mutex);
    Window* window = findWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    RECT bounds = window->invalid.bounds();
    if (rect) {
        *rect = bounds;
    }
    return window->invalid.empty() ? 0 : 1;
}

BOOL UpdateWindow(HWND handle) {
    if (!IsWindow(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    paintNow(handle, false);
    return 1;
}

BOOL RedrawWindow(HWND handle, const RECT* rect, HRGN region, UINT flags) {
    RECT box{};
    if (region) {
        GetRgnBox(region, &box);
        rect = &box;
    }
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        bool children = (flags & RDW_ALLCHILDREN)  ? true
                        : (flags & RDW_NOCHILDREN) ? false
                                                   : childrenIncludedByDefault(*window);
        if (flags & RDW_INVALIDATE) {
            invalidateLocked(*window, rect, (flags & RDW_ERASE) != 0, children);
        }
        if (flags & RDW_VALIDATE) {
            validateLocked(*window, rect);
        }
        if (flags & RDW_INTERNALPAINT) {
            window->internalPaint = true;
            wakeQueue(*window->queue);
        }
        if (flags & RDW_NOINTERNALPAINT) {
            window->internalPaint = false;
        }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        paintNow(handle, (flags & RDW_ALLCHILDREN) != 0);
    }
    return 1;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    HDC dc = nullptr;
    bool erase = false;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        Region update = window->invalid;
        RECT bounds = update.bounds();
        erase = window->eraseNeeded;
        window->eraseNeeded = false;
        window->invalid = Region();
        window->internalPaint = false;
        dc = openDcLocked(*window, bounds);
        if (dc && !update.isSingleRect() && !update.empty()) {
            HRGN clip = makeGdiRegion(update);
            SelectClipRgn(dc, clip);
            DeleteObject(clip);
        }
        paint->rcPaint = bounds;
    }
    paint->hdc = dc;
    paint->fErase = erase ? 1 : 0;
    if (erase && dc) {
        if (SendMessageW(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) {
            paint->fErase = 0;
        }
    }
    return dc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    if (!paint) {
        return 0;
    }
    HWND root = nullptr;
    RECT painted{};
    bool known = false;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!closeDcLocked(window, paint->hdc)) {
            return 0;
        }
        root = rootOf(handle);
        if (window) {
            // The paint drew only inside its update rectangle.
            const RECT screen = screenRectOf(*window);
            RECT area = paint->rcPaint;
            OffsetRect(&area, screen.left, screen.top);
            known = true;
            if (!IntersectRect(&painted, &area, &screen)) {
                painted = RECT{};
            }
        }
    }
    backend().windowPainted(root, known ? &painted : nullptr);
    return 1;
}

HDC GetDC(HWND handle) {
    Lock lock(sys().mutex);
    if (!handle) {
        GdiSurface& scratch = screenScratchSurface();
        return createSurfaceDC(scratch, RECT{0, 0, 1, 1}, POINT{0, 0});
    }
    Window* window = findWindow(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return openDcLocked(*window, clientRectOf(*window));
}

int ReleaseDC(HWND handle, HDC dc) {
    if (!dc) {
        return 0;
    }
    HWND root = nullptr;
    RECT drawn{};
    bool known = false;
    {
        Lock lock(sys().mutex);
        if (!handle) {
            return releaseSurfaceDC(dc) ? 1 : 0;
        }
        Window* window = findWindow(handle);
        if (!closeDcLocked(window, dc)) {
            return 0;
        }
        root = rootOf(handle);
        if (window) {
            drawn = screenRectOf(*window);
            known = true;
        }
    }
    backend().windowPainted(root, known ? &drawn : nullptr);
    return 1;
}

BOOL UpdateLayeredWindow(HWND handle, HDC, const POINT* position, const SIZE* size, HDC sourceDc,
                         const POINT* sourcePoint, COLORREF colorKey, const BLENDFUNCTION* blend, DWORD flags) {
    RECT target{};
    bool move = false;
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (!(window->exStyle & WS_EX_LAYERED) || window->layeredAttributes) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        int width = size ? size->cx : window->rect.right - window->rect.left;
        int height = size ? size->cy : window->rect.bottom - window->rect.top;
        if (width < 0 || height < 0 || width > 16384 || height > 16384) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (sourceDc) {
            GdiSurface* source = surfaceOfDC(sourceDc);
            POINT from = sourcePoint ? *sourcePoint : POINT{0, 0};
            // The source rectangle must lie inside the source surface.
            if (!source || from.x < 0 || from.y < 0 || from.x + width > source->width() ||
                from.y + height > source->height()) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            GdiSurface picture = GdiSurface::allocateForOverwrite(width, height);
            for (int y = 0; y < height; ++y) {
                std::copy_n(source->row(from.y + y) + from.x, width, picture.row(y));
            }
            window->layeredPixels = std::move(picture);
            window->layeredPicture = true;
        }
        window->blend = blend ? *blend : BLENDFUNCTION{};
        window->layeredFlags = flags;
        window->colorKey = colorKey;
        POINT at = position ? *position : POINT{window->rect.left, window->rect.top};
        target = RECT{at.x, at.y, at.x + width, at.y + height};
        move = target.left != window->rect.left || target.top != window->rect.top ||
               target.right != window->rect.right || target.bottom != window->rect.bottom;
    }
    if (move) {
        SetWindowPos(handle, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    afterPresentableChange(handle);
    HWND root = nullptr;
    {
        Lock lock(sys().mutex);
        root = rootOwnerOf(handle);
    }
    backend().windowPainted(root, nullptr);
    return 1;
}

BOOL SetLayeredWindowAttributes(HWND handle, COLORREF colorKey, BYTE alpha, DWORD flags) {
    {
        Lock lock(sys().mutex);
        Window* window = findWindow(handle);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (!(window->exStyle & WS_EX_LAYERED)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        window->layeredAttributes = true;
        window->layeredPicture = false;
        window->layeredPixels = GdiSurface();
        window->constantAlpha = (flags & LWA_ALPHA) ? alpha : 255;
        window->colorKey = colorKey;
        window->layeredFlags = flags;
    }
    afterPresentableChange(handle);
    return 1;
}

}  // namespace morvi::win32
