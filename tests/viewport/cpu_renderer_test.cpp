#include "runtime/settings/display_settings.h"
#include "tests/viewport/cpu_renderer_fixtures.h"
#include "tests/viewport/support/render_mesh_fixtures.h"
#include "viewport/camera_projection.h"
#include "viewport/cpu_renderer.h"
#include "viewport/cpu_renderer_state.h"
#include "viewport/display_colour.h"
#include "viewport/render_scene.h"
#include "viewport/render_curve.h"
#include "viewport/renderer.h"
#include "viewport/ui_pixel_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace morvi::viewport {
namespace {

using test::CountedRenderer;
using test::kMillisecond;
using test::makeTestRequest;
using test::makeTestScene;

Vec3 colourTracer(const RenderScene&, const SceneRay& ray, const CpuTraceSettings&, double& hitDistance) {
    hitDistance = 5.0;
    return test::rayColour(ray);
}

std::shared_ptr<const Frame> completeFrame(CountedRenderer& counted, std::uint64_t frames) {
    EXPECT_TRUE(counted.waitForCompleteFrames(frames));
    return counted.renderer->latestFrame();
}

// Every pixel is the tracer's colour for the ray through its centre, and the
// worker count changes nothing.
TEST(CpuRenderer, FramesAreTheTracedPictureWhateverTheWorkerCount) {
    const auto scene = makeTestScene();
    const RenderRequest request = makeTestRequest(scene, 150, 70);
    CountedRenderer one(colourTracer, 3);
    CountedRenderer six(colourTracer, 8);
    one.submitPaced(request);
    six.submitPaced(request);
    const auto a = completeFrame(one, 1);
    const auto b = completeFrame(six, 1);
    ASSERT_TRUE(a && b);
    // A worker that found no tile left may still be starting.
    EXPECT_TRUE(CountedRenderer::waitFor([&] { return six.workersStarted.load() == 6; }));
    EXPECT_EQ(one.workersStarted.load(), 1);
    ASSERT_EQ(a->pixels.size(), 150u * 70u);
    test::writeFramePng(*a, "one_worker");
    test::writeFramePng(*b, "six_workers");
    EXPECT_EQ(a->pixels, b->pixels);
    int differing = 0;
    for (int j = 0; j < 70; ++j) {
        for (int i = 0; i < 150; ++i) {
            const SceneRay ray = pickRay(request.camera, (2.0 * i + 1) / 150 - 1, 1 - (2.0 * j + 1) / 70, 150.0 / 70,
                                    request.camera.distance);
            const std::uint32_t expected = packedDisplayColour(test::rayColour(ray));
            const std::uint32_t actual = a->pixels[std::size_t(j) * 150 + i];
            for (int shift : {0, 8, 16}) {
                differing += std::abs(int((expected >> shift) & 0xFF) - int((actual >> shift) & 0xFF)) > 1 ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(CpuRenderer, SurfaceCacheIsReusedOnlyForTheSameTracingInputs) {
    std::atomic<int> traced{0};
    CountedRenderer counted([&](const RenderScene& s, const SceneRay& r, const CpuTraceSettings& t, double& d) {
        ++traced;
        return colourTracer(s, r, t, d);
    });
    const auto scene = makeTestScene();
    const RenderRequest request = makeTestRequest(scene, 40, 30);
    counted.submitPaced(request);
    const auto first = completeFrame(counted, 1);
    const int tracedOnce = traced.load();
    EXPECT_EQ(tracedOnce, 40 * 30);
    counted.submitPaced(request);
    const auto second = completeFrame(counted, 2);
    EXPECT_EQ(counted.renderer->statistics().reusedFrames, 1u);
    EXPECT_EQ(traced.load(), tracedOnce) << "a reused frame traces nothing";
    EXPECT_EQ(first->pixels, second->pixels);
    EXPECT_NE(first, second);

    // A copy of a published scene keeps its revision and the same surfaces.
    auto copy = std::make_shared<RenderScene>(*scene);
    counted.submitPaced(makeTestRequest(copy, 40, 30));
    completeFrame(counted, 3);
    EXPECT_EQ(counted.renderer->statistics().reusedFrames, 2u);

    // Republished with new curves: a new revision, the same surfaces.
    counted.submitPaced(makeTestRequest(scene->withCurves({RenderCurve{}}), 40, 30));
    completeFrame(counted, 4);
    EXPECT_EQ(counted.renderer->statistics().reusedFrames, 3u);

    struct Change {
        const char* what;
        std::function<void(RenderRequest&, settings::DisplaySettings&)> apply;
    };
    const Change changes[] = {
        {"camera distance", [](RenderRequest& r, settings::DisplaySettings&) { r.camera.distance = 9; }},
        {"ambient light", [](RenderRequest&, settings::DisplaySettings& s) { s.ambientLightLevel = 0.5; }},
        {"background", [](RenderRequest&, settings::DisplaySettings& s) { s.backgroundColour = "navy"; }},
        {"section cap colour", [](RenderRequest&, settings::DisplaySettings& s) { s.sectionCapColour = "red"; }},
        {"shadows", [](RenderRequest&, settings::DisplaySettings& s) { s.shadowsEnabled = false; }},
        {"spotlights", [](RenderRequest&, settings::DisplaySettings& s) { s.spotlightsVisible = true; }},
        {"render size", [](RenderRequest& r, settings::DisplaySettings&) { r.width = 41; }},
        {"scene", [](RenderRequest& r, settings::DisplaySettings&) { r.scene = r.scene->withViewMode(3); }},
    };
    std::uint64_t frames = 4;
    for (const Change& change : changes) {
        RenderRequest changed = request;
        settings::DisplaySettings settings = CountedRenderer::plainSettings();
        change.apply(changed, settings);
        counted.renderer->applySettings(settings);
        const std::uint64_t tracedBefore = counted.renderer->statistics().tracedFrames;
        counted.submitPaced(changed);
        completeFrame(counted, ++frames);
        EXPECT_EQ(counted.renderer->statistics().tracedFrames, tracedBefore + 1) << change.what;
        // Back to the first inputs, so each change is measured alone.
        counted.renderer->applySettings(CountedRenderer::plainSettings());
        counted.submitPaced(request);
        completeFrame(counted, ++frames);
    }
}

// A traced box with its twelve edges as document edge curves: the edges in
// front are drawn over the surfaces, the three behind the box are not, and
// pixels away from every edge are the traced surfaces alone.
TEST(CpuRenderer, CurvesAreCompositedOverTheTracedFrame) {
    std::vector<RenderDocumentMesh> meshes{test::boxMesh({-1.0, -1.0, -1.0}, {1.0, 1.0, 1.0}, 1)};
    const std::shared_ptr<const RenderScene> bare = makeDocumentScene(std::move(meshes));
    std::vector<RenderCurve> edges;
    std::vector<std::pair<Vec3, Vec3>> ends;
    for (int a = 0; a < 8; ++a) {
        for (const int bit : {1, 2, 4}) {
            const int b = a | bit;
            if (b == a) continue;
            const auto corner = [](int i) { return Vec3{i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0}; };
            RenderCurve edge;
            edge.width = 2.0;
            edge.colour = {0.9, 0.05, 0.05};
            edge.samples = {{corner(a), 0.0, 0.0}, {corner(b), 1.0, 2.0}};
            edges.push_back(edge);
            ends.emplace_back(corner(a), corner(b));
        }
    }
    const std::shared_ptr<const RenderScene> withEdges = bare->withCurves(edges);
    CountedRenderer counted(CpuSurfaceTracer{}, 3);
    const int width = 160;
    const int height = 120;
    RenderRequest request = makeTestRequest(bare, width, height);
    request.camera = Camera();
    counted.submitPaced(request);
    const auto plain = completeFrame(counted, 1);
    request.scene = withEdges;
    counted.submitPaced(request);
    const auto drawn = completeFrame(counted, 2);
    ASSERT_TRUE(plain && drawn);
    test::writeFramePng(*drawn, "box_edges_over_traced_frame");
    const Camera& camera = request.camera;
    const auto pixelOf = [&](const Vec3& p, double& x, double& y) {
        const ProjectedPoint n = camera.project(p, double(width) / height, camera.distance, 0.0);
        x = (n.x * 0.5 + 0.5) * width - 0.5;
        y = (0.5 - n.y * 0.5) * height - 0.5;
    };
    const Vec3 eye = camera.perspectiveEye();
    int frontEdges = 0;
    int hiddenEdges = 0;
    for (const auto& [a, b] : ends) {
        double x, y;
        const Vec3 middle = (a + b) * 0.5;
        pixelOf(middle, x, y);
        const std::size_t index = std::size_t(std::lround(y)) * width + std::size_t(std::lround(x));
        // An edge is hidden when both faces meeting at it face away from the eye.
        int facing = 0;
        for (const Vec3 normal : {Vec3{a.x == b.x ? a.x : 0.0, 0, 0}, Vec3{0, a.y == b.y ? a.y : 0.0, 0},
                                  Vec3{0, 0, a.z == b.z ? a.z : 0.0}}) {
            if (normal.length() > 0 && dot(normal, eye - middle) > 0) ++facing;
        }
        if (facing == 0) {
            ++hiddenEdges;
            EXPECT_EQ(drawn->pixels[index], plain->pixels[index]) << "hidden edge drawn at " << x << ", " << y;
        } else {
            ++frontEdges;
            const std::uint32_t pixel = drawn->pixels[index];
            EXPECT_GT((pixel >> 16) & 0xFF, 200u) << x << ", " << y;
            EXPECT_LT((pixel >> 8) & 0xFF, 100u) << x << ", " << y;
        }
    }
    EXPECT_EQ(hiddenEdges, 3);
    EXPECT_EQ(frontEdges, 9);
    int away = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double nearest = 1e9;
            for (const auto& [a, b] : ends) {
                double ax, ay, bx, by;
                pixelOf(a, ax, ay);
                pixelOf(b, bx, by);
                const double dx = bx - ax;
                const double dy = by - ay;
                const double f = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                nearest = std::min(nearest, std::hypot(x - ax - f * dx, y - ay - f * dy));
            }
            if (nearest < 2.5) continue;
            ++away;
            const std::size_t index = std::size_t(y) * width + std::size_t(x);
            ASSERT_EQ(drawn->pixels[index], plain->pixels[index]) << x << ", " << y;
        }
    }
    EXPECT_GT(away, width * height / 2);
}

TEST(CpuRenderer, RenderSizeFollowsDivisorAndEdgeLimit) {
    struct Case {
        int displayWidth, displayHeight;
        bool reduce;
        int divisor, maxEdge, width, height;
    };
    const Case cases[] = {
        {1000, 601, true, 4, 0, 250, 150},  {2560, 1440, false, 4, 1024, 1024, 576},
        {1000, 601, false, 4, 0, 1000, 601}, {3, 2, true, 8, 0, 1, 1},
        {2560, 1440, true, 6, 256, 256, 144}, {640, 480, false, 4, 1024, 640, 480},
    };
    for (const Case& c : cases) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        CpuRenderer::renderSize(c.displayWidth, c.displayHeight, c.reduce, c.divisor, c.maxEdge, width, height);
        EXPECT_EQ(width, c.width) << c.displayWidth << "x" << c.displayHeight;
        EXPECT_EQ(height, c.height) << c.displayWidth << "x" << c.displayHeight;
    }
    CountedRenderer counted(colourTracer);
    RenderRequest request = makeTestRequest(makeTestScene(), 2560, 1440);
    request.maxEdgePixels = 1024;
    counted.submitPaced(request);
    const auto frame = completeFrame(counted, 1);
    test::writeFramePng(*frame, "edge_limited_1024");
    EXPECT_EQ(frame->width, 1024);
    EXPECT_EQ(frame->height, 576);
    EXPECT_EQ(frame->displayWidth, 2560);
}

TEST(CpuRenderer, TilesCoverTheFrameCentreFirst) {
    const auto strip = CpuRenderer::frameTiles(33, 1);
    ASSERT_EQ(strip.size(), 2u);
    EXPECT_EQ(strip[0].x0, 0);
    EXPECT_EQ(strip[0].x1, 32);
    EXPECT_EQ(strip[1].x0, 32);
    EXPECT_EQ(strip[1].x1, 33);
    EXPECT_EQ(strip[1].y1, 1);
    const auto square = CpuRenderer::frameTiles(96, 96);
    ASSERT_EQ(square.size(), 9u);
    EXPECT_EQ(square[0].x0, 32);
    EXPECT_EQ(square[0].y0, 32);
    EXPECT_EQ(square[0].x1, 64);
    EXPECT_EQ(square[0].y1, 64);
    for (std::size_t i = 1; i < square.size(); ++i) {
        EXPECT_LE(square[i - 1].priority, square[i].priority);
    }
}

// Wide frames: the index products pass 2^31 and must not wrap.
TEST(CpuRenderer, CropAndSeedScaleLargeFramesExactly) {
    Frame wide;
    wide.width = 50000;
    wide.height = 1;
    wide.displayWidth = 100000;
    wide.displayHeight = 2;
    wide.pixels.resize(50000);
    for (std::uint32_t i = 0; i < 50000; ++i) {
        wide.pixels[i] = i;
    }
    const auto crop = CpuRenderer::cropImage(wide, {60000, 1, 4, 5});
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->width, 4);
    EXPECT_EQ(crop->height, 1) << "clipped to the display";
    const std::uint32_t source = 30000;  // 60000 · 50000 / 100000
    EXPECT_EQ(crop->pixels[0], (source >> 16 & 0xFF) | (source >> 8 & 0xFF) << 8 | (source & 0xFF) << 16 | 0xFFu << 24);
    EXPECT_FALSE(CpuRenderer::cropImage(wide, {100000, 0, 10, 10})) << "a region outside the display is empty";
    EXPECT_FALSE(CpuRenderer::cropImage(wide, {}));

    const auto seeded = CpuRenderer::seedFrame(&wide, 60000, 1);
    ASSERT_EQ(seeded->pixels.size(), 60000u);
    EXPECT_EQ(seeded->pixels[59999], std::uint32_t(59999ull * 50000 / 60000));
    EXPECT_EQ(CpuRenderer::seedFrame(nullptr, 3, 2)->pixels, std::vector<std::uint32_t>(6, 0));
}

TEST(CpuRenderer, InterfaceReadsBeforeAndAfterTheFirstFrame) {
    CountedRenderer counted(colourTracer);
    IRenderer& renderer = *counted.renderer;
    EXPECT_FALSE(renderer.isHardwareAccelerated());
    EXPECT_EQ(renderer.description(), "CPU");
    RenderedView view;
    Camera camera;
    EXPECT_FALSE(renderer.renderedView(view));
    EXPECT_FALSE(renderer.renderedCamera(camera));
    EXPECT_EQ(rendererStatusText(renderer.description(), renderer.statistics()),
              "CPU  |  100% render scale  |  0.0 ms/frame");

    // Requests without a scene or with no area are ignored.
    const auto scene = makeTestScene();
    RenderRequest empty = makeTestRequest(nullptr, 10, 10);
    counted.submitPaced(empty);
    counted.submitPaced(makeTestRequest(scene, 0, 10));
    counted.submitPaced(makeTestRequest(scene, 10, -1));

    RenderRequest request = makeTestRequest(scene, 64, 48, 2.0);
    request.imageRegion = {60, 40, 100, 100};  // reaches past the display
    counted.submitPaced(request);
    completeFrame(counted, 1);
    EXPECT_EQ(renderer.statistics().tracedFrames, 1u) << "the ignored requests rendered nothing";
    ASSERT_TRUE(renderer.renderedView(view));
    EXPECT_EQ(view.width, 64);
    EXPECT_EQ(view.camera.target.x, 2.0);
    EXPECT_EQ(view.scene, scene);
    const auto image = renderer.latestImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 8);
    EXPECT_FALSE(renderer.latestBackdropImage());
}

