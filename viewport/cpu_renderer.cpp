#include "viewport/cpu_renderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/log/application_log.h"
#include "runtime/log/log_level.h"
#include "runtime/settings/display_settings.h"
#include "viewport/camera_projection.h"
#include "viewport/cpu_renderer_state.h"
#include "viewport/renderer.h"
#include "viewport/scene_colours.h"
#include "viewport/scene_ray_shading.h"
#include "viewport/ui_pixel_image.h"

namespace morvi::viewport {

namespace {

constexpr std::int64_t kFramePacingNanoseconds = 16'000'000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
constexpr std::int64_t kLongestPacingWaitMilliseconds = 86'400'000;
constexpr double kSlowFrameMilliseconds = 15.0;
constexpr double kFastFrameMilliseconds = 7.0;
constexpr std::int64_t kPartialFrameIntervalMs = 32;
// An unfinished interactive job is replaced only after running this many
// smoothed frame times, so that a stream of requests cannot starve it.
constexpr double kReplaceAfterFrameTimes = 4.0;
constexpr int kInitialDivisor = 4;

class SteadyRendererClock final : public CpuRendererClock {
public:
    std::int64_t nowNanoseconds() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::int64_t realWaitNanoseconds(std::int64_t nanoseconds) override { return nanoseconds; }
};

Vec3 traceWithSceneShading(const RenderScene& scene, const SceneRay& ray, const CpuTraceSettings& settings,
                           double& hitDistance) {
    return traceScenePixel(scene, ray, 1, settings.ambientLightLevel, settings.spotlightsVisible, hitDistance,
                           settings.sectionCapColour, settings.shadowsEnabled, settings.backgroundColour,
                           settings.sectionSide);
}

void logRendererFailure(const char* where, const std::exception_ptr& failure) {
    std::string text = where;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        text += ": ";
        text += error.what();
    } catch (...) {
        text += ": unknown failure";
    }
    application::writeLog(application::LogLevel::error, "renderer", text, true);
}

// Wakes a waiter without losing the wake-up: the waiter checks its condition
// under the same mutex, so taking it after the change orders the two.
void notifyAfterChange(std::mutex& mutex, std::condition_variable& condition, bool all) {
    { const std::lock_guard<std::mutex> lock(mutex); }
    if (all) {
        condition.notify_all();
    } else {
        condition.notify_one();
    }
}

}  // namespace

unsigned cpuRendererWorkerCount(unsigned hardwareThreads) noexcept {
    return hardwareThreads >= 3 ? hardwareThreads - 2 : 1;
}

std::unique_ptr<IRenderer> makeCpuRenderer(CpuRendererCallbacks callbacks, const settings::DisplaySettings& settings,
                                           CpuRendererHooks hooks) {
    return std::make_unique<CpuRenderer>(std::move(callbacks), settings, std::move(hooks));
}

CpuRenderer::CpuRenderer(CpuRendererCallbacks callbacks, const settings::DisplaySettings& settings,
                         CpuRendererHooks hooks)
    : callbacks_(std::move(callbacks)),
      tracer_(hooks.tracer ? std::move(hooks.tracer) : CpuSurfaceTracer(traceWithSceneShading)),
      clock_(hooks.clock ? std::move(hooks.clock) : std::make_shared<SteadyRendererClock>()),
      beforeThreadStart_(std::move(hooks.beforeThreadStart)) {
    applySettings(settings);
    const unsigned hardware = hooks.hardwareThreads ? *hooks.hardwareThreads : std::thread::hardware_concurrency();
    startThreads(cpuRendererWorkerCount(hardware));
}

CpuRenderer::~CpuRenderer() { stopThreads(); }

void CpuRenderer::startThreads(unsigned workerCount) {
    try {
        workers_.reserve(workerCount);
        for (unsigned i = 0; i < workerCount; ++i) {
            if (beforeThreadStart_) {
                beforeThreadStart_(i);
            }
            workers_.emplace_back([this] { workerThread(); });
        }
        if (beforeThreadStart_) {
            beforeThreadStart_(workerCount);
        }
        renderThread_ = std::thread([this] { renderThread(); });
    } catch (...) {
        // Joinable threads must not outlive a failed construction.
        stopThreads();
        throw;
    }
}

