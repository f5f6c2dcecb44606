#include "viewport/curve_compositing.h"

#include "viewport/camera.h"
#include "viewport/curve_frame.h"
#include "viewport/curve_gpu_packing.h"
#include "viewport/render_curve.h"
#include "viewport/render_scene.h"
#include "viewport/vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace morvi::viewport {
namespace {

constexpr double kNoSurface = std::numeric_limits<double>::infinity();
const Vec3 kCurveBlack{0.0, 0.0, 0.0};
const Vec3 kCurveRed{1.0, 0.0, 0.0};
const Vec3 kCurveGreen{0.0, 1.0, 0.0};
const Vec3 kCurveBlue{0.0, 0.0, 1.0};

// A frame of one segment from (10, 20) to (40, 20) at depth 5.
CurveFrame oneSegmentFrame(CurveSegment segment = {}) {
    CurveFrame frame;
    frame.width = 64;
    frame.height = 48;
    frame.tilesX = 4;
    frame.tilesY = 3;
    frame.orthographic = true;
    if (segment.endX == 0.0f && segment.startX == 0.0f) {
        segment.startX = 10.0f;
        segment.startY = 20.0f;
        segment.endX = 40.0f;
        segment.endY = 20.0f;
    }
    segment.startDepth = segment.endDepth = 5.0f;
    segment.endDash = segment.endX - segment.startX;
    segment.red = 1.0;
    segment.startsCurve = segment.endsCurve = true;
    frame.segments.push_back(segment);
    // Every tile lists the segment.
    for (int t = 0; t < 12; ++t) frame.tileRanges.push_back({std::uint32_t(t), 1u});
    frame.tileEntries.assign(12, 0u);
    return frame;
}

// The same frame with every item entered in every tile: compositing then
// sees everything, so it can only agree with the tiled frame when binning
// missed nothing that reaches a pixel.
CurveFrame everythingInEveryTile(CurveFrame frame) {
    std::vector<std::uint32_t> all;
    for (std::uint32_t j = 0; j < frame.segments.size(); ++j) all.push_back(j);
    for (std::uint32_t i = 0; i < frame.markers.size(); ++i) all.push_back(i | kCurveMarkerEntryBit);
    frame.tileEntries.clear();
    for (CurveTileRange& range : frame.tileRanges) {
        range = {std::uint32_t(frame.tileEntries.size()), std::uint32_t(all.size())};
        frame.tileEntries.insert(frame.tileEntries.end(), all.begin(), all.end());
    }
    return frame;
}

TEST(CurveCompositing, TiledFramesEqualABruteScan) {
    std::mt19937 random(88);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 6; ++trial) {
        std::vector<RenderCurve> curves;
        std::vector<RenderCurveMarker> markers;
        for (int c = 0; c < 30; ++c) {
            RenderCurve curve;
            curve.identity.kind = c % 7;
            curve.width = 0.5 + 4.0 * unit(random);
            curve.colour = {unit(random), unit(random), unit(random)};
            curve.depthPolicy = c % 6;
            curve.endCap = c % 3;
            curve.joinCap = (c / 3) % 3;
            curve.highlighted = c % 11 == 0;
            curve.hovered = c % 5 == 0;
            if (c % 4 == 0) {
                curve.dashOn = 3.0;
                curve.dashOff = 2.0;
            }
            double length = 0.0;
            Vec3 previous;
            for (int k = 0; k < 5; ++k) {
                const Vec3 p{unit(random) * 6 - 3, unit(random) * 4 - 2, unit(random) * 2 - 1};
                if (k > 0) length += (p - previous).length();
                curve.samples.push_back({p, double(k), length});
                previous = p;
            }
            curves.push_back(curve);
        }
        for (int m = 0; m < 12; ++m) {
            RenderCurveMarker marker;
            marker.position = {unit(random) * 6 - 3, unit(random) * 4 - 2, unit(random) * 2 - 1};
            marker.colour = {unit(random), unit(random), unit(random)};
            marker.size = 2.0 + 10.0 * unit(random);
            marker.pickRadius = marker.size / 2;
            marker.shape = m % 4;
            marker.depthPolicy = m % 6;
            markers.push_back(marker);
        }
        auto scene = std::make_shared<RenderScene>();
        scene->curves = std::make_shared<const std::vector<RenderCurve>>(curves);
        scene->curveMarkers = std::make_shared<const std::vector<RenderCurveMarker>>(markers);
        scene->viewMode = trial % 4;
        Camera camera;
        camera.fieldOfViewDegrees = trial % 2 == 0 ? 45.0 : 0.0;
        const CurveBuildResult result = buildCurveFrame(*scene, camera, 150, 90, 100, 60,
                                                        standardCurveRendererLimits(), {});
        ASSERT_EQ(result.status, 0) << result.code;
        const CurveFrame brute = everythingInEveryTile(result.frame);
        int drawn = 0;
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 150; ++x) {
                // A surface at the depth of the target for half the frame.
                const double surface = x < 75 ? kNoSurface : 8.0 + 0.3 * std::sin(x * 0.1 + y * 0.2);
                const Vec3 base{0.2, 0.3, 0.4};
                const Vec3 tiled = compositeCurvePixel(result.frame, x, y, surface, base);
                const Vec3 all = compositeCurvePixel(brute, x, y, surface, base);
                ASSERT_EQ(tiled, all) << trial << " at " << x << ", " << y;
                drawn += tiled == base ? 0 : 1;
            }
        }
        EXPECT_GT(drawn, 500) << trial;
    }
}

