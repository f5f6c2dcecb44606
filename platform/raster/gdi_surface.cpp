#include "platform/raster/gdi_surface.h"

#include <algorithm>
#include <cstdlib>

namespace morvi::win32 {
namespace {
// Larger surfaces than this are refused: a window or bitmap this big means a
// corrupt size, and the allocation would only fail later and less clearly.
constexpr std::int64_t kMaxSurfacePixels = std::int64_t{1} << 28;
}  // namespace

GdiSurface::GdiSurface(GdiSurface&& other) noexcept
    : owned_(std::move(other.owned_)),
      pixels_(other.pixels_),
      width_(other.width_),
      height_(other.height_),
      stride_(other.stride_) {
    other.pixels_ = nullptr;
    other.width_ = other.height_ = 0;
    other.stride_ = 0;
}

GdiSurface& GdiSurface::operator=(GdiSurface&& other) noexcept {
    if (this == &other) return *this;
    owned_ = std::move(other.owned_);
    pixels_ = other.pixels_;
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    other.pixels_ = nullptr;
    other.width_ = other.height_ = 0;
    other.stride_ = 0;
    return *this;
}

GdiSurface::~GdiSurface() = default;

void GdiSurface::FreePixels::operator()(std::uint32_t* pixels) const noexcept { std::free(pixels); }

GdiSurface GdiSurface::allocate(int width, int height) { return allocateWith(width, height, true); }

GdiSurface GdiSurface::allocateForOverwrite(int width, int height) { return allocateWith(width, height, false); }

GdiSurface GdiSurface::allocateWith(int width, int height, bool zeroed) {
    GdiSurface s;
    if (width <= 0 || height <= 0) return s;
    if (std::int64_t{width} * height > kMaxSurfacePixels) return s;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // calloc rather than a cleared new[]: large blocks come from fresh mappings
    // the kernel hands out zeroed, which calloc does not clear a second time.
    void* pixels = zeroed ? std::calloc(count, sizeof(std::uint32_t)) : std::malloc(count * sizeof(std::uint32_t));
    s.owned_.reset(static_cast<std::uint32_t*>(pixels));
    if (!s.owned_) return s;
    s.pixels_ = s.owned_.get();
    s.width_ = width;
    s.height_ = height;
    s.stride_ = static_cast<std::ptrdiff_t>(width) * 4;
    return s;
}

GdiSurface GdiSurface::borrow(std::uint32_t* firstRow, int width, int height, std::ptrdiff_t strideBytes) {
    GdiSurface s;
    if (firstRow == nullptr || width <= 0 || height <= 0) return s;
    const std::ptrdiff_t minStride = static_cast<std::ptrdiff_t>(width) * 4;
    if (strideBytes < minStride && -strideBytes < minStride) return s;
    s.pixels_ = firstRow;
    s.width_ = width;
    s.height_ = height;
    s.stride_ = strideBytes;
    return s;
}

std::uint32_t GdiSurface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_ == nullptr) return 0;
    return row(y)[x];
}

void GdiSurface::setPixel(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_ == nullptr) return;
    row(y)[x] = argb;
}

void GdiSurface::fill(std::uint32_t argb) {
    for (int y = 0; y < height_; ++y) std::fill_n(row(y), width_, argb);
}

std::uint32_t blendPremultiplied(std::uint32_t destination, std::uint32_t source, std::uint8_t constantAlpha) {
    std::uint32_t sa = mul255(alphaOf(source), constantAlpha);
    std::uint32_t sr = mul255(redOf(source), constantAlpha);
    std::uint32_t sg = mul255(greenOf(source), constantAlpha);
    std::uint32_t sb = mul255(blueOf(source), constantAlpha);
    std::uint32_t keep = 255 - sa;
    std::uint32_t a = std::min<std::uint32_t>(255, sa + mul255(alphaOf(destination), keep));
    std::uint32_t r = std::min<std::uint32_t>(255, sr + mul255(redOf(destination), keep));
    std::uint32_t g = std::min<std::uint32_t>(255, sg + mul255(greenOf(destination), keep));
    std::uint32_t b = std::min<std::uint32_t>(255, sb + mul255(blueOf(destination), keep));
    return makeArgb(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                    static_cast<std::uint8_t>(b));
}

}  // namespace morvi::win32
