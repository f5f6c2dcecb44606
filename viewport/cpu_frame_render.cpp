// One software frame: the job a request becomes, its tiles, and the pixels of
// a tile. Traced surface colours and depths are kept per pixel, so a frame in
// which only curves changed composites again without tracing.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "viewport/camera.h"
#include "viewport/camera_projection.h"
#include "viewport/cpu_renderer_state.h"
#include "viewport/curve_compositing.h"
#include "viewport/curve_frame.h"
#include "viewport/display_colour.h"
#include "viewport/render_scene.h"
#include "viewport/renderer.h"
#include "viewport/scene_comparison.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

constexpr std::int32_t kTileSize = 32;

bool cacheServesJob(const CpuRenderer::SurfaceCache& cache, const CpuRenderer::RenderJob& job, std::int32_t width,
                    std::int32_t height) {
    if (!cache.scene || !job.scene) {
        return false;
    }
    const CpuTraceSettings& a = cache.settings;
    const CpuTraceSettings& b = job.settings;
    // A NaN never matches, so a camera or colour with one always traces.
    const bool sameKey = cache.camera == job.camera && cache.renderWidth == width && cache.renderHeight == height &&
                         cache.displayWidth == job.displayWidth && cache.displayHeight == job.displayHeight &&
                         cache.strokeScale == job.strokeScale && a.ambientLightLevel == b.ambientLightLevel &&
                         a.sectionCapColour == b.sectionCapColour && a.spotlightsVisible == b.spotlightsVisible &&
                         a.shadowsEnabled == b.shadowsEnabled && a.backgroundColour == b.backgroundColour;
    if (!sameKey) {
        return false;
    }
    return cache.scene == job.scene || sameShadingInputs(*cache.scene, *job.scene);
}

}  // namespace

std::vector<CpuRenderer::Tile> CpuRenderer::frameTiles(std::int32_t width, std::int32_t height) {
    std::vector<Tile> tiles;
    for (std::int32_t y0 = 0; y0 < height; y0 += kTileSize) {
        for (std::int32_t x0 = 0; x0 < width; x0 += kTileSize) {
            Tile tile;
            tile.x0 = x0;
            tile.y0 = y0;
            tile.x1 = std::min(x0 + kTileSize, width);
            tile.y1 = std::min(y0 + kTileSize, height);
            const double dx = (tile.x0 + tile.x1) / 2.0 - width / 2.0;
            const double dy = (tile.y0 + tile.y1) / 2.0 - height / 2.0;
            tile.priority = dx * dx + dy * dy;
            tiles.push_back(tile);
        }
    }
    // Centre first, so progressive frames show the middle of the view early.
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const Tile& a, const Tile& b) { return a.priority < b.priority; });
    return tiles;
}

std::shared_ptr<Frame> CpuRenderer::seedFrame(const Frame* previous, std::int32_t width, std::int32_t height) {
    auto frame = std::make_shared<Frame>();
    frame->width = width;
    frame->height = height;
    frame->pixels.assign(std::size_t(width) * std::size_t(height), 0u);
    if (previous == nullptr || previous->pixels.empty() || previous->width <= 0 || previous->height <= 0 ||
        previous->pixels.size() < std::size_t(previous->width) * std::size_t(previous->height)) {
        return frame;
    }
    const std::int64_t oldWidth = previous->width;
    const std::int64_t oldHeight = previous->height;
    for (std::int64_t y = 0; y < height; ++y) {
        // 64-bit products: y · h′ overflows 32 bits on large frames.
        const std::int64_t sourceY = std::min(y * oldHeight / height, oldHeight - 1);
        for (std::int64_t x = 0; x < width; ++x) {
            const std::int64_t sourceX = std::min(x * oldWidth / width, oldWidth - 1);
            frame->pixels[std::size_t(y * width + x)] = previous->pixels[std::size_t(sourceY * oldWidth + sourceX)];
        }
    }
    return frame;
}

