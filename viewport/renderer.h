#pragma once
// The one boundary between the main window and a renderer. The window owns
// one renderer, submits a request whenever the view must change, and reads
// back what was drawn; every read may be called at any time from the
// user-interface thread and never waits for a frame. Frames, images and
// scenes cross threads only through atomic shared pointers or under mutexes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewport/camera.h"

namespace morvi::settings {
struct DisplaySettings;
}

namespace morvi::application {
struct UiPixelImage;
}

namespace morvi::viewport {

struct RenderScene;

// Display pixels, (0, 0) at the top left.
struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct RenderRequest {
    Camera camera;
    // The scene to draw, with all decorations.
    std::shared_ptr<const RenderScene> scene;
    // Display size of the viewport.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The view is moving: a renderer may lower its resolution and skips
    // progressive frames.
    bool interactive = false;
    // Copied into the latest image after each frame; empty: no image.
    PixelRect imageRegion;
    // Display pixels per point; edge lines widen with it.
    double strokeScale = 1.0;
    PixelRect backdropRegion;
    // The window's undecorated scene, carried along for picking.
    std::shared_ptr<const RenderScene> baseScene;
    // Above 0: neither side of the software render size exceeds it.
    std::int32_t maxEdgePixels = 0;
};

// A software frame, shared read-only once published.
struct Frame {
    // The render size; smaller than the display size under adaptive
    // resolution or an edge limit.
    std::int32_t width = 0;
    std::int32_t height = 0;
    Camera camera;
    // width × height values 0x00RRGGBB (sRGB), rows top-down.
    std::vector<std::uint32_t> pixels;
    std::int32_t displayWidth = 0;
    std::int32_t displayHeight = 0;
    PixelRect imageRegion;
    PixelRect backdropRegion;
    // Both empty in a partial (progressive) frame.
    std::shared_ptr<const RenderScene> scene;
    std::shared_ptr<const RenderScene> baseScene;
};

struct RenderedView {
    Camera camera;
    std::shared_ptr<const RenderScene> scene;
    std::shared_ptr<const RenderScene> baseScene;
    // Display size of the frame.
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct RendererStatistics {
    // Smoothed frame time.
    double millisecondsPerFrame = 0.0;
    // Linear render scale while interacting; 100 with adaptive resolution off.
    std::int32_t renderScalePercent = 100;
    // Complete frames whose surfaces were traced afresh.
    std::uint64_t tracedFrames = 0;
    // Complete frames that reused an earlier frame's traced surfaces.
    std::uint64_t reusedFrames = 0;
};

class IRenderer {
public:
    // Stops the renderer's threads and joins them before returning.
    virtual ~IRenderer() = default;

    // Replaces the pending request and wakes the render thread; ignored when
    // the scene is empty or the size is not positive. Never blocks on
    // rendering.
    virtual void submit(RenderRequest request) = 0;
    virtual std::shared_ptr<const Frame> latestFrame() const = 0;
    virtual std::shared_ptr<const application::UiPixelImage> latestImage() const = 0;
    virtual std::shared_ptr<const application::UiPixelImage> latestBackdropImage() const = 0;
    // The camera of the last published frame; false when there is none.
    virtual bool renderedCamera(Camera& out) const = 0;
    // Camera, scenes and display size of the last complete frame.
    virtual bool renderedView(RenderedView& out) const = 0;
    virtual bool isHardwareAccelerated() const = 0;
    // "CPU" for the software renderer.
    virtual std::string description() const = 0;
    virtual RendererStatistics statistics() const = 0;
    // Takes the display settings the renderer uses; the next frame uses them.
    virtual void applySettings(const settings::DisplaySettings& settings) = 0;

protected:
    IRenderer() = default;
    IRenderer(const IRenderer&) = default;
    IRenderer& operator=(const IRenderer&) = default;
};

// "CPU  |  100% render scale  |  16.0 ms/frame": the status line.
[[nodiscard]] std::string rendererStatusText(const std::string& description, const RendererStatistics& statistics);

}  // namespace morvi::viewport
