// Software frames of 1280 × 800 over scenes of growing triangle counts: a
// traced frame, and a frame that only composites from the surface cache.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "runtime/settings/display_settings.h"
#include "tests/display/support/bvh_ray_fixtures.h"
#include "viewport/cpu_renderer.h"
#include "viewport/render_document_mesh.h"
#include "viewport/render_scene.h"
#include "viewport/renderer.h"

namespace {

using namespace morvi;

std::shared_ptr<const viewport::RenderScene> triangleScene(std::size_t count) {
    const auto soup = display::test::randomTestTriangles(count, 91, 20.0 / std::cbrt(double(count)));
    viewport::RenderDocumentMesh mesh;
    std::vector<display::DisplayBvhBox> boxes;
    auto refs = std::make_shared<std::vector<std::pair<std::uint32_t, std::uint32_t>>>();
    for (std::size_t i = 0; i < soup.size(); ++i) {
        viewport::RenderTriangle triangle;
        for (int k = 0; k < 3; ++k) {
            // Centred on the default camera's target.
            triangle.positions[k] = {soup[i].v[k][0] * 0.3 - 1.5, soup[i].v[k][1] * 0.3 - 1.5,
                                     soup[i].v[k][2] * 0.3 - 1.35};
        }
        display::test::TestTriangle scaled;
        for (int k = 0; k < 3; ++k) {
            scaled.v[k] = {triangle.positions[k].x, triangle.positions[k].y, triangle.positions[k].z};
        }
        boxes.push_back(display::test::triangleBox(scaled));
        mesh.triangles.push_back(triangle);
        refs->emplace_back(0u, static_cast<std::uint32_t>(i));
    }
    mesh.minimum = {-1.5, -1.5, -1.35};
    mesh.maximum = {1.5, 1.5, 1.65};
    auto scene = std::make_shared<viewport::RenderScene>();
    scene->documentMeshes = std::make_shared<const std::vector<viewport::RenderDocumentMesh>>(
        std::vector<viewport::RenderDocumentMesh>{std::move(mesh)});
    scene->triangleRefs = refs;
    scene->documentBvh = std::make_shared<const display::DisplayTriangleBvh>(display::DisplayTriangleBvh::build(boxes, {}));
    scene->revision = viewport::nextSceneRevision();
    return scene;
}

struct FrameWaiter {
    std::mutex mutex;
    std::condition_variable condition;
    int completed = 0;
};

void runFrames(benchmark::State& state, bool reuse) {
    const auto scene = triangleScene(std::size_t(state.range(0)));
    FrameWaiter waiter;
    viewport::CpuRendererCallbacks callbacks;
    std::unique_ptr<viewport::IRenderer> renderer;
    callbacks.frameReady = [&] {
        const auto frame = renderer ? renderer->latestFrame() : nullptr;
        if (frame && frame->scene) {
            { const std::lock_guard<std::mutex> lock(waiter.mutex); ++waiter.completed; }
            waiter.condition.notify_all();
        }
    };
    settings::DisplaySettings settings;
    settings.adaptiveInteractionResolution = false;
    renderer = viewport::makeCpuRenderer(std::move(callbacks), settings);
    viewport::RenderRequest request;
    request.scene = scene;
    request.baseScene = scene;
    request.width = 1280;
    request.height = 800;
    request.interactive = true;
    int expected = 0;
    const auto renderOnce = [&](const viewport::RenderRequest& frame) {
        renderer->submit(frame);
        ++expected;
        std::unique_lock<std::mutex> lock(waiter.mutex);
        waiter.condition.wait(lock, [&] { return waiter.completed >= expected; });
    };
    renderOnce(request);
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(17));  // past the pacing interval
        if (!reuse) {
            request.camera.distance = request.camera.distance == 8.0 ? 8.001 : 8.0;
        }
        state.ResumeTiming();
        renderOnce(request);
    }
    const auto statistics = renderer->statistics();
    state.counters["reused"] = double(statistics.reusedFrames);
    state.SetComplexityN(state.range(0));
}

void BM_CpuTracedFrame(benchmark::State& state) { runFrames(state, false); }
void BM_CpuCachedFrame(benchmark::State& state) { runFrames(state, true); }

BENCHMARK(BM_CpuTracedFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuCachedFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
