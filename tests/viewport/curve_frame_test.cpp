#include "viewport/curve_frame.h"

#include "document/sketch/sketch_entity.h"
#include "viewport/camera.h"
#include "viewport/camera_projection.h"
#include "viewport/curve_projection.h"
#include "viewport/render_curve.h"
#include "viewport/render_curve_sketch_source.h"
#include "viewport/render_scene.h"
#include "viewport/vec3.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace morvi::viewport {
namespace {

// Looking down −Z at the origin: +X is right on the screen and +Y up.
Camera topDownCamera(double distance = 10.0, double fov = 45.0) {
    Camera camera;
    camera.target = {};
    camera.forward = {0.0, 0.0, -1.0};
    camera.up = {0.0, 1.0, 0.0};
    camera.distance = distance;
    camera.fieldOfViewDegrees = fov;
    return camera;
}

RenderCurve polyline(const std::vector<Vec3>& points, std::int32_t kind = 3) {
    RenderCurve curve;
    curve.identity.kind = kind;
    double length = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) length += (points[i] - points[i - 1]).length();
        curve.samples.push_back({points[i], double(i), length});
    }
    return curve;
}

RenderCurve sketchCurve(const document::SketchEntity& entity) {
    RenderCurve curve;
    curve.identity.kind = 5;
    curve.sketchSource = std::make_shared<RenderCurveSketchSource>(RenderCurveSketchSource{
        .entity = entity, .origin = {}, .xAxis = {1, 0, 0}, .yAxis = {0, 1, 0}, .zAxis = {0, 0, 1}, .spatial = {}});
    return curve;
}

RenderCurveMarker marker(const Vec3& position, double size = 6.0) {
    RenderCurveMarker m;
    m.identity.kind = 3;
    m.position = position;
    m.colour = {1.0, 0.0, 0.0};
    m.size = size;
    m.pickRadius = size / 2;
    return m;
}

std::shared_ptr<RenderScene> sceneWith(std::vector<RenderCurve> curves, std::vector<RenderCurveMarker> markers = {}) {
    auto scene = std::make_shared<RenderScene>();
    scene->curves = std::make_shared<const std::vector<RenderCurve>>(std::move(curves));
    scene->curveMarkers = std::make_shared<const std::vector<RenderCurveMarker>>(std::move(markers));
    return scene;
}

CurveBuildResult build(const RenderScene& scene, const Camera& camera = topDownCamera(), int width = 200,
                       int height = 100, CurveRendererLimits limits = standardCurveRendererLimits(),
                       const volatile bool* cancel = nullptr) {
    return buildCurveFrame(scene, camera, width, height, width, height, limits, CurveCancellation{cancel});
}

// Through the camera's own projection, not the curve frame's.
void pixelOf(const Camera& camera, const Vec3& p, int width, int height, double& x, double& y) {
    const ProjectedPoint n = camera.project(p, double(width) / height, camera.distance, 0.0);
    x = (n.x * 0.5 + 0.5) * width - 0.5;
    y = (0.5 - n.y * 0.5) * height - 0.5;
}

TEST(CurveFrame, TilesAndEmptyFrames) {
    const auto empty = sceneWith({});
    struct Case {
        int width, height, tilesX, tilesY;
    };
    for (const Case c : {Case{17, 9, 2, 1}, Case{16, 16, 1, 1}, Case{1920, 1080, 120, 68}}) {
        const CurveBuildResult result = build(*empty, topDownCamera(), c.width, c.height);
        ASSERT_EQ(result.status, 0) << result.code;
        EXPECT_EQ(result.code, "");
        EXPECT_EQ(result.frame.tilesX, c.tilesX);
        EXPECT_EQ(result.frame.tilesY, c.tilesY);
        ASSERT_EQ(result.frame.tileRanges.size(), std::size_t(c.tilesX * c.tilesY));
        for (const CurveTileRange& range : result.frame.tileRanges) {
            EXPECT_EQ(range.offset, 0u);
            EXPECT_EQ(range.count, 0u);
        }
    }
    for (const auto& [w, h, vw, vh] : {std::array{0, 10, 10, 10}, std::array{10, 0, 10, 10},
                                       std::array{10, 10, -1, 10}, std::array{10, 10, 10, 0}}) {
        const CurveBuildResult bad =
            buildCurveFrame(*empty, topDownCamera(), w, h, vw, vh, standardCurveRendererLimits(), {});
        EXPECT_EQ(bad.status, 3);
        EXPECT_EQ(bad.code, "curve_frame_invalid_dimensions");
    }
}

