#pragma once
// The software renderer: one render thread that turns requests into jobs at
// most every 16 ms, and max(1, hardware threads − 2) workers that render a
// job's 32 × 32 tiles centre first. The window never gets touched from here:
// the renderer runs the callbacks it was made with.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "viewport/vec3.h"

namespace morvi::settings {
struct DisplaySettings;
}

namespace morvi::viewport {

class IRenderer;
struct RenderScene;
struct SceneRay;

struct CpuRendererCallbacks {
    // After every publication (complete or partial frame).
    std::function<void()> frameReady;
    // After every frame-time update.
    std::function<void()> statisticsChanged;
    // First thing on every worker thread.
    std::function<void()> workerStarted;
};

// The render settings a job traces with, copied when the job is built.
struct CpuTraceSettings {
    double ambientLightLevel = 0.025;
    Vec3 sectionCapColour;
    bool spotlightsVisible = true;
    bool shadowsEnabled = true;
    Vec3 backgroundColour;
    double sectionSide = 1.0;
};

// Linear radiance along the ray; sets hitDistance (+inf on a miss).
using CpuSurfaceTracer =
    std::function<Vec3(const RenderScene& scene, const SceneRay& ray, const CpuTraceSettings& settings, double& hitDistance)>;

// The time the renderer paces and measures by, and how it waits for it.
class CpuRendererClock {
public:
    virtual ~CpuRendererClock() = default;
    // Steady nanoseconds.
    virtual std::int64_t nowNanoseconds() = 0;
    // How long to block (in real time) when `nanoseconds` of this clock are
    // to pass; waiters re-check the time and their condition on waking, so a
    // clock that tests advance by hand answers with a short poll.
    virtual std::int64_t realWaitNanoseconds(std::int64_t nanoseconds) = 0;
};

// What tests and benchmarks replace; the defaults are the scene tracer, the
// steady clock, the platform's thread count and std::thread.
struct CpuRendererHooks {
    CpuSurfaceTracer tracer;
    std::shared_ptr<CpuRendererClock> clock;
    std::optional<unsigned> hardwareThreads;
    // Runs before each thread starts (workers 0 … n − 1, then the render
    // thread n); throwing std::system_error stands for a failed start.
    std::function<void(unsigned threadNumber)> beforeThreadStart;
};

// hardware − 2 from 3 hardware threads up, else 1.
[[nodiscard]] unsigned cpuRendererWorkerCount(unsigned hardwareThreads) noexcept;

// Starts the workers, then the render thread. A thread that cannot start
// raises std::system_error after the threads already started are joined.
[[nodiscard]] std::unique_ptr<IRenderer> makeCpuRenderer(CpuRendererCallbacks callbacks,
                                                         const settings::DisplaySettings& settings,
                                                         CpuRendererHooks hooks = {});

}  // namespace morvi::viewport