TEST(CurveCompositing, TilesOfPixels) {
    CurveSegment segment;
    segment.startX = 15.0f;
    segment.startY = 15.0f;
    segment.endX = 18.0f;
    segment.endY = 15.0f;
    CurveFrame frame = oneSegmentFrame(segment);
    // Only tile 0 lists the segment: (15, 15) draws it, (16, 15) does not
    // look, although it lies within the stroke.
    for (std::size_t t = 1; t < frame.tileRanges.size(); ++t) frame.tileRanges[t].count = 0;
    EXPECT_NE(compositeCurvePixel(frame, 15, 15, kNoSurface, kCurveBlack), kCurveBlack);
    EXPECT_EQ(compositeCurvePixel(frame, 16, 15, kNoSurface, kCurveBlack), kCurveBlack);
    frame.tileRanges[1].count = 1;
    EXPECT_NE(compositeCurvePixel(frame, 16, 15, kNoSurface, kCurveBlack), kCurveBlack);
    // Outside the frame nothing changes.
    EXPECT_EQ(compositeCurvePixel(frame, -1, 15, kNoSurface, kCurveBlack), kCurveBlack);
    EXPECT_EQ(compositeCurvePixel(frame, 64, 15, kNoSurface, kCurveBlack), kCurveBlack);
}

TEST(CurveCompositing, HighlightAndHoverStyles) {
    struct Case {
        bool highlighted, hovered;
        double width;
        Vec3 colour;
    };
    for (const Case c : {Case{true, false, 2.4, {0.10, 0.82, 0.92}}, Case{false, true, 3.2, {0.34, 1.0, 0.96}},
                         Case{true, true, 2.4, {0.10, 0.82, 0.92}}}) {
        CurveSegment segment;
        segment.highlighted = c.highlighted;
        segment.hovered = c.hovered;
        const CurveStrokeStyle style = effectiveStyle(segment, false);
        EXPECT_DOUBLE_EQ(style.width, c.width);
        EXPECT_EQ(style.colour, c.colour);
        // Drawn to the width: radius w/2 + 0.5 pixels around the line, fully
        // covered one pixel inside it.
        const CurveFrame frame = oneSegmentFrame(segment);
        EXPECT_EQ(compositeCurvePixel(frame, 25, 20, kNoSurface, kCurveBlack), c.colour);
        const double radius = c.width / 2 + 0.5;
        const int outside = int(std::ceil(radius + 1e-9));
        EXPECT_EQ(compositeCurvePixel(frame, 25, 20 + outside, kNoSurface, kCurveBlack), kCurveBlack);
    }
}