std::shared_ptr<CpuRenderer::RenderJob> CpuRenderer::renderFrame(const RenderRequest& request, std::int32_t width,
                                                                 std::int32_t height, std::uint64_t serial) {
    auto job = std::make_shared<RenderJob>();
    job->serial = serial;
    const std::shared_ptr<const Frame> previous = latestFrame_.load();
    job->frame = seedFrame(previous.get(), width, height);

    job->camera = request.camera;
    job->interactive = request.interactive;
    job->startTime = clock_->nowNanoseconds();
    job->scene = request.scene;
    job->displayWidth = request.width;
    job->displayHeight = request.height;
    job->imageRegion = request.imageRegion;
    job->backdropRegion = request.backdropRegion;
    job->strokeScale = request.strokeScale;
    Frame& frame = *job->frame;
    frame.scene = request.scene;
    frame.baseScene = request.baseScene;
    frame.displayWidth = request.width;
    frame.displayHeight = request.height;
    frame.imageRegion = request.imageRegion;
    frame.backdropRegion = request.backdropRegion;

    const Camera& camera = request.camera;
    const double backoff = orthographicBackoff(camera, *request.scene);
    const CameraRayGrid grid(camera, backoff, width, height);
    job->cameraPosition = grid.cameraPosition;
    job->topLeftRay = grid.topLeftRay;
    job->rayStepX = grid.rayStepX;
    job->rayStepY = grid.rayStepY;
    job->projectionParallel = grid.projectionParallel;
    job->viewForward = grid.cameraForward;
    const CameraRayGrid displayGrid(camera, backoff, request.width, request.height);
    job->displayStepX = displayGrid.rayStepX;
    job->displayStepY = displayGrid.rayStepY;

    job->settings = currentTraceSettings();
    const SectionPlane& section = request.scene->sectionPlane;
    job->settings.sectionSide = dot(job->cameraPosition - section.point, section.normal) >= 0.0 ? 1.0 : -1.0;

    CurveBuildResult curves = buildCurveFrame(*request.scene, camera, width, height, request.width, request.height,
                                              standardCurveRendererLimits(), CurveCancellation{});
    if (curves.status == 0) {
        job->curveFrame = std::move(curves.frame);
    }

    const std::shared_ptr<const SurfaceCache> cache = surfaceCache_.load();
    if (cache && cacheServesJob(*cache, *job, width, height)) {
        job->reusedCache = cache;
    } else {
        auto fresh = std::make_shared<SurfaceCache>();
        fresh->scene = request.scene;
        fresh->camera = camera;
        fresh->renderWidth = width;
        fresh->renderHeight = height;
        fresh->displayWidth = request.width;
        fresh->displayHeight = request.height;
        fresh->strokeScale = request.strokeScale;
        fresh->settings = job->settings;
        fresh->samples.assign(std::size_t(width) * std::size_t(height) * 4, 0.0f);
        job->newCache = std::move(fresh);
    }
    job->tiles = frameTiles(width, height);
    return job;
}

bool CpuRenderer::renderTile(RenderJob& job, const Tile& tile) {
    std::uint32_t buffer[kTileSize * kTileSize];
    const std::int32_t width = job.frame->width;
    const std::int32_t tileWidth = tile.x1 - tile.x0;
    for (std::int32_t y = tile.y0; y < tile.y1; ++y) {
        if (dispatchedSerial_.load() != job.serial) {
            return false;
        }
        Vec3 v = job.topLeftRay + job.rayStepY * double(y) + job.rayStepX * double(tile.x0);
        for (std::int32_t x = tile.x0; x < tile.x1; ++x, v += job.rayStepX) {
            const std::size_t index = std::size_t(y) * std::size_t(width) + std::size_t(x);
            float sample[4];
            if (job.reusedCache) {
                std::copy_n(job.reusedCache->samples.data() + 4 * index, 4, sample);
            } else {
                SceneRay ray;
                if (job.projectionParallel) {
                    ray.origin = job.cameraPosition + v;
                    ray.direction = job.viewForward;
                    ray.adjacentDirectionX = job.viewForward;
                    ray.adjacentDirectionY = job.viewForward;
                    ray.adjacentOffsetX = job.displayStepX;
                    ray.adjacentOffsetY = job.displayStepY;
                } else {
                    ray.origin = job.cameraPosition;
                    ray.direction = normalized(v);
                    ray.adjacentDirectionX = normalized(v + job.displayStepX);
                    ray.adjacentDirectionY = normalized(v + job.displayStepY);
                }
                ray.strokeScale = job.strokeScale;
                double hitDistance = std::numeric_limits<double>::infinity();
                const Vec3 radiance = tracer_(*job.scene, ray, job.settings, hitDistance);
                const double depth = hitDistance * dot(ray.direction, job.viewForward);
                sample[0] = static_cast<float>(radiance.x);
                sample[1] = static_cast<float>(radiance.y);
                sample[2] = static_cast<float>(radiance.z);
                sample[3] = static_cast<float>(depth);
                std::copy_n(sample, 4, job.newCache->samples.data() + 4 * index);
            }
            // Always from the stored floats, so a frame that reuses the cache
            // equals the frame that filled it pixel for pixel.
            const Vec3 colour = compositeCurvePixel(job.curveFrame, x, y, sample[3], {sample[0], sample[1], sample[2]});
            buffer[(y - tile.y0) * kTileSize + (x - tile.x0)] = packedDisplayColour(colour);
        }
    }
    if (dispatchedSerial_.load() != job.serial) {
        return false;
    }
    const auto copyRows = [&] {
        for (std::int32_t y = tile.y0; y < tile.y1; ++y) {
            std::copy_n(buffer + (y - tile.y0) * kTileSize, tileWidth,
                        job.frame->pixels.data() + std::size_t(y) * std::size_t(width) + std::size_t(tile.x0));
        }
    };
    // No partial frame of an interactive job is ever copied, so nothing reads
    // its pixels before the job completes.
    if (job.interactive) {
        copyRows();
        return true;
    }
    const std::lock_guard<std::mutex> lock(job.frameMutex);
    if (dispatchedSerial_.load() != job.serial) {
        return false;
    }
    copyRows();
    return true;
}

}  // namespace morvi::viewport
