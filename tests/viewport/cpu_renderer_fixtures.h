#pragma once
// Fixtures of the software renderer tests: a clock the test advances by
// hand, tracers whose answers and timing the test controls, and a renderer
// with counted callbacks. Frame timing is always fake time; real time only
// bounds how long a test waits before it gives up.

#include "tests/viewport/support/frame_png.h"
#include "runtime/settings/display_settings.h"
#include "viewport/camera.h"
#include "viewport/camera_projection.h"
#include "viewport/cpu_renderer.h"
#include "viewport/render_scene.h"
#include "viewport/renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace morvi::viewport::test {

class ManualRendererClock final : public CpuRendererClock {
public:
    // Starts well past 0 so that the first partial-frame interval has passed.
    std::int64_t nowNanoseconds() override { return now_.load(); }
    std::int64_t realWaitNanoseconds(std::int64_t /*nanoseconds*/) override { return 200'000; }
    void advance(std::int64_t nanoseconds) { now_.fetch_add(nanoseconds); }

private:
    std::atomic<std::int64_t> now_{1'000'000'000};
};

constexpr std::int64_t kMillisecond = 1'000'000;

// A colour from the ray alone, so that any order of tiles gives one picture.
inline Vec3 rayColour(const SceneRay& ray) {
    return {0.5 + 0.5 * ray.direction.x, 0.5 + 0.5 * ray.direction.y, 0.5 + 0.5 * ray.direction.z};
}

inline std::shared_ptr<const RenderScene> makeTestScene() {
    auto scene = std::make_shared<RenderScene>();
    scene->revision = nextSceneRevision();
    return scene;
}

// A request whose camera target x tags it, so tracers can tell requests apart.
inline RenderRequest makeTestRequest(const std::shared_ptr<const RenderScene>& scene, int width, int height,
                                     double tag = 0.0, bool interactive = false) {
    RenderRequest request;
    request.camera.target.x = tag;
    request.scene = scene;
    request.baseScene = scene;
    request.width = width;
    request.height = height;
    request.interactive = interactive;
    return request;
}

// Writes a frame as PNG under renderer_frames/ in the build tree.
inline void writeFramePng(const Frame& frame, const std::string& name) {
    writePackedPixelsPng(frame.pixels, frame.width, frame.height, name);
}

struct CountedRenderer {
    std::atomic<int> framesReady{0};
    std::atomic<int> partialFrames{0};
    std::atomic<int> completeFrames{0};
    std::atomic<int> statisticsChanges{0};
    std::atomic<int> workersStarted{0};
    std::shared_ptr<ManualRendererClock> clock = std::make_shared<ManualRendererClock>();
    std::unique_ptr<IRenderer> renderer;
    // What the callbacks read: set once, unchanged while the renderer is
    // destroyed (resetting `renderer` writes the pointer first).
    std::atomic<IRenderer*> callbackRenderer{nullptr};

    CountedRenderer(CpuSurfaceTracer tracer, unsigned hardwareThreads = 3,
                    settings::DisplaySettings settings = plainSettings()) {
        CpuRendererCallbacks callbacks;
        callbacks.frameReady = [this] {
            ++framesReady;
            // Runs under the renderer's publication lock: the frame just
            // published is the latest.
            IRenderer* const published = callbackRenderer.load();
            const auto frame = published != nullptr ? published->latestFrame() : nullptr;
            if (frame && !frame->scene) {
                ++partialFrames;
            } else if (frame) {
                ++completeFrames;
            }
        };
        callbacks.statisticsChanged = [this] { ++statisticsChanges; };
        callbacks.workerStarted = [this] { ++workersStarted; };
        CpuRendererHooks hooks;
        hooks.tracer = std::move(tracer);
        hooks.clock = clock;
        hooks.hardwareThreads = hardwareThreads;
        renderer = makeCpuRenderer(std::move(callbacks), settings, std::move(hooks));
        callbackRenderer.store(renderer.get());
    }

    static settings::DisplaySettings plainSettings() {
        settings::DisplaySettings settings;
        settings.adaptiveInteractionResolution = false;
        return settings;
    }

    // Waits (in real time, as a guard against a hang) until the condition holds.
    static bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // Pacing allows a job every 16 ms of the fake clock: move past it.
    void submitPaced(RenderRequest request) {
        clock->advance(17 * kMillisecond);
        renderer->submit(std::move(request));
    }

    // Counted in the notification, which follows the publication and the
    // frame counters.
    bool waitForCompleteFrames(std::uint64_t count) {
        return waitFor([&] { return std::uint64_t(completeFrames.load()) >= count; });
    }
};

}  // namespace morvi::viewport::test