void CpuRenderer::stopThreads() noexcept {
    stopping_.store(true);
    ++requestSerial_;
    ++dispatchedSerial_;
    notifyAfterChange(wakeMutex_, wakeCondition_, false);
    notifyAfterChange(jobMutex_, jobCondition_, true);
    notifyAfterChange(doneMutex_, doneCondition_, true);
    if (renderThread_.joinable()) {
        renderThread_.join();
    }
    for (std::thread& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

void CpuRenderer::submit(RenderRequest request) {
    if (!request.scene || request.width <= 0 || request.height <= 0) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(requestMutex_);
        pending_ = std::move(request);
        pending_.strokeScale = std::max(pending_.strokeScale, 1.0);
        pending_.maxEdgePixels = std::max(pending_.maxEdgePixels, 0);
        ++requestSerial_;
    }
    notifyAfterChange(wakeMutex_, wakeCondition_, false);
    notifyAfterChange(doneMutex_, doneCondition_, false);
}

std::shared_ptr<const Frame> CpuRenderer::latestFrame() const { return latestFrame_.load(); }

std::shared_ptr<const application::UiPixelImage> CpuRenderer::latestImage() const { return latestImage_.load(); }

std::shared_ptr<const application::UiPixelImage> CpuRenderer::latestBackdropImage() const {
    return latestBackdropImage_.load();
}

bool CpuRenderer::renderedCamera(Camera& out) const {
    const std::shared_ptr<const Frame> frame = latestFrame_.load();
    if (!frame) {
        return false;
    }
    out = frame->camera;
    return true;
}

bool CpuRenderer::renderedView(RenderedView& out) const {
    const std::shared_ptr<const Frame> frame = latestFrame_.load();
    if (!frame || !frame->scene || !frame->baseScene) {
        return false;
    }
    const std::int32_t width = frame->displayWidth > 0 ? frame->displayWidth : frame->width;
    const std::int32_t height = frame->displayHeight > 0 ? frame->displayHeight : frame->height;
    if (width <= 0 || height <= 0) {
        return false;
    }
    out.camera = frame->camera;
    out.scene = frame->scene;
    out.baseScene = frame->baseScene;
    out.width = width;
    out.height = height;
    return true;
}

std::string CpuRenderer::description() const { return "CPU"; }

RendererStatistics CpuRenderer::statistics() const {
    RendererStatistics result;
    {
        const std::lock_guard<std::mutex> lock(statisticsMutex_);
        result.millisecondsPerFrame = smoothedMilliseconds_;
        result.renderScalePercent = adaptiveResolution_.load() ? 100 / resolutionDivisor_ : 100;
    }
    result.tracedFrames = tracedFrames_.load();
    result.reusedFrames = reusedFrames_.load();
    return result;
}

void CpuRenderer::applySettings(const settings::DisplaySettings& settings) {
    adaptiveResolution_.store(settings.adaptiveInteractionResolution);
    spotlightsVisible_.store(settings.spotlightsVisible);
    shadowsEnabled_.store(settings.shadowsEnabled);
    const double ambient = settings.ambientLightLevel;
    ambientLightLevel_.store(ambient > 0.0 ? std::min(ambient, 1.0) : 0.0);
    const Vec3 cap = spotlightColour(settings.sectionCapColour);
    const Vec3 background = backgroundColour(settings.backgroundColour);
    const double capChannels[3] = {cap.x, cap.y, cap.z};
    const double backgroundChannels[3] = {background.x, background.y, background.z};
    for (int i = 0; i < 3; ++i) {
        sectionCapColour_[i].store(capChannels[i]);
        backgroundColour_[i].store(backgroundChannels[i]);
    }
}

CpuTraceSettings CpuRenderer::currentTraceSettings() const {
    CpuTraceSettings settings;
    settings.ambientLightLevel = ambientLightLevel_.load();
    settings.sectionCapColour = {sectionCapColour_[0].load(), sectionCapColour_[1].load(), sectionCapColour_[2].load()};
    settings.spotlightsVisible = spotlightsVisible_.load();
    settings.shadowsEnabled = shadowsEnabled_.load();
    settings.backgroundColour = {backgroundColour_[0].load(), backgroundColour_[1].load(), backgroundColour_[2].load()};
    return settings;
}

double CpuRenderer::smoothedFrameMilliseconds() const {
    const std::lock_guard<std::mutex> lock(statisticsMutex_);
    return smoothedMilliseconds_;
}

void CpuRenderer::renderSize(std::int32_t displayWidth, std::int32_t displayHeight, bool reduce, int divisor,
                             std::int32_t maxEdgePixels, std::int32_t& width, std::int32_t& height) noexcept {
    width = displayWidth;
    height = displayHeight;
    if (reduce) {
        width = std::max(1, displayWidth / divisor);
        height = std::max(1, displayHeight / divisor);
    }
    const std::int32_t longest = std::max(width, height);
    if (maxEdgePixels > 0 && longest > maxEdgePixels) {
        // In floating point: in integers 1024 / 2560 would be 0.
        const double scale = double(maxEdgePixels) / double(longest);
        width = std::max(1, static_cast<std::int32_t>(std::lround(width * scale)));
        height = std::max(1, static_cast<std::int32_t>(std::lround(height * scale)));
    }
}

void CpuRenderer::renderThread() {
    std::uint64_t lastSerial = 0;
    std::int64_t lastDispatch = 0;
    std::uint64_t recordedJobSerial = 0;
    while (!stopping_.load()) {
        {
            std::unique_lock<std::mutex> lock(wakeMutex_);
            wakeCondition_.wait(lock, [&] { return stopping_.load() || requestSerial_.load() != lastSerial; });
        }
        // At most one job every 16 ms; waking early only re-checks the time.
        {
            std::unique_lock<std::mutex> lock(wakeMutex_);
            while (!stopping_.load()) {
                const std::int64_t remaining = lastDispatch + kFramePacingNanoseconds - clock_->nowNanoseconds();
                if (remaining <= 0) {
                    break;
                }
                const std::int64_t milliseconds = std::min(
                    (remaining + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond,
                    kLongestPacingWaitMilliseconds);
                wakeCondition_.wait_for(lock, std::chrono::nanoseconds(clock_->realWaitNanoseconds(
                                                  milliseconds * kNanosecondsPerMillisecond)));
            }
        }
        if (stopping_.load()) {
            break;
        }
        const std::uint64_t serial = requestSerial_.load();
        RenderRequest request;
        {
            const std::lock_guard<std::mutex> lock(requestMutex_);
            request = pending_;
        }

        std::shared_ptr<RenderJob> running;
        {
            const std::lock_guard<std::mutex> lock(jobMutex_);
            running = currentJob_;
        }
        if (running && running->interactive && !running->finished()) {
            const double elapsed = double(clock_->nowNanoseconds() - running->startTime) / 1e6;
            // A job slower than 15 ms lowers the resolution before it ends.
            if (elapsed >= kSlowFrameMilliseconds && recordedJobSerial != running->serial) {
                recordedJobSerial = running->serial;
                recordFrameTime(elapsed);
            }
            const double patience = kReplaceAfterFrameTimes * smoothedFrameMilliseconds();
            if (elapsed < patience) {
                const std::int64_t deadline = running->startTime + static_cast<std::int64_t>(patience * 1e6);
                std::unique_lock<std::mutex> lock(doneMutex_);
                while (!stopping_.load() && !running->finished()) {
                    const std::int64_t remaining = deadline - clock_->nowNanoseconds();
                    if (remaining <= 0) {
                        break;
                    }
                    doneCondition_.wait_for(lock, std::chrono::nanoseconds(clock_->realWaitNanoseconds(remaining)));
                }
                continue;  // the request is still pending: take the newest one
            }
        }

        std::int32_t width = 0;
        std::int32_t height = 0;
        int divisor = kInitialDivisor;
        const bool reduce = request.interactive && adaptiveResolution_.load();
        if (reduce) {
            const std::lock_guard<std::mutex> lock(statisticsMutex_);
            divisor = resolutionDivisor_;
        }
        renderSize(request.width, request.height, reduce, divisor, request.maxEdgePixels, width, height);

        std::shared_ptr<RenderJob> job;
        try {
            job = renderFrame(request, width, height, serial);
        } catch (...) {
            // The previous frame stays on screen; the next request tries again.
            logRendererFailure("A frame could not be prepared", std::current_exception());
            lastSerial = serial;
            continue;
        }
        // Read before the workers can see the job: pacing counts from the
        // dispatch, not from whenever this thread runs again.
        lastDispatch = clock_->nowNanoseconds();
        {
            const std::lock_guard<std::mutex> lock(jobMutex_);
            currentJob_ = job;
            dispatchedSerial_.store(serial);
            ++jobGeneration_;
        }
        jobCondition_.notify_all();
        lastSerial = serial;

        std::unique_lock<std::mutex> lock(doneMutex_);
        doneCondition_.wait(lock, [&] {
            return stopping_.load() || requestSerial_.load() != serial || job->finished();
        });
    }
}

void CpuRenderer::workerThread() {
    if (callbacks_.workerStarted) {
        callbacks_.workerStarted();
    }
    std::uint64_t lastGeneration = 0;
    while (true) {
        std::shared_ptr<RenderJob> job;
        {
            std::unique_lock<std::mutex> lock(jobMutex_);
            jobCondition_.wait(lock, [&] { return stopping_.load() || jobGeneration_ != lastGeneration; });
            if (stopping_.load()) {
                return;
            }
            lastGeneration = jobGeneration_;
            job = currentJob_;
        }
        if (!job) {
            continue;
        }
        const std::uint64_t tileCount = job->tiles.size();
        while (!stopping_.load() && dispatchedSerial_.load() == job->serial) {
            const std::uint64_t index = job->nextTile.fetch_add(1);
            if (index >= tileCount) {
                break;
            }
            bool stored = true;
            try {
                stored = renderTile(*job, job->tiles[index]);
            } catch (...) {
                // The tile still counts, or the render thread would wait for
                // it forever; the job then publishes nothing.
                logRendererFailure("A frame tile could not be rendered", std::current_exception());
                job->failed.store(true);
            }
            if (!stored) {
                break;
            }
            const std::uint64_t done = job->completedTiles.fetch_add(1) + 1;
            if (done == tileCount) {
                finishFrame(*job);
                break;
            }
            if (job->interactive || job->failed.load() || dispatchedSerial_.load() != job->serial) {
                continue;
            }
            const std::int64_t nowMs = clock_->nowNanoseconds() / kNanosecondsPerMillisecond;
            std::int64_t last = job->lastPartialPublishMs.load();
            if (nowMs - last > kPartialFrameIntervalMs && job->lastPartialPublishMs.compare_exchange_strong(last, nowMs)) {
                publishPartialFrame(*job);
            }
        }
    }
}

void CpuRenderer::finishFrame(RenderJob& job) {
    const bool failed = job.failed.load();
    if (!failed && job.interactive && !job.reusedCache) {
        recordFrameTime(double(clock_->nowNanoseconds() - job.startTime) / 1e6);
    }
    {
        const std::lock_guard<std::mutex> lock(publishMutex_);
        if (!failed && dispatchedSerial_.load() == job.serial) {
            if (job.newCache) {
                surfaceCache_.store(job.newCache);
                ++tracedFrames_;
            } else {
                ++reusedFrames_;
            }
            job.frame->camera = job.camera;
            publishFrame(job.frame);
        }
    }
    notifyAfterChange(doneMutex_, doneCondition_, true);
}

void CpuRenderer::publishPartialFrame(RenderJob& job) {
    const std::lock_guard<std::mutex> publishLock(publishMutex_);
    if (dispatchedSerial_.load() != job.serial || job.finished()) {
        return;
    }
    auto partial = std::make_shared<Frame>();
    {
        const std::lock_guard<std::mutex> frameLock(job.frameMutex);
        partial->width = job.frame->width;
        partial->height = job.frame->height;
        partial->pixels = job.frame->pixels;
        partial->displayWidth = job.frame->displayWidth;
        partial->displayHeight = job.frame->displayHeight;
        partial->imageRegion = job.frame->imageRegion;
        partial->backdropRegion = job.frame->backdropRegion;
    }
    const std::shared_ptr<const Frame> previous = latestFrame_.load();
    partial->camera = previous ? previous->camera : job.camera;
    if (dispatchedSerial_.load() == job.serial && !job.finished()) {
        publishFrame(partial);
    }
}

void CpuRenderer::publishFrame(const std::shared_ptr<const Frame>& frame) {
    latestImage_.store(cropImage(*frame, frame->imageRegion));
    latestBackdropImage_.store(cropImage(*frame, frame->backdropRegion));
    latestFrame_.store(frame);
    if (callbacks_.frameReady) {
        callbacks_.frameReady();
    }
}

std::shared_ptr<const application::UiPixelImage> CpuRenderer::cropImage(const Frame& frame, const PixelRect& region) {
    const std::int64_t displayWidth = frame.displayWidth > 0 ? frame.displayWidth : frame.width;
    const std::int64_t displayHeight = frame.displayHeight > 0 ? frame.displayHeight : frame.height;
    const std::int64_t x0 = std::clamp<std::int64_t>(region.x, 0, displayWidth);
    const std::int64_t y0 = std::clamp<std::int64_t>(region.y, 0, displayHeight);
    const std::int64_t x1 = std::clamp<std::int64_t>(std::int64_t(region.x) + region.width, x0, displayWidth);
    const std::int64_t y1 = std::clamp<std::int64_t>(std::int64_t(region.y) + region.height, y0, displayHeight);
    if (frame.pixels.empty() || frame.width <= 0 || frame.height <= 0 || x1 <= x0 || y1 <= y0) {
        return nullptr;
    }
    auto image = std::make_shared<application::UiPixelImage>();
    image->width = static_cast<std::int32_t>(x1 - x0);
    image->height = static_cast<std::int32_t>(y1 - y0);
    image->pixels.resize(std::size_t(image->width) * std::size_t(image->height));
    // 64-bit products: a 20,000-pixel display times a 200,000-pixel width
    // overflows 32 bits.
    for (std::int64_t r = 0; r < image->height; ++r) {
        const std::int64_t sourceY = std::min((r + y0) * frame.height / displayHeight, std::int64_t(frame.height) - 1);
        for (std::int64_t c = 0; c < image->width; ++c) {
            const std::int64_t sourceX = std::min((c + x0) * frame.width / displayWidth, std::int64_t(frame.width) - 1);
            const std::uint32_t value = frame.pixels[std::size_t(sourceY * frame.width + sourceX)];
            const std::uint32_t red = (value >> 16) & 0xFFu;
            const std::uint32_t green = (value >> 8) & 0xFFu;
            const std::uint32_t blue = value & 0xFFu;
            // Bytes R, G, B, A in memory order on this little-endian platform.
            image->pixels[std::size_t(r * image->width + c)] = red | green << 8 | blue << 16 | 0xFFu << 24;
        }
    }
    return image;
}

void CpuRenderer::recordFrameTime(double milliseconds) {
    {
        const std::lock_guard<std::mutex> lock(statisticsMutex_);
        smoothedMilliseconds_ =
            smoothedMilliseconds_ == 0.0 ? milliseconds : 0.75 * smoothedMilliseconds_ + 0.25 * milliseconds;
        const bool adaptive = adaptiveResolution_.load();
        if (adaptive && smoothedMilliseconds_ > kSlowFrameMilliseconds) {
            resolutionDivisor_ = resolutionDivisor_ == 4 ? 6 : 8;
        } else if (adaptive && smoothedMilliseconds_ < kFastFrameMilliseconds) {
            resolutionDivisor_ = resolutionDivisor_ == 8 ? 6 : 4;
        }
    }
    if (callbacks_.statisticsChanged) {
        callbacks_.statisticsChanged();
    }
}

}  // namespace morvi::viewport
