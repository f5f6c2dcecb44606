#pragma once
// What a Graphics object draws into, and the compositing shared by its
// shape, image and string drawing.

#include <optional>

#include "platform/gdi/gdiplus.h"
#include "platform/raster/gdi_region.h"

namespace morvi::win32::Gdiplus {

enum class TargetKind {
    Premultiplied,  // PARGB bitmaps
    Straight,       // ARGB bitmaps: stored unpremultiplied
    Opaque,         // DCs and RGB bitmaps: composited as opaque, top byte 0
};

struct Graphics::Target {
    GdiSurface* surface = nullptr;
    TargetKind kind = TargetKind::Premultiplied;
    morvi::win32::Region baseClip;  // device pixels
    std::optional<morvi::win32::Region> userClip;
    double originX = 0;  // device position of world (0, 0) before the transform
    double originY = 0;
    morvi::win32::Region clip() const {
        return userClip ? baseClip.combined(*userClip, morvi::win32::RegionOp::And) : baseClip;
    }
};

// Composites a premultiplied source pixel scaled by coverage (0..255).
void compositePixel(TargetKind kind, std::uint32_t& dst, std::uint32_t premultipliedSource, unsigned coverage,
                    bool sourceCopy);
std::uint32_t premultiply(ARGB straight);
ARGB unpremultiply(std::uint32_t premultiplied);
// The straight colour of a stored pixel.
ARGB storedToStraight(TargetKind kind, std::uint32_t stored);
bool gdiplusRunning();
TargetKind targetKindOf(PixelFormat format);

}  // namespace morvi::win32::Gdiplus