// Every segment end lies where the camera projects the sample, and the tile
// lists name every segment whose box reaches the tile.
TEST(CurveFrame, SegmentsLieOnTheProjectedSamples) {
    const std::vector<Vec3> points{{-2.0, -1.0, 0.5}, {0.5, 1.5, -0.25}, {2.5, 0.25, 0.0}};
    for (const double fov : {45.0, 0.0}) {
        const Camera camera = topDownCamera(10.0, fov);
        const auto scene = sceneWith({polyline(points)});
        const CurveBuildResult result = build(*scene, camera);
        ASSERT_EQ(result.status, 0);
        ASSERT_EQ(result.frame.segments.size(), 2u);
        EXPECT_EQ(result.frame.orthographic, fov == 0.0);
        for (std::size_t i = 0; i < 2; ++i) {
            const CurveSegment& s = result.frame.segments[i];
            double x0, y0, x1, y1;
            pixelOf(camera, points[i], 200, 100, x0, y0);
            pixelOf(camera, points[i + 1], 200, 100, x1, y1);
            EXPECT_NEAR(s.startX, x0, 1e-3);
            EXPECT_NEAR(s.startY, y0, 1e-3);
            EXPECT_NEAR(s.endX, x1, 1e-3);
            EXPECT_NEAR(s.endY, y1, 1e-3);
            // Depth along the view from the eye, and dashes by pixel length.
            const double eyeZ = fov > 0.0 ? 10.0 : camera.eye(orthographicBackoff(camera, *scene)).z;
            EXPECT_NEAR(s.startDepth, eyeZ - points[i].z, 1e-5);
            EXPECT_EQ(s.startsCurve, i == 0);
            EXPECT_EQ(s.endsCurve, i == 1);
        }
        EXPECT_FLOAT_EQ(result.frame.segments[1].startDash, result.frame.segments[0].endDash);
        EXPECT_NEAR(result.frame.segments[0].endDash,
                    std::hypot(result.frame.segments[0].endX - result.frame.segments[0].startX,
                               result.frame.segments[0].endY - result.frame.segments[0].startY),
                    1e-3);
        const CurveFrame& frame = result.frame;
        for (std::int32_t t = 0; t < frame.tilesX * frame.tilesY; ++t) {
            const CurveTileRange range = frame.tileRanges[t];
            for (std::uint32_t k = 1; k < range.count; ++k) {
                EXPECT_LT(frame.tileEntries[range.offset + k - 1], frame.tileEntries[range.offset + k]);
            }
        }
    }
}

