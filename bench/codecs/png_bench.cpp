#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/codec/png.h"
#include "core/codec/rgb_image.h"

#ifdef MORVI_BENCH_HAVE_LIBPNG
#include <png.h>
#endif

namespace {

// A view capture: a vertical background gradient, a shaded part with sharp
// silhouettes, a grid floor and flat panel areas.
const morvi::codec::RgbImage& capture() {
    static const morvi::codec::RgbImage image = [] {
        constexpr int w = 1600, h = 1000;
        morvi::codec::RgbImage img(w, h, {0, 0, 0});
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = img.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 3;
                int r = 40 + y * 60 / h, g = 44 + y * 70 / h, b = 60 + y * 90 / h;
                if (y > 700 && ((x % 80) < 2 || (y % 40) < 2)) r = g = b = 90;
                const double dx = (x - 800) / 300.0, dy = (y - 450) / 260.0;
                const double d = dx * dx + dy * dy;
                if (d < 1.0) {
                    const double shade = 0.35 + 0.65 * std::sqrt(1.0 - d) * (0.6 + 0.4 * dx);
                    r = static_cast<int>(std::clamp(shade, 0.0, 1.0) * 200);
                    g = static_cast<int>(std::clamp(shade, 0.0, 1.0) * 170);
                    b = static_cast<int>(std::clamp(shade, 0.0, 1.0) * 120);
                }
                if (x < 260) r = g = b = 235;  // a panel
                p[0] = static_cast<std::uint8_t>(r);
                p[1] = static_cast<std::uint8_t>(g);
                p[2] = static_cast<std::uint8_t>(b);
            }
        }
        return img;
    }();
    return image;
}

void BM_PngEncodeOurs(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        const auto png = morvi::codec::encodePng(capture());
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngEncodeOurs)->Unit(benchmark::kMillisecond);

void BM_DownscaleCapture(benchmark::State& state) {
    for (auto _ : state) {
        const auto small = morvi::codec::downscaleImage(capture(), 1024);
        benchmark::DoNotOptimize(small.pixels.data());
    }
}
BENCHMARK(BM_DownscaleCapture)->Unit(benchmark::kMillisecond);

#ifdef MORVI_BENCH_HAVE_LIBPNG
void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void BM_PngEncodeLibpng6(benchmark::State& state) {
    const auto& image = capture();
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        rows[static_cast<std::size_t>(y)] =
            const_cast<png_bytep>(image.pixels.data() + static_cast<std::size_t>(y) * image.width * 3);
    }
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, appendToVector, nullptr);
        png_set_compression_level(png, 6);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngEncodeLibpng6)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