TEST(CpuRenderer, StatusLineAndWorkerCounts) {
    RendererStatistics statistics;
    statistics.renderScalePercent = 100 / 6;
    statistics.millisecondsPerFrame = 15.96;
    EXPECT_EQ(rendererStatusText("CPU", statistics), "CPU  |  16% render scale  |  16.0 ms/frame");
    for (const auto& [hardware, workers] : {std::pair{0u, 1u}, {1u, 1u}, {2u, 1u}, {3u, 1u}, {8u, 6u}}) {
        EXPECT_EQ(cpuRendererWorkerCount(hardware), workers) << hardware;
    }
}

// Requests faster than one per 16 ms start one job per 16 ms, each for the
// latest request at the time it starts.
TEST(CpuRenderer, PacingRendersTheLatestRequestOncePerSixteenMilliseconds) {
    std::mutex mutex;
    std::vector<double> tags;
    CountedRenderer counted([&](const RenderScene& s, const SceneRay& r, const CpuTraceSettings& t, double& d) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (tags.empty() || tags.back() != r.origin.x) {
            tags.push_back(r.origin.x);
        }
        return colourTracer(s, r, t, d);
    });
    const auto scene = makeTestScene();
    counted.submitPaced(makeTestRequest(scene, 8, 8, 1.0));
    completeFrame(counted, 1);
    counted.renderer->submit(makeTestRequest(scene, 8, 8, 2.0));
    counted.clock->advance(5 * kMillisecond);
    counted.renderer->submit(makeTestRequest(scene, 8, 8, 3.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(counted.renderer->statistics().tracedFrames, 1u) << "pacing holds the job while fake time stands";
    counted.clock->advance(11 * kMillisecond);
    completeFrame(counted, 2);
    counted.renderer->submit(makeTestRequest(scene, 8, 8, 4.0));
    counted.clock->advance(15 * kMillisecond);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(counted.renderer->statistics().tracedFrames, 2u);
    counted.clock->advance(1 * kMillisecond);
    completeFrame(counted, 3);
    const std::lock_guard<std::mutex> lock(mutex);
    // The eye moves with the target: origins tell the requests apart.
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_NEAR(tags[1] - tags[0], 2.0, 1e-12) << "request 2 is never rendered";
    EXPECT_NEAR(tags[2] - tags[1], 1.0, 1e-12);
}

// Frame time is the tracer's fake time: 2 µs a pixel.
TEST(CpuRenderer, AdaptiveDivisorStepsWithTheSmoothedFrameTime) {
    std::shared_ptr<test::ManualRendererClock> clock;
    settings::DisplaySettings adaptive = CountedRenderer::plainSettings();
    adaptive.adaptiveInteractionResolution = true;
    CountedRenderer counted(
        [&](const RenderScene& s, const SceneRay& r, const CpuTraceSettings& t, double& d) {
            clock->advance(2000);
            return colourTracer(s, r, t, d);
        },
        3, adaptive);
    clock = counted.clock;
    const auto scene = makeTestScene();
    // 100² pixels: 20 ms → 6; 66² : 8.7 ms, smoothed 17.2 → 8; 50²: 5 ms,
    // smoothed 14.2 → stays 8; final frames keep the display size.
    const int expected[] = {16, 12, 12};
    for (int i = 0; i < 3; ++i) {
        counted.submitPaced(makeTestRequest(scene, 400, 400, i + 1.0, true));
        const auto frame = completeFrame(counted, i + 1);
        EXPECT_EQ(frame->width, 400 / (i == 0 ? 4 : i == 1 ? 6 : 8));
        EXPECT_EQ(counted.renderer->statistics().renderScalePercent, expected[i]) << "frame " << i;
    }
    EXPECT_EQ(counted.statisticsChanges.load(), 3);
    counted.submitPaced(makeTestRequest(scene, 400, 400, 9.0, false));
    EXPECT_EQ(completeFrame(counted, 4)->width, 400);
}

TEST(CpuRenderer, OnlyNonInteractiveJobsPublishPartialFrames) {
    CountedRenderer counted(colourTracer);
    const auto scene = makeTestScene();
    // Fake time stands still: the first tile publishes a partial frame
    // (the interval starts at 0), later tiles wait for 33 ms.
    // The counters grow before the notification: wait for the callback.
    counted.submitPaced(makeTestRequest(scene, 256, 64, 1.0));
    completeFrame(counted, 1);
    EXPECT_TRUE(CountedRenderer::waitFor([&] { return counted.framesReady.load() == 2; }));
    EXPECT_EQ(counted.partialFrames.load(), 1);
    counted.submitPaced(makeTestRequest(scene, 256, 64, 2.0, true));
    completeFrame(counted, 2);
    EXPECT_TRUE(CountedRenderer::waitFor([&] { return counted.framesReady.load() == 3; }));
    EXPECT_EQ(counted.partialFrames.load(), 1);
}

// A 40 ms tracer and a request every 10 ms: replacing the job at every
// request would never finish one.
TEST(CpuRenderer, RequestsCannotStarveInteractiveFrames) {
    std::shared_ptr<test::ManualRendererClock> clock;
    std::atomic<bool> ending{false};
    std::mutex mutex;
    double jobTag = -1.0;
    std::int64_t jobStart = 0;
    CountedRenderer counted([&](const RenderScene& s, const SceneRay& r, const CpuTraceSettings& t, double& d) {
        // A job takes 40 ms of fake time from its first pixel on.
        std::int64_t until = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (r.origin.x != jobTag) {
                jobTag = r.origin.x;
                jobStart = clock->nowNanoseconds();
            }
            until = jobStart + 40 * kMillisecond;
        }
        while (clock->nowNanoseconds() < until && !ending.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        return colourTracer(s, r, t, d);
    });
    clock = counted.clock;
    const auto scene = makeTestScene();
    for (int step = 0; step < 400; ++step) {
        if (step % 10 == 0) {
            counted.renderer->submit(makeTestRequest(scene, 8, 5, step, true));
        }
        clock->advance(kMillisecond);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ending.store(true);
    EXPECT_GE(counted.renderer->statistics().tracedFrames, 3u);
}

TEST(CpuRenderer, DestructionMidFrameReturnsAndPublishesNothingAfter) {
    std::atomic<int> traced{0};
    auto counted = std::make_unique<CountedRenderer>(
        [&](const RenderScene& s, const SceneRay& r, const CpuTraceSettings& t, double& d) {
            ++traced;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            return colourTracer(s, r, t, d);
        });
    counted->submitPaced(makeTestRequest(makeTestScene(), 512, 512));
    ASSERT_TRUE(CountedRenderer::waitFor([&] { return counted->framesReady.load() >= 1; }));
    counted->renderer.reset();
    const int published = counted->framesReady.load();
    const int tracedAtEnd = traced.load();
    EXPECT_LT(tracedAtEnd, 512 * 512 / 2) << "the frame was abandoned within a row";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counted->framesReady.load(), published);
    EXPECT_EQ(traced.load(), tracedAtEnd);
}

TEST(CpuRenderer, FailingTileDropsItsFrameAndTheNextRequestRenders) {
    std::atomic<int> failures{0};
    CountedRenderer counted([&](const RenderScene& s, const SceneRay& r, const CpuTraceSettings& t, double& d) {
        if (r.origin.x > 10.0) {  // only the request tagged 7.5 reaches past 10
            ++failures;
            throw std::runtime_error("tracer failed");
        }
        return colourTracer(s, r, t, d);
    });
    const auto scene = makeTestScene();
    counted.submitPaced(makeTestRequest(scene, 70, 40, 1.0));
    completeFrame(counted, 1);
    const auto good = counted.renderer->latestFrame();
    counted.submitPaced(makeTestRequest(scene, 70, 40, 7.5));
    // Every tile of the failing job fails and still counts as done.
    ASSERT_TRUE(CountedRenderer::waitFor([&] { return failures.load() == 6; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counted.renderer->latestFrame(), good) << "the failed job published nothing";
    counted.submitPaced(makeTestRequest(scene, 70, 40, 2.0));
    completeFrame(counted, 2);
    const auto statistics = counted.renderer->statistics();
    EXPECT_EQ(statistics.tracedFrames, 2u) << "the failed job counts in neither counter";
    EXPECT_EQ(statistics.reusedFrames, 0u);
    Camera rendered;
    ASSERT_TRUE(counted.renderer->renderedCamera(rendered));
    EXPECT_EQ(rendered.target.x, 2.0);
}

TEST(CpuRenderer, ThreadStartFailureJoinsTheStartedThreads) {
    for (const unsigned failing : {1u, 6u}) {  // a worker, then the render thread of 6 workers
        std::atomic<int> started{0};
        CpuRendererCallbacks callbacks;
        callbacks.workerStarted = [&] { ++started; };
        CpuRendererHooks hooks;
        hooks.hardwareThreads = 8;
        hooks.beforeThreadStart = [failing](unsigned thread) {
            if (thread == failing) {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
        };
        EXPECT_THROW(makeCpuRenderer(callbacks, settings::DisplaySettings{}, hooks), std::system_error);
        EXPECT_EQ(started.load(), int(failing)) << "the started workers ran and were joined";
    }
}

}  // namespace
}  // namespace morvi::viewport