TEST(CurveFrame, SketchPointsLinesAndArcs) {
    const document::SketchPointEntity point{.id = {}, .position = {0.1, 0.2}};
    const document::SketchLineEntity line{.id = {}, .start = {-3.0, -1.0}, .end = {3.0, 1.0}};
    const auto scene = sceneWith({sketchCurve(point), sketchCurve(line)});
    const CurveBuildResult result = build(*scene);
    ASSERT_EQ(result.status, 0) << result.code;
    // The point draws nothing; the line is its two ends, however long.
    ASSERT_EQ(result.frame.segments.size(), 1u);

    // An arc of radius 2 seen from above: every sample on the circle, and
    // every chord within a quarter of a pixel of the arc.
    const document::SketchArcEntity arc{.id = {}, .centre = {0.5, -0.25}, .radius = 2.0, .startAngle = 0.3, .sweep = 4.0};
    const Camera camera = topDownCamera(10.0, 0.0);
    const CurveBuildResult arcFrame = build(*sceneWith({sketchCurve(arc)}), camera, 400, 400);
    ASSERT_EQ(arcFrame.status, 0) << arcFrame.code;
    const double pixelsPerUnit = 400 / (2.0 * 10.0 * std::tan(std::numbers::pi / 8));
    const double radiusPixels = 2.0 * pixelsPerUnit;
    double angle = 0.0;
    for (const CurveSegment& s : arcFrame.frame.segments) {
        const double cx = (0.5 * pixelsPerUnit) + 199.5;
        const double cy = 199.5 + 0.25 * pixelsPerUnit;
        EXPECT_NEAR(std::hypot(s.startX - cx, s.startY - cy), radiusPixels, 2e-3);
        const double chord = std::hypot(s.endX - s.startX, s.endY - s.startY);
        const double sagitta = radiusPixels - std::sqrt(radiusPixels * radiusPixels - chord * chord / 4);
        EXPECT_LE(sagitta, 0.25 + 1e-3);
        angle += 2 * std::asin(chord / (2 * radiusPixels));
    }
    EXPECT_NEAR(angle, 4.0, 1e-3);
    // An invalid entity fails the frame with its code.
    const document::SketchCircleEntity broken{.id = {}, .centre = {0.0, 0.0}, .radius = -1.0};
    const CurveBuildResult bad = build(*sceneWith({sketchCurve(broken)}));
    EXPECT_EQ(bad.status, 3);
    EXPECT_EQ(bad.code, "curve_frame_invalid_sketch_geometry");
}

// A circle needs 33 samples when small and 8,193 at most when huge: the
// sample limit passes at that count and fails one below.
TEST(CurveFrame, CircleSampleCounts) {
    struct Case {
        double radius;
        std::uint64_t samples;
    };
    for (const Case c : {Case{1e-3, 33}, Case{1e6, 8193}}) {
        RenderCurve circle;
        circle.circle = RenderCurveCircle{{}, {c.radius, 0.0, 0.0}, {0.0, c.radius, 0.0}};
        const auto scene = sceneWith({circle});
        CurveRendererLimits limits = standardCurveRendererLimits();
        limits.maxSamples = c.samples;
        EXPECT_EQ(build(*scene, topDownCamera(), 200, 100, limits).status, 0) << c.radius;
        limits.maxSamples = c.samples - 1;
        const CurveBuildResult over = build(*scene, topDownCamera(), 200, 100, limits);
        EXPECT_EQ(over.status, 2);
        EXPECT_EQ(over.code, "curve_frame_sample_limit");
    }
}

// A 50 mm sketch circle in front of a camera 1e-5 away spans millions of
// pixels: it is still drawn, within its own sample cap, and does not empty
// the frame.
TEST(CurveFrame, HugeSketchCircleKeepsTheFrame) {
    const document::SketchCircleEntity circle{.id = {}, .centre = {0.0, 0.0}, .radius = 0.05};
    auto curve = sketchCurve(circle);
    Camera camera = topDownCamera(1e-5);
    camera.target = {0.05, 0.0, 0.0};
    const auto scene = sceneWith({curve, polyline({{-1e-6, 0.0, 0.0}, {1e-6, 0.0, 0.0}})});
    const CurveBuildResult result = build(*scene, camera, 1920, 1080);
    ASSERT_EQ(result.status, 0) << result.code;
    EXPECT_GE(result.frame.segments.size(), 2u);
    // The circle's samples stay within the per-curve cap.
    CurveRendererLimits limits = standardCurveRendererLimits();
    limits.maxSamples = 8193 + 2;
    EXPECT_EQ(build(*scene, camera, 1920, 1080, limits).status, 0);
}

TEST(CurveFrame, ShadedViewLeavesOutDocumentEdges) {
    struct Case {
        std::int32_t kind, policy;
        ViewMode mode;
        bool drawn;
    };
    for (const Case c : {Case{0, 0, 0, false}, Case{1, 0, 0, false}, Case{0, 4, 0, true}, Case{1, 5, 0, true},
                         Case{0, 0, 1, true}, Case{3, 0, 0, true}}) {
        RenderCurve curve = polyline({{-1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}}, c.kind);
        curve.depthPolicy = c.policy;
        auto scene = sceneWith({curve});
        scene->viewMode = c.mode;
        const CurveBuildResult result = build(*scene);
        ASSERT_EQ(result.status, 0);
        EXPECT_EQ(result.frame.segments.size(), c.drawn ? 1u : 0u) << c.kind << " " << c.policy << " " << c.mode;
    }
}