TEST(CurveCompositing, OcclusionByPolicyAndViewMode) {
    // The segment lies at depth 5; a surface at 4 hides it.
    struct Case {
        std::uint32_t policy;
        ViewMode mode;
        bool drawn;
        double opacity;
    };
    for (const Case c : {Case{0, 1, false, 0}, Case{0, 2, true, 0.72}, Case{1, 1, true, 1.0}, Case{2, 1, true, 1.0},
                         Case{3, 1, true, 0.72}, Case{4, 1, false, 0}, Case{4, 2, false, 0}, Case{5, 1, true, 0.72}}) {
        CurveSegment segment;
        segment.depthPolicy = c.policy;
        CurveFrame frame = oneSegmentFrame(segment);
        frame.viewMode = c.mode;
        // Find a pixel inside a dash (hidden strokes are dashed 5 on, 4 off).
        const Vec3 at12 = compositeCurvePixel(frame, 12, 20, 4.0, kCurveBlack);
        EXPECT_NEAR(at12.x, c.drawn ? c.opacity : 0.0, 1e-12) << c.policy << " mode " << c.mode;
        // Nothing is hidden without a surface.
        EXPECT_NEAR(compositeCurvePixel(frame, 12, 20, kNoSurface, kCurveBlack).x, 1.0, 1e-12);
    }
    // A hidden stroke of policy 3 is dashed 5 on, 4 off from its dash start.
    CurveSegment dimmed;
    dimmed.depthPolicy = 3;
    const CurveFrame frame = oneSegmentFrame(dimmed);
    for (int x = 10; x <= 40; ++x) {
        const double along = x - 10.0;
        const bool on = std::fmod(along, 9.0) < 5.0;
        EXPECT_NEAR(compositeCurvePixel(frame, x, 20, 4.0, kCurveBlack).x, on ? 0.72 : 0.0, 1e-12) << x;
    }
}

TEST(CurveCompositing, CapsEndTheStroke) {
    // Pixels beyond the end at 0.5 (inside every cap's reach) and at 2.5
    // (beyond a square cap's extent of 1.0 for a 1-pixel stroke).
    struct Case {
        std::uint32_t cap;
        bool halfBeyond, farBeyond;
    };
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, false}}) {
        CurveSegment segment;
        segment.startX = 10.5f;
        segment.endX = 40.5f;
        segment.startY = segment.endY = 20.0f;
        segment.endCap = c.cap;
        CurveFrame frame = oneSegmentFrame(segment);
        EXPECT_EQ(compositeCurvePixel(frame, 41, 20, kNoSurface, kCurveBlack) != kCurveBlack, c.halfBeyond) << c.cap;
        EXPECT_EQ(compositeCurvePixel(frame, 43, 20, kNoSurface, kCurveBlack) != kCurveBlack, c.farBeyond) << c.cap;
        EXPECT_EQ(compositeCurvePixel(frame, 40, 20, kNoSurface, kCurveBlack).x, 1.0);
        double f = 0.0;
        const double d = cappedSegmentDistance(frame.segments[0], 41.25, 20.5, 1.0, f);
        EXPECT_DOUBLE_EQ(f, 1.0);
        EXPECT_DOUBLE_EQ(d, c.cap == 0 ? kNoSurface : (c.cap == 1 ? std::hypot(0.75, 0.5) : 0.5));
    }
    // Inside a curve, ends take the join cap.
    CurveSegment joined;
    joined.joinCap = 0;
    CurveFrame frame = oneSegmentFrame(joined);
    frame.segments[0].endsCurve = false;
    EXPECT_EQ(compositeCurvePixel(frame, 41, 20, kNoSurface, kCurveBlack), kCurveBlack);
}

