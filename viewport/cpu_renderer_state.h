#pragma once
// The software renderer's state, shared by its thread code
// (cpu_renderer.cpp) and its frame code (cpu_frame_render.cpp). Only those
// two and the tests include it; everyone else goes through IRenderer.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "viewport/camera.h"
#include "viewport/cpu_renderer.h"
#include "viewport/curve_frame.h"
#include "viewport/renderer.h"
#include "viewport/shared_slot.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

class CpuRenderer final : public IRenderer {
public:
    struct Tile {
        std::int32_t x0 = 0;
        std::int32_t y0 = 0;
        std::int32_t x1 = 0;
        std::int32_t y1 = 0;
        double priority = 0.0;
    };

    // What the surfaces were traced from; a frame with an equal key and a
    // scene tracing the same surfaces reuses the samples.
    struct SurfaceCache {
        std::shared_ptr<const RenderScene> scene;
        Camera camera;
        std::int32_t renderWidth = 0;
        std::int32_t renderHeight = 0;
        std::int32_t displayWidth = 0;
        std::int32_t displayHeight = 0;
        double strokeScale = 1.0;
        CpuTraceSettings settings;
        // Per render pixel, row-major: linear red, green, blue and the primary
        // depth (+inf on a miss).
        std::vector<float> samples;
    };

    struct RenderJob {
        std::uint64_t serial = 0;
        std::shared_ptr<Frame> frame;
        Camera camera;
        bool interactive = false;
        std::int64_t startTime = 0;
        // Primary rays of the render size.
        Vec3 cameraPosition;
        Vec3 topLeftRay;
        Vec3 rayStepX;
        Vec3 rayStepY;
        bool projectionParallel = false;
        Vec3 viewForward;
        // One display pixel apart, however small the render size.
        Vec3 displayStepX;
        Vec3 displayStepY;
        double strokeScale = 1.0;
        CpuTraceSettings settings;
        std::int32_t displayWidth = 0;
        std::int32_t displayHeight = 0;
        PixelRect imageRegion;
        PixelRect backdropRegion;
        std::shared_ptr<const RenderScene> scene;
        CurveFrame curveFrame;
        // Exactly one is set.
        std::shared_ptr<const SurfaceCache> reusedCache;
        std::shared_ptr<SurfaceCache> newCache;
        std::vector<Tile> tiles;
        std::atomic<std::uint64_t> nextTile{0};
        std::atomic<std::uint64_t> completedTiles{0};
        std::atomic<std::int64_t> lastPartialPublishMs{0};
        // A tile failed: the job publishes neither its frame nor its cache.
        std::atomic<bool> failed{false};
        std::mutex frameMutex;

        [[nodiscard]] bool finished() const noexcept { return completedTiles.load() >= tiles.size(); }
    };

    CpuRenderer(CpuRendererCallbacks callbacks, const settings::DisplaySettings& settings, CpuRendererHooks hooks);
    ~CpuRenderer() override;
    CpuRenderer(const CpuRenderer&) = delete;
    CpuRenderer& operator=(const CpuRenderer&) = delete;

    void submit(RenderRequest request) override;
    std::shared_ptr<const Frame> latestFrame() const override;
    std::shared_ptr<const application::UiPixelImage> latestImage() const override;
    std::shared_ptr<const application::UiPixelImage> latestBackdropImage() const override;
    bool renderedCamera(Camera& out) const override;
    bool renderedView(RenderedView& out) const override;
    bool isHardwareAccelerated() const override { return false; }
    std::string description() const override;
    RendererStatistics statistics() const override;
    void applySettings(const settings::DisplaySettings& settings) override;

    // The render size of a request of display size W × H.
    static void renderSize(std::int32_t displayWidth, std::int32_t displayHeight, bool reduce, int divisor,
                           std::int32_t maxEdgePixels, std::int32_t& width, std::int32_t& height) noexcept;
    // 32 × 32 tiles, cut at the edges, centre first.
    static std::vector<Tile> frameTiles(std::int32_t width, std::int32_t height);
    // A w × h frame starting as the nearest-neighbour scale of `previous`.
    static std::shared_ptr<Frame> seedFrame(const Frame* previous, std::int32_t width, std::int32_t height);
    // The region of the frame (display pixels, clipped) as R, G, B, A bytes.
    static std::shared_ptr<const application::UiPixelImage> cropImage(const Frame& frame, const PixelRect& region);

private:
    void startThreads(unsigned workerCount);
    void stopThreads() noexcept;
    void renderThread();
    void workerThread();
    // Builds the job of a request (render size w × h, display size W × H).
    std::shared_ptr<RenderJob> renderFrame(const RenderRequest& request, std::int32_t width, std::int32_t height,
                                           std::uint64_t serial);
    // False when the job was replaced before the tile was stored.
    bool renderTile(RenderJob& job, const Tile& tile);
    void finishFrame(RenderJob& job);
    void publishPartialFrame(RenderJob& job);
    void publishFrame(const std::shared_ptr<const Frame>& frame);
    void recordFrameTime(double milliseconds);
    CpuTraceSettings currentTraceSettings() const;
    double smoothedFrameMilliseconds() const;

    CpuRendererCallbacks callbacks_;
    CpuSurfaceTracer tracer_;
    std::shared_ptr<CpuRendererClock> clock_;
    std::function<void(unsigned)> beforeThreadStart_;

    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> requestSerial_{0};
    std::atomic<std::uint64_t> dispatchedSerial_{0};
    SharedSlot<const Frame> latestFrame_;
    SharedSlot<const application::UiPixelImage> latestImage_;
    SharedSlot<const application::UiPixelImage> latestBackdropImage_;
    SharedSlot<const SurfaceCache> surfaceCache_;
    std::atomic<std::uint64_t> tracedFrames_{0};
    std::atomic<std::uint64_t> reusedFrames_{0};

    std::mutex publishMutex_;
    std::mutex requestMutex_;
    std::mutex wakeMutex_;
    std::condition_variable wakeCondition_;
    std::mutex jobMutex_;
    std::condition_variable jobCondition_;
    std::mutex doneMutex_;
    std::condition_variable doneCondition_;

    RenderRequest pending_;
    std::shared_ptr<RenderJob> currentJob_;
    std::uint64_t jobGeneration_ = 0;

    mutable std::mutex statisticsMutex_;
    int resolutionDivisor_ = 4;
    double smoothedMilliseconds_ = 0.0;

    std::atomic<double> ambientLightLevel_{0.025};
    std::atomic<double> sectionCapColour_[3] = {1.0, 0.72, 0.42};
    std::atomic<double> backgroundColour_[3] = {0.0, 0.0, 0.0};
    std::atomic<bool> adaptiveResolution_{false};
    std::atomic<bool> spotlightsVisible_{true};
    std::atomic<bool> shadowsEnabled_{true};

    std::vector<std::thread> workers_;
    std::thread renderThread_;
};

}  // namespace morvi::viewport