TEST(CurveFrame, SectionSplitsAndFades) {
    struct Case {
        std::int32_t mode;
        double ghost, cutOpacity;
    };
    for (const Case c : {Case{1, 0.84, 0.16}, Case{2, 0.84, 0.0}, Case{1, 1.0, 0.0}}) {
        RenderCurve curve = polyline({{-2.0, 0.0, 0.0}, {2.0, 0.0, 0.0}});
        curve.opacity = 0.5;
        RenderCurveMarker cutMarker = marker({-1.0, 0.5, 0.0});
        cutMarker.opacity = 0.5;
        auto scene = sceneWith({curve}, {cutMarker});
        scene->sectionPlane.mode = c.mode;
        scene->sectionPlane.point = {0.5, 0.0, 0.0};
        scene->sectionPlane.normal = {1.0, 0.0, 0.0};
        scene->sectionPlane.ghostTransparency = c.ghost;
        // The eye is on the plane's negative side: what lies between it and
        // the plane (x below 0.5) is cut away.
        Camera camera = topDownCamera();
        camera.target = {-1.0, 0.0, 0.0};
        const CurveBuildResult result = build(*scene, camera);
        ASSERT_EQ(result.status, 0);
        ASSERT_EQ(result.frame.segments.size(), 2u);
        const CurveSegment& cut = result.frame.segments[0];
        const CurveSegment& kept = result.frame.segments[1];
        EXPECT_DOUBLE_EQ(kept.opacity, 0.5);
        EXPECT_NEAR(cut.opacity, 0.5 * c.cutOpacity, 1e-12);
        EXPECT_FLOAT_EQ(cut.endX, kept.startX);
        EXPECT_TRUE(cut.startsCurve && !cut.endsCurve && !kept.startsCurve && kept.endsCurve);
        EXPECT_NEAR(result.frame.markers[0].opacity, 0.5 * c.cutOpacity, 1e-12);
        // Both pieces are binned.
        std::size_t entries = 0;
        for (const std::uint32_t entry : result.frame.tileEntries) entries += entry == 1u ? 1 : 0;
        EXPECT_GT(entries, 0u);
        // Exempt curves and overlays are neither split nor faded.
        curve.sectionExempt = true;
        RenderCurve overlay = polyline({{-2.0, 0.0, 0.0}, {2.0, 0.0, 0.0}});
        overlay.depthPolicy = 2;
        auto exempt = scene->withCurves({curve, overlay});
        const CurveBuildResult whole = build(*exempt, camera);
        ASSERT_EQ(whole.frame.segments.size(), 2u);
        EXPECT_DOUBLE_EQ(whole.frame.segments[0].opacity, 0.5);
        EXPECT_DOUBLE_EQ(whole.frame.segments[1].opacity, 1.0);
    }
}

TEST(CurveFrame, PerspectivePiecesAreClippedBeforeTheEye) {
    // Along the view axis from 5 in front of the eye to 5 behind it.
    const auto scene = sceneWith({polyline({{0.0, 0.0, 5.0}, {0.0, 0.0, 15.0}})});
    const CurveBuildResult result = build(*scene);
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(result.frame.segments.size(), 1u);
    const CurveSegment& s = result.frame.segments[0];
    EXPECT_NEAR(s.startDepth, 5.0, 1e-5);
    EXPECT_FLOAT_EQ(s.endDepth, 2e-7f);
    // Off the axis, the end moved to the near depth projects far off the
    // frame and is clipped to its box; what is kept still lies in front.
    const CurveBuildResult side = build(*sceneWith({polyline({{1.0, 0.0, 5.0}, {1.0, 0.0, 15.0}})}));
    ASSERT_EQ(side.frame.segments.size(), 1u);
    EXPECT_GT(side.frame.segments[0].endDepth, 0.0f);
    EXPECT_LT(side.frame.segments[0].endDepth, 5.0f);
    // Wholly behind: nothing.
    EXPECT_TRUE(build(*sceneWith({polyline({{1.0, 0.0, 11.0}, {1.0, 0.0, 15.0}})})).frame.segments.empty());
}