TEST(CurveCompositing, MarkerShapesAndPriorities) {
    EXPECT_DOUBLE_EQ(markerDistance(0, 3.0, 4.0), 5.0);
    EXPECT_DOUBLE_EQ(markerDistance(1, 3.0, -4.0), 4.0);
    EXPECT_DOUBLE_EQ(markerDistance(2, -3.0, 4.0), 7.0);
    EXPECT_DOUBLE_EQ(markerDistance(3, 3.0, 4.0), std::max(4.0 * 0.55, 1.0 * 3.0));
    EXPECT_DOUBLE_EQ(markerDistance(3, 2.0, 2.0), 2.0 * 0.55);

    // An overlay marker beats a nearer plain segment; a sketch overlay beats
    // another overlay segment.
    CurveFrame frame = oneSegmentFrame();
    frame.segments[0].startDepth = frame.segments[0].endDepth = 1.0f;
    CurveMarker marker;
    marker.x = 25.0f;
    marker.y = 21.0f;
    marker.depth = 9.0f;
    marker.size = 6.0;
    marker.colour = {0.0, 1.0, 0.0};
    marker.depthPolicy = 2;
    frame.markers.push_back(marker);
    for (CurveTileRange& range : frame.tileRanges) range.count = 0;
    frame = everythingInEveryTile(frame);
    EXPECT_EQ(compositeCurvePixel(frame, 25, 20, kNoSurface, kCurveBlack), kCurveGreen);
    frame.markers[0].depthPolicy = 0;
    EXPECT_EQ(compositeCurvePixel(frame, 25, 20, kNoSurface, kCurveBlack), kCurveRed);

    CurveFrame overlays = oneSegmentFrame();
    overlays.segments[0].depthPolicy = 2;
    overlays.segments[0].width = 3.0;
    CurveSegment sketch = overlays.segments[0];
    sketch.red = 0.0;
    sketch.blue = 1.0;
    sketch.source.kind = 5;
    sketch.startY = sketch.endY = 21.0f;
    overlays.segments.push_back(sketch);
    overlays = everythingInEveryTile(overlays);
    EXPECT_EQ(compositeCurvePixel(overlays, 25, 20, kNoSurface, kCurveBlack), kCurveBlue);
    overlays.segments[1].source.kind = 3;
    EXPECT_EQ(compositeCurvePixel(overlays, 25, 20, kNoSurface, kCurveBlack), kCurveRed);
}

TEST(CurveCompositing, GpuRecordsReadBackFieldByField) {
    CurveSegment s;
    s.startX = 1.5f;
    s.startY = 2.5f;
    s.startDepth = 3.5f;
    s.startDash = 4.5f;
    s.endX = 5.5f;
    s.endY = 6.5f;
    s.endDepth = 7.5f;
    s.endDash = 8.5f;
    s.red = 0.25;
    s.green = 0.5;
    s.blue = 0.75;
    s.opacity = 0.125;
    s.width = 2.0;
    s.dashOn = 3.0;
    s.dashOff = 4.0;
    s.dashPhase = 1.0;
    s.coverageScale = 1.25f;
    s.depthTolerance = 0.0625f;
    s.hiddenWidth = 9.0;
    s.depthPolicy = 5;
    s.endCap = 2;
    s.joinCap = 0;
    s.hovered = true;
    s.endsCurve = true;
    s.source.kind = 5;
    s.paperDashOn = 1.0;
    s.paperDashOff = 1.0;
    const std::vector<CurveSegmentData> segments = packCurveSegments({s});
    ASSERT_EQ(segments.size(), 1u);
    unsigned char bytes[96];
    std::memcpy(bytes, &segments[0], 96);
    const auto f = [&](int offset) {
        float v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    const auto u = [&](int offset) {
        std::uint32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    const float expected[20] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 0.25f, 0.5f,
                                0.75f, 0.125f, 2.0f, 3.0f, 4.0f, 1.0f, 1.25f, 0.0625f, 9.0f, 0.0f};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(f(4 * i), expected[i]) << i;
    EXPECT_EQ(u(80), 5u);
    EXPECT_EQ(u(84), 2u);
    EXPECT_EQ(u(88), 0u);
    EXPECT_EQ(u(92), 1u | 8u | 16u | 32u);

    CurveMarker m;
    m.x = 1.0f;
    m.y = 2.0f;
    m.depth = 3.0f;
    m.size = 4.0;
    m.colour = {0.5, 0.25, 0.125};
    m.opacity = 0.75;
    m.shape = 3;
    m.depthPolicy = 2;
    const std::vector<CurveMarkerData> markers = packCurveMarkers({m});
    unsigned char markerBytes[48];
    std::memcpy(markerBytes, &markers[0], 48);
    const float expectedMarker[8] = {1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 0.25f, 0.125f, 0.75f};
    for (int i = 0; i < 8; ++i) {
        float v;
        std::memcpy(&v, markerBytes + 4 * i, 4);
        EXPECT_EQ(v, expectedMarker[i]) << i;
    }
    std::uint32_t meta[4];
    std::memcpy(meta, markerBytes + 32, 16);
    EXPECT_EQ(meta[0], 3u);
    EXPECT_EQ(meta[1], 2u);
    EXPECT_EQ(meta[2], 0u);
    EXPECT_EQ(meta[3], 0u);
}

}  // namespace
}  // namespace morvi::viewport
