#pragma once
// Premultiplied ARGB32 pixel surfaces: the pixels every DC draws into.
//
// A pixel is a 32-bit word 0xAARRGGBB whose colour channels are already
// multiplied by alpha (the layout of a 32-bit top-down DIB section). Window
// surfaces, DIB sections and compatible bitmaps are all GdiSurface objects;
// every DC draws into exactly one of them.
//
// As on Windows, GDI drawing (fills, lines, text) writes the colour with a
// top byte of 0: the top byte of a GDI-drawn pixel is not alpha, and code
// that hands GDI output to a layered window sets alpha itself. BitBlt copies
// all four bytes; AlphaBlend and the anti-aliased path API treat it as
// premultiplied alpha. A non-layered window's surface is shown opaque
// whatever its top bytes hold.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/win32_base/types.h"

namespace morvi::win32 {

// COLORREF is 0x00BBGGRR.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

class GdiSurface {
public:
    GdiSurface() = default;
    GdiSurface(GdiSurface&& other) noexcept;
    GdiSurface& operator=(GdiSurface&& other) noexcept;
    GdiSurface(const GdiSurface&) = delete;
    GdiSurface& operator=(const GdiSurface&) = delete;
    ~GdiSurface();

    // A zero-filled (transparent black) surface owning its pixels. Negative
    // or absurd sizes give an empty surface rather than a huge allocation.
    static GdiSurface allocate(int width, int height);
    // The same with pixels left unset, for callers that write every pixel
    // before reading any: a full-screen surface is not cleared only to be
    // overwritten.
    static GdiSurface allocateForOverwrite(int width, int height);
    // A view of pixels owned elsewhere; strideBytes is the distance between
    // rows and may be negative for bottom-up storage.
    static GdiSurface borrow(std::uint32_t* firstRow, int width, int height, std::ptrdiff_t strideBytes);

    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t strideBytes() const { return stride_; }
    bool empty() const { return width_ <= 0 || height_ <= 0 || pixels_ == nullptr; }
    bool owning() const { return owned_ != nullptr; }

    std::uint32_t* row(int y) {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::byte*>(pixels_) + y * stride_);
    }
    const std::uint32_t* row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::byte*>(pixels_) + y * stride_);
    }
    // Bounds-checked access for tests and slow paths; out of range reads 0 and
    // out of range writes are ignored.
    std::uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, std::uint32_t argb);
    void fill(std::uint32_t argb);

private:
    struct FreePixels {
        void operator()(std::uint32_t* pixels) const noexcept;
    };
    static GdiSurface allocateWith(int width, int height, bool zeroed);

    std::unique_ptr<std::uint32_t[], FreePixels> owned_;
    std::uint32_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
};

// Premultiplied pixel helpers.
constexpr std::uint32_t makeArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
}
// A channel (0-255) scaled by a factor (0-255, 255 = 1), rounded to nearest.
constexpr unsigned mul255(unsigned value, unsigned factor) { return (value * factor + 127) / 255; }
constexpr std::uint8_t alphaOf(std::uint32_t argb) { return static_cast<std::uint8_t>(argb >> 24); }
constexpr std::uint8_t redOf(std::uint32_t argb) { return static_cast<std::uint8_t>(argb >> 16); }
constexpr std::uint8_t greenOf(std::uint32_t argb) { return static_cast<std::uint8_t>(argb >> 8); }
constexpr std::uint8_t blueOf(std::uint32_t argb) { return static_cast<std::uint8_t>(argb); }
// Premultiplied source-over of one pixel with an extra constant alpha.
std::uint32_t blendPremultiplied(std::uint32_t destination, std::uint32_t source, std::uint8_t constantAlpha);
// An opaque pixel of a COLORREF.
constexpr std::uint32_t opaqueArgbOf(COLORREF c) { return makeArgb(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace morvi::win32
