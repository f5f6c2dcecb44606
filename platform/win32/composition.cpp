#include "platform/win32/composition.h"

#include <algorithm>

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
    std::uint32_t* out = target.row(y - origin.y);
    int sy = y - screen.top;
    for (int x = visible.left; x < visible.right; ++x) {
      int sx = x - screen.left;
      std::uint32_t value = (sy < pixels.height() && sx < pixels.width()) ? pixels.row(sy)[sx] : 0;
      out[x - origin.x] = value | 0xFF000000u;
    }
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
  int width = std::max(0, area.right - area.left);
  int height = std::max(0, area.bottom - area.top);
  GdiSurface target = GdiSurface::allocate(width, height);
  target.fill(0xFF000000u);
  POINT origin{area.left, area.top};
  Lock lock(sys().mutex);
  const auto& order = sys().topLevels;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Window* window = findWindow(*it);
    if (!window || !shownLocked(*window)) {
      continue;
    }
    if (presenterWindow && rootOwnerOf(*it) != presenterWindow) {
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
    GdiSurface tree = GdiSurface::allocate(screen.right - screen.left, screen.bottom - screen.top);
    drawTreeLocked(*window, tree, POINT{screen.left, screen.top}, screen);
    bool keyed = (window->layeredFlags & LWA_COLORKEY) != 0;
    blendSurfaceLocked(tree, screen, target, origin, area, window->constantAlpha, false, keyed, window->colorKey);
  }
  return target;
}

}  // namespace morvi::win32