TEST(CurveFrame, DashCoordinates) {
    // The middle piece runs far off the frame; the last piece still starts
    // at the length travelled.
    const Camera camera = topDownCamera(10.0, 0.0);
    const auto scene = sceneWith({polyline({{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {200.0, 1.0, 0.0}, {200.0, 2.0, 0.0},
                                            {0.0, 2.0, 0.0}})});
    const CurveBuildResult result = build(*scene, camera);
    ASSERT_EQ(result.status, 0);
    const auto& segments = result.frame.segments;
    ASSERT_EQ(segments.size(), 3u);
    double x[5], y[5];
    const Vec3 points[5] = {{0, 0, 0}, {0, 1, 0}, {200, 1, 0}, {200, 2, 0}, {0, 2, 0}};
    for (int i = 0; i < 5; ++i) pixelOf(camera, points[i], 200, 100, x[i], y[i]);
    const double travelled = std::hypot(x[1] - x[0], y[1] - y[0]) + std::hypot(x[2] - x[1], y[2] - y[1]) +
                             std::hypot(x[3] - x[2], y[3] - y[2]);
    const CurveSegment& last = segments[2];
    // The last piece is clipped at its start, so its dash starts further on.
    const double skipped = std::hypot(last.startX - x[3], last.startY - y[3]);
    EXPECT_NEAR(last.startDash, travelled + skipped, travelled * 1e-6);
    EXPECT_TRUE(last.endsCurve);

    // Two collinear drawing-view lines share one dash phase.
    RenderCurve a = polyline({{-1.0, 0.5, 0.0}, {0.0, 0.5, 0.0}}, 1);
    RenderCurve b = polyline({{-0.5, 0.5, 0.0}, {2.0, 0.5, 0.0}}, 1);
    a.depthPolicy = b.depthPolicy = 5;
    const CurveBuildResult lines = build(*sceneWith({a, b}), camera);
    ASSERT_EQ(lines.frame.segments.size(), 2u);
    const CurveSegment& sa = lines.frame.segments[0];
    const CurveSegment& sb = lines.frame.segments[1];
    // b starts at the screen point halfway along a.
    EXPECT_NEAR(std::lerp(sa.startDash, sa.endDash, 0.5), sb.startDash, 1e-3);
    EXPECT_NEAR(sb.endDash - sb.startDash, sb.endX - sb.startX, 1e-3);
}

// Each limit passes at its value and fails one below it.
TEST(CurveFrame, LimitsAtTheirValues) {
    const auto scene = sceneWith({polyline({{-1.0, 0.0, 0.0}, {0.0, 0.3, 0.0}, {1.0, 0.0, 0.0}}),
                                  polyline({{-1.0, -1.0, 0.0}, {1.0, 1.0, 0.0}})},
                                 {marker({0.0, 0.0, 0.0})});
    const CurveBuildResult reference = build(*scene);
    ASSERT_EQ(reference.status, 0);
    const CurveFrame& frame = reference.frame;
    const std::uint64_t packed = 4 * frame.tileEntries.size() + 8 * frame.tileRanges.size() +
                                 48 * frame.markers.size() + 96 * frame.segments.size();
    struct Case {
        std::uint64_t CurveRendererLimits::*field;
        std::uint64_t value;
        std::string code;
    };
    const Case cases[] = {
        {&CurveRendererLimits::maxSourceCurves, 2, "curve_frame_source_limit"},
        {&CurveRendererLimits::maxMarkers, 1, "curve_frame_source_limit"},
        {&CurveRendererLimits::maxSamples, 5, "curve_frame_sample_limit"},
        {&CurveRendererLimits::maxSegments, 3, "curve_frame_segment_limit"},
        {&CurveRendererLimits::maxTileEntries, frame.tileEntries.size(), "curve_frame_tile_entry_limit"},
        {&CurveRendererLimits::maxPackedBytes, packed, "curve_frame_packed_byte_limit"},
    };
    for (const Case& c : cases) {
        CurveRendererLimits limits = standardCurveRendererLimits();
        limits.*(c.field) = c.value;
        EXPECT_EQ(build(*scene, topDownCamera(), 200, 100, limits).status, 0) << c.code;
        limits.*(c.field) = c.value - 1;
        const CurveBuildResult over = build(*scene, topDownCamera(), 200, 100, limits);
        EXPECT_EQ(over.status, 2) << c.code;
        EXPECT_EQ(over.code, c.code);
    }
}

TEST(CurveFrame, CancellationAtEachStage) {
    RenderCurve circle;
    circle.circle = RenderCurveCircle{{}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};
    struct Case {
        std::shared_ptr<RenderScene> scene;
        std::string code;
    };
    const Case cases[] = {
        {sceneWith({circle}), "curve_frame_cancelled_during_sampling"},
        {sceneWith({polyline({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}})}), "curve_frame_cancelled_during_projection"},
        {sceneWith({}, {marker({})}), "curve_frame_cancelled_during_marker_projection"},
        {sceneWith({}), "curve_frame_cancelled_during_binning"},
    };
    const volatile bool cancelled = true;
    const volatile bool running = false;
    for (const Case& c : cases) {
        const CurveBuildResult result = build(*c.scene, topDownCamera(), 200, 100, standardCurveRendererLimits(),
                                              &cancelled);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(build(*c.scene, topDownCamera(), 200, 100, standardCurveRendererLimits(), &running).status, 0);
    }
}

