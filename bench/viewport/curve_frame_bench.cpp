// Curve frames at 1920 × 1080: build time against the number of curves, and
// compositing through the 16 × 16 tiles against a brute scan of every
// segment for each pixel (the same frames, the same rules).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "viewport/camera.h"
#include "viewport/curve_compositing.h"
#include "viewport/curve_frame.h"
#include "viewport/render_curve.h"
#include "viewport/render_scene.h"
#include "viewport/vec3.h"

namespace {

using namespace morvi;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Short random polylines of five samples spread over the view of the
// default camera: four segments each.
std::shared_ptr<const viewport::RenderScene> curveScene(std::int64_t count) {
    std::mt19937 random(2088);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<viewport::RenderCurve> curves(static_cast<std::size_t>(count));
    for (viewport::RenderCurve& curve : curves) {
        curve.identity.kind = 3;
        viewport::Vec3 p{unit(random) * 3.0, unit(random) * 3.0, unit(random)};
        double length = 0.0;
        for (int k = 0; k < 5; ++k) {
            const viewport::Vec3 step{unit(random) * 0.05, unit(random) * 0.05, unit(random) * 0.05};
            if (k > 0) {
                p += step;
                length += step.length();
            }
            curve.samples.push_back({p, double(k), length});
        }
    }
    auto scene = std::make_shared<viewport::RenderScene>();
    scene->curves = std::make_shared<const std::vector<viewport::RenderCurve>>(std::move(curves));
    return scene;
}

viewport::CurveFrame frameOf(std::int64_t curves) {
    const auto scene = curveScene(curves);
    return viewport::buildCurveFrame(*scene, viewport::Camera(), kWidth, kHeight, kWidth, kHeight,
                                     viewport::standardCurveRendererLimits(), {})
        .frame;
}

void BM_BuildCurveFrame(benchmark::State& state) {
    const auto scene = curveScene(state.range(0));
    std::size_t segments = 0;
    for (auto _ : state) {
        const viewport::CurveBuildResult result = viewport::buildCurveFrame(
            *scene, viewport::Camera(), kWidth, kHeight, kWidth, kHeight, viewport::standardCurveRendererLimits(), {});
        segments = result.frame.segments.size();
        benchmark::DoNotOptimize(result.frame.tileEntries.data());
    }
    state.counters["segments"] = double(segments);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildCurveFrame)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Pixels of a window in the middle of the frame, where the curves lie.
void compositeWindow(benchmark::State& state, const viewport::CurveFrame& frame, int size) {
    const int x0 = kWidth / 2 - size / 2;
    const int y0 = kHeight / 2 - size / 2;
    double sum = 0.0;
    for (auto _ : state) {
        for (int y = y0; y < y0 + size; ++y) {
            for (int x = x0; x < x0 + size; ++x) {
                sum += viewport::compositeCurvePixel(frame, x, y, 1e9, {0.2, 0.2, 0.2}).x;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * size * size);
}

void BM_CompositeThroughTiles(benchmark::State& state) {
    const viewport::CurveFrame frame = frameOf(state.range(0) / 4);
    compositeWindow(state, frame, 64);
}
BENCHMARK(BM_CompositeThroughTiles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every tile lists every item: each pixel tests all segments.
void BM_CompositeBruteScan(benchmark::State& state) {
    viewport::CurveFrame frame = frameOf(state.range(0) / 4);
    frame.tileEntries.clear();
    for (std::uint32_t j = 0; j < frame.segments.size(); ++j) frame.tileEntries.push_back(j);
    for (viewport::CurveTileRange& range : frame.tileRanges) {
        range = {0, static_cast<std::uint32_t>(frame.tileEntries.size())};
    }
    compositeWindow(state, frame, 64);
}
BENCHMARK(BM_CompositeBruteScan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
