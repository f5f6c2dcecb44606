#pragma once
// Composition of what the screen shows: top-level windows from the bottom
// of the z-order up, each window's children over it, layered windows
// blended with their per-pixel and constant alpha. Hidden, minimised and
// cloaked windows, and layered windows that were never given a picture, are
// not shown.

#include "platform/raster/gdi_surface.h"
#include "platform/win32_base/types.h"

namespace morvi::win32 {

// The pixels of a screen rectangle over an opaque black background. With a
// presenter window given, only that unowned top-level window and the
// windows it owns (directly or through other owned windows) take part.
GdiSurface composeScreenArea(const RECT& area, HWND presenterWindow = nullptr);
// The same into a surface of the area's size that the caller keeps (a
// presenter's frame); a surface of another size is left alone.
void composeScreenAreaInto(GdiSurface& target, const RECT& area, HWND presenterWindow = nullptr);

}  // namespace morvi::win32