// Widths and dashes are view pixels scaled into the frame; markers too.
TEST(CurveFrame, FrameScaleAndMarkers) {
    RenderCurve curve = polyline({{-1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}});
    curve.width = 2.0;
    curve.dashOn = 4.0;
    curve.dashOff = 2.0;
    curve.hiddenWidth = 1.5;
    RenderCurveMarker m = marker({0.5, 0.5, 0.0}, 8.0);
    const auto scene = sceneWith({curve}, {m, marker({0.0, 0.0, 20.0})});
    const CurveBuildResult result =
        buildCurveFrame(*scene, topDownCamera(), 100, 50, 200, 100, standardCurveRendererLimits(), {});
    ASSERT_EQ(result.status, 0);
    const CurveSegment& s = result.frame.segments[0];
    EXPECT_FLOAT_EQ(s.coverageScale, 0.5f);
    EXPECT_DOUBLE_EQ(s.width, 1.0);
    EXPECT_DOUBLE_EQ(s.dashOn, 2.0);
    EXPECT_DOUBLE_EQ(s.dashOff, 1.0);
    EXPECT_DOUBLE_EQ(s.hiddenWidth, 0.75);
    // The marker behind the eye is dropped.
    ASSERT_EQ(result.frame.markers.size(), 1u);
    EXPECT_DOUBLE_EQ(result.frame.markers[0].size, 4.0);
    EXPECT_DOUBLE_EQ(result.frame.markers[0].pickRadius, 2.0);
    double x, y;
    pixelOf(topDownCamera(), m.position, 100, 50, x, y);
    EXPECT_NEAR(result.frame.markers[0].x, x, 1e-4);
    EXPECT_NEAR(result.frame.markers[0].y, y, 1e-4);

    // A pick radius far beyond any tile index reaches every tile; one that is
    // not a number reaches none. Neither reaches an integer conversion
    // unclamped.
    RenderCurveMarker everywhere = marker({0.0, 0.0, 0.0});
    everywhere.pickRadius = 1e30;
    RenderCurveMarker nowhere = marker({0.0, 0.0, 0.0});
    nowhere.pickRadius = std::numeric_limits<double>::quiet_NaN();
    nowhere.size = std::numeric_limits<double>::quiet_NaN();
    const CurveBuildResult wide = build(*sceneWith({}, {everywhere, nowhere}));
    ASSERT_EQ(wide.status, 0);
    ASSERT_EQ(wide.frame.tileEntries.size(), wide.frame.tileRanges.size());
    for (const std::uint32_t entry : wide.frame.tileEntries) EXPECT_EQ(entry, kCurveMarkerEntryBit);
}

}  // namespace
}  // namespace morvi::viewport
