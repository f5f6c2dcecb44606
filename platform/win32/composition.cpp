#include "platform/win32/composition.h"

#include <algorithm>

#include "platform/raster/gdi_region.h"
#include "platform/win32/paint.h"
#include "platform/win32/window_system.h"

namespace morvi::win32 {

using namespace detail;

namespace {

bool clipTo(RECT& r, const RECT& clip) {
    r.left = std::max(r.left, clip.left);
    r.top = std::max(r.top, clip.top);
    r.right = std::min(r.right, clip.right);
    r.bottom = std::min(r.bottom, clip.bottom);
    return r.right > r.left && r.bottom > r.top;
}

// Copies a window's own pixels (shown opaque) and then its children into
// the target, whose top-left corner is at `origin` on the screen.
void drawTreeLocked(const Window& window, GdiSurface& target, POINT origin, RECT clip) {
    RECT screen = screenRectOf(window);
    RECT visible = screen;
    if (!clipTo(visible, clip)) {
        return;
    }
    const GdiSurface& pixels = window.surface;
    for (int y = visible.top; y < visible.bottom; ++y) {
        std::uint32_t* out = target.row(y - origin.y) + (visible.left - origin.x);
        const int sy = y - screen.top;
        // Pixels the surface does not reach yet (a resize not painted) show black.
        const int copied = sy < pixels.height() ? std::clamp(screen.left + pixels.width() - visible.left, 0,
                                                             visible.right - visible.left)
                                                : 0;
        if (copied > 0) {
            const std::uint32_t* in = pixels.row(sy) + (visible.left - screen.left);
            for (int i = 0; i < copied; ++i) out[i] = in[i] | 0xFF000000u;
        }
        std::fill(out + copied, out + (visible.right - visible.left), 0xFF000000u);
    }
    // Children in z-order from the bottom up, clipped to this window.
    for (auto it = window.children.rbegin(); it != window.children.rend(); ++it) {
        const Window* child = findWindow(*it);
        if (child && (child->style & WS_VISIBLE)) {
            drawTreeLocked(*child, target, origin, visible);
        }
    }
}

void blendSurfaceLocked(const GdiSurface& source, const RECT& screen, GdiSurface& target, POINT origin,
                        const RECT& clip, std::uint8_t constantAlpha, bool perPixelAlpha, bool useColorKey,
                        COLORREF colorKey) {
    RECT visible = screen;
    if (!clipTo(visible, clip)) {
        return;
    }
    std::uint32_t key = opaqueArgbOf(colorKey) & 0x00FFFFFFu;
    for (int y = visible.top; y < visible.bottom; ++y) {
        int sy = y - screen.top;
        if (sy >= source.height()) {
            break;
        }
        const std::uint32_t* in = source.row(sy);
        std::uint32_t* out = target.row(y - origin.y);
        for (int x = visible.left; x < visible.right; ++x) {
            int sx = x - screen.left;
            if (sx >= source.width()) {
                break;
            }
            std::uint32_t value = in[sx];
            if (useColorKey && (value & 0x00FFFFFFu) == key) {
                continue;
            }
            if (!perPixelAlpha) {
                value |= 0xFF000000u;
            }
            std::uint32_t& pixel = out[x - origin.x];
            pixel = blendPremultiplied(pixel, value, constantAlpha);
        }
    }
}

bool shownLocked(const Window& window) {
    if (window.messageOnly || !(window.style & WS_VISIBLE) || window.cloaked ||
        window.showState == ShowState::Minimized) {
        return false;
    }
    if (window.exStyle & WS_EX_LAYERED) {
        return window.layeredPicture || window.layeredAttributes;
    }
    return true;
}

}  // namespace

GdiSurface composeScreenArea(const RECT& area, HWND presenterWindow) {
    GdiSurface target =
        GdiSurface::allocateForOverwrite(std::max(0, area.right - area.left), std::max(0, area.bottom - area.top));
    composeScreenAreaInto(target, area, presenterWindow);
    return target;
}

void composeScreenAreaInto(GdiSurface& target, const RECT& area, HWND presenterWindow) {
    if (target.width() != area.right - area.left || target.height() != area.bottom - area.top) return;
    POINT origin{area.left, area.top};
    Lock lock(sys().mutex);
    const auto& order = sys().topLevels;
    auto takesPart = [&](HWND handle, const Window* window) {
        return window && shownLocked(*window) && (!presenterWindow || rootOwnerOf(handle) == presenterWindow);
    };
    // The black background only where no opaque window will cover it: a
    // full-screen window is not drawn over a cleared screen.
    Region background = Region::fromRect(area.left, area.top, area.right, area.bottom);
    for (HWND handle : order) {
        const Window* window = findWindow(handle);
        if (!takesPart(handle, window) || (window->exStyle & WS_EX_LAYERED)) continue;
        const RECT screen = screenRectOf(*window);
        background =
            background.combined(Region::fromRect(screen.left, screen.top, screen.right, screen.bottom), RegionOp::Diff);
    }
    for (const RegionBand& band : background.bands()) {
        for (int y = band.top; y < band.bottom; ++y) {
            std::uint32_t* out = target.row(y - origin.y);
            for (const Span& span : band.spans) {
                std::fill(out + (span.x0 - origin.x), out + (span.x1 - origin.x), 0xFF000000u);
            }
        }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Window* window = findWindow(*it);
        if (!takesPart(*it, window)) {
            continue;
        }
        RECT screen = screenRectOf(*window);
        if (!(window->exStyle & WS_EX_LAYERED)) {
            drawTreeLocked(*window, target, origin, area);
            continue;
        }
        if (window->layeredPicture) {
            bool perPixel = (window->layeredFlags & ULW_ALPHA) && (window->blend.AlphaFormat & AC_SRC_ALPHA);
            std::uint8_t constant = (window->layeredFlags & ULW_ALPHA) ? window->blend.SourceConstantAlpha : 255;
            bool keyed = (window->layeredFlags & ULW_COLORKEY) != 0;
            blendSurfaceLocked(window->layeredPixels, screen, target, origin, area, constant, perPixel, keyed,
                               window->colorKey);
            continue;
        }
        // Constant-alpha layered windows: the painted tree, then blended.
        GdiSurface tree = GdiSurface::allocateForOverwrite(screen.right - screen.left, screen.bottom - screen.top);
        drawTreeLocked(*window, tree, POINT{screen.left, screen.top}, screen);
        bool keyed = (window->layeredFlags & LWA_COLORKEY) != 0;
        blendSurfaceLocked(tree, screen, target, origin, area, window->constantAlpha, false, keyed, window->colorKey);
    }
}

}  // namespace morvi::win32
