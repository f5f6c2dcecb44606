// Building a curve frame: limits, sampling (curve_frame_sampling.cpp),
// projection with section split and clipping, markers, and tile binning.

#include "viewport/curve_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "viewport/camera.h"
#include "viewport/curve_frame_sampling.h"
#include "viewport/curve_projection.h"
#include "viewport/render_curve.h"
#include "viewport/render_scene.h"
#include "viewport/section_plane.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

constexpr double kSectionSideTolerance = 1e-7;
constexpr double kNearClipDepth = 2e-7;
constexpr double kClipMargin = 16.0;
constexpr std::size_t kCurveCancelStride = 256;
constexpr std::size_t kTileCancelStride = 1024;

bool frameCancelRequested(CurveCancellation cancellation) noexcept {
    return cancellation.flag != nullptr && *cancellation.flag;
}

bool failBuild(CurveBuildResult& result, CurveBuildStatus status, const char* code) {
    result.status = status;
    result.code = code;
    return false;
}

struct SectionTest {
    bool applies = false;
    Vec3 point;
    Vec3 normal;
    double sign = 1.0;
    // The factor a cut-away piece's opacity takes.
    double fade = 1.0;

    // Signed distance towards the cut-away side.
    [[nodiscard]] double side(const Vec3& p) const noexcept { return dot(p - point, normal) * sign; }
    [[nodiscard]] bool cut(double d0, double d1) const noexcept {
        const bool away0 = d0 > kSectionSideTolerance;
        if (away0) return true;
        // A point lying in the plane is cut when the eye is on the negative side.
        return sign < 0.0 && std::abs(d0) <= kSectionSideTolerance && std::abs(d1) <= kSectionSideTolerance;
    }
};

SectionTest makeSectionTest(const SectionPlane& plane, const Vec3& eye) noexcept {
    SectionTest test;
    test.applies = plane.mode != 0 && plane.normal.length() > 1e-8;
    test.point = plane.point;
    test.normal = plane.normal;
    test.sign = dot(eye - plane.point, plane.normal) >= 0.0 ? 1.0 : -1.0;
    test.fade = sectionGhostOpacity(plane);
    return test;
}

struct CurvePiece {
    Vec3 start;
    Vec3 end;
    bool cut = false;
};

// Liang–Barsky: the kept parameter range of p0 + (p1 − p0) t in the box.
bool clipToBox(double x0, double y0, double x1, double y1, double lo, double hiX, double hiY, double& a,
               double& b) noexcept {
    a = 0.0;
    b = 1.0;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - lo, hiX - x0, y0 - lo, hiY - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            a = std::max(a, r);
        } else {
            b = std::min(b, r);
        }
        if (a > b) return false;
    }
    return true;
}

double interpolatedFrameDepth(double d0, double d1, double t, bool orthographic) noexcept {
    if (orthographic) return std::lerp(d0, d1, t);
    return 1.0 / std::lerp(1.0 / d0, 1.0 / d1, t);
}

// Dash coordinates shared by collinear drawing-view lines: measured along
// one screen direction from the projected world origin, so that the hidden
// dashes of lines lying on one another coincide.
struct CollinearDash {
    bool on = false;
    double dirX = 0.0;
    double dirY = 0.0;
    double offset = 0.0;

    [[nodiscard]] double at(double x, double y) const noexcept { return dirX * x + dirY * y - offset; }
};

CollinearDash collinearDash(const std::vector<CurveSample>& samples, const CurveProjection& projection, int width,
                            int height, double scale) {
    CollinearDash dash;
    std::vector<ProjectedCurvePoint> points;
    points.reserve(samples.size());
    for (const CurveSample& sample : samples) {
        const ProjectedCurvePoint p = projectCurvePoint(projection, sample.point, width, height);
        if (!p.valid) return dash;
        points.push_back(p);
    }
    const ProjectedCurvePoint& a = points.front();
    double farthest = -1.0;
    ProjectedCurvePoint f = a;
    for (const ProjectedCurvePoint& p : points) {
        const double d = std::hypot(p.x - a.x, p.y - a.y);
        if (d > farthest) {
            farthest = d;
            f = p;
        }
    }
    if (!(farthest > 1e-6)) return dash;
    double dx = (f.x - a.x) / farthest;
    double dy = (f.y - a.y) / farthest;
    if (dx < -1e-9 || (std::abs(dx) <= 1e-9 && dy < 0.0)) {
        dx = -dx;
        dy = -dy;
    }
    for (const ProjectedCurvePoint& p : points) {
        if (std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) > 0.5 * scale) return dash;
    }
    const ProjectedCurvePoint origin = projectCurvePoint(projection, Vec3{}, width, height);
    if (!origin.valid) return dash;
    dash.on = true;
    dash.dirX = dx;
    dash.dirY = dy;
    dash.offset = dx * origin.x + dy * origin.y;
    return dash;
}

CurveSourceBlock sourceBlockOf(const CurveIdentity& identity) noexcept {
    return {identity.kind, identity.sourceId, identity.identities[0]};
}

struct FrameContext {
    const RenderScene* scene = nullptr;
    CurveProjection projection;
    SectionTest section;
    double scale = 1.0;
    double paperScale = 0.0;
    CurveRendererLimits limits;
    CurveFrame* frame = nullptr;
};

// The styled segment of one projected piece, before clipping.
CurveSegment styledSegment(const RenderCurve& curve, const FrameContext& context, bool cut) {
    const double s = context.scale;
    const double p = context.paperScale;
    CurveSegment segment;
    segment.coverageScale = static_cast<float>(s);
    segment.red = curve.colour.x;
    segment.green = curve.colour.y;
    segment.blue = curve.colour.z;
    segment.opacity = curve.opacity * (cut ? context.section.fade : 1.0);
    segment.width = curve.width * s;
    segment.dashOn = curve.dashOn * s;
    segment.dashOff = curve.dashOff * s;
    segment.dashPhase = curve.dashPhase * s;
    segment.hiddenWidth = curve.hiddenWidth * s;
    if (p > 0.0) {
        if (curve.paperWidth > 0.0) segment.width = std::max(s, curve.paperWidth * p);
        if (curve.paperHiddenWidth > 0.0) segment.hiddenWidth = std::max(s, curve.paperHiddenWidth * p);
        if (curve.paperDashOn > 0.0 && curve.paperDashOff > 0.0) {
            segment.dashOn = curve.paperDashOn * p;
            segment.dashOff = curve.paperDashOff * p;
        }
    }
    segment.endCap = static_cast<std::uint32_t>(curve.endCap);
    segment.joinCap = static_cast<std::uint32_t>(curve.joinCap);
    segment.depthPolicy = static_cast<std::uint32_t>(curve.depthPolicy);
    segment.paperWidth = curve.paperWidth;
    segment.paperHiddenWidth = curve.paperHiddenWidth;
    segment.paperDashOn = curve.paperDashOn;
    segment.paperDashOff = curve.paperDashOff;
    segment.source = sourceBlockOf(curve.identity);
    segment.hovered = curve.hovered;
    segment.highlighted = curve.highlighted;
    return segment;
}

bool skippedInShadedView(const RenderCurve& curve, ViewMode mode) noexcept {
    return mode == 0 && curve.depthPolicy != 4 && curve.depthPolicy != 5 &&
           (curve.identity.kind == 0 || curve.identity.kind == 1);
}

// Appends the records of one curve; false on the segment limit.
bool projectCurve(const RenderCurve& curve, const std::vector<CurveSample>& samples, FrameContext& context,
                  CurveBuildResult& result) {
    CurveFrame& frame = *context.frame;
    const CurveProjection& projection = context.projection;
    const int width = frame.width;
    const int height = frame.height;
    const CollinearDash collinear = (projection.orthographic && curve.depthPolicy == 5 && samples.size() >= 2)
                                        ? collinearDash(samples, projection, width, height, context.scale)
                                        : CollinearDash{};
    const bool sectioned = context.section.applies && curve.depthPolicy != 2 && curve.identity.kind != 6 &&
                           !curve.sectionExempt;
    double dashLength = 0.0;
    const std::size_t pairs = samples.size() < 2 ? 0 : samples.size() - 1;
    for (std::size_t i = 0; i < pairs; ++i) {
        const Vec3& p0 = samples[i].point;
        const Vec3& p1 = samples[i + 1].point;
        CurvePiece pieces[2];
        int pieceCount = 1;
        pieces[0] = {p0, p1, false};
        if (sectioned) {
            const double d0 = context.section.side(p0);
            const double d1 = context.section.side(p1);
            const bool away0 = d0 > kSectionSideTolerance;
            const bool away1 = d1 > kSectionSideTolerance;
            if (away0 == away1) {
                pieces[0].cut = context.section.cut(d0, d1);
            } else {
                const Vec3 split = p0 + (p1 - p0) * (d0 / (d0 - d1));
                pieces[0] = {p0, split, away0};
                pieces[1] = {split, p1, away1};
                pieceCount = 2;
            }
        }
        for (int k = 0; k < pieceCount; ++k) {
            if (frame.segments.size() >= context.limits.maxSegments) {
                return failBuild(result, 2, "curve_frame_segment_limit");
            }
            Vec3 a = pieces[k].start;
            Vec3 b = pieces[k].end;
            if (!projection.orthographic) {
                const double da = dot(a - projection.eye, projection.forward);
                const double db = dot(b - projection.eye, projection.forward);
                if (da < kNearClipDepth && db < kNearClipDepth) continue;
                if (da < kNearClipDepth) {
                    a = a + (b - a) * ((kNearClipDepth - da) / (db - da));
                } else if (db < kNearClipDepth) {
                    b = b + (a - b) * ((kNearClipDepth - db) / (da - db));
                }
            }
            const ProjectedCurvePoint ps = projectCurvePoint(projection, a, width, height);
            const ProjectedCurvePoint pe = projectCurvePoint(projection, b, width, height);
            if (!ps.valid || !pe.valid) continue;
            CurveSegment segment = styledSegment(curve, context, pieces[k].cut);
            // Pixel coordinates are finite and far below overflow: no need
            // for hypot's care (and cost) on every piece.
            const double length = std::sqrt((pe.x - ps.x) * (pe.x - ps.x) + (pe.y - ps.y) * (pe.y - ps.y));
            const double s = context.scale;
            const double extent = std::max(s, 1.0) * 0.75 + std::max(segment.width / 2.0, s / 2.0);
            const double lo = -(extent + kClipMargin);
            double ta = 0.0;
            double tb = 1.0;
            if (!clipToBox(ps.x, ps.y, pe.x, pe.y, lo, width - 1 + extent + kClipMargin,
                           height - 1 + extent + kClipMargin, ta, tb)) {
                dashLength += length;
                continue;
            }
            const double sx = std::lerp(ps.x, pe.x, ta);
            const double sy = std::lerp(ps.y, pe.y, ta);
            const double ex = std::lerp(ps.x, pe.x, tb);
            const double ey = std::lerp(ps.y, pe.y, tb);
            const double startDepth = interpolatedFrameDepth(ps.depth, pe.depth, ta, projection.orthographic);
            const double endDepth = interpolatedFrameDepth(ps.depth, pe.depth, tb, projection.orthographic);
            segment.startX = static_cast<float>(sx);
            segment.startY = static_cast<float>(sy);
            segment.endX = static_cast<float>(ex);
            segment.endY = static_cast<float>(ey);
            segment.startDepth = static_cast<float>(startDepth);
            segment.endDepth = static_cast<float>(endDepth);
            if (collinear.on) {
                segment.startDash = static_cast<float>(collinear.at(sx, sy));
                segment.endDash = static_cast<float>(collinear.at(ex, ey));
            } else {
                segment.startDash = static_cast<float>(dashLength + ta * length);
                segment.endDash = static_cast<float>(dashLength + tb * length);
            }
            const double depthScale =
                projection.orthographic ? projection.distance : std::max(startDepth, endDepth);
            double tolerance = 2.0 * depthScale * projection.tanHalfFov / height * extent;
            if (curve.identity.kind == 0 || curve.identity.kind == 1) tolerance += 1e-4;
            segment.depthTolerance = static_cast<float>(tolerance);
            segment.startsCurve = i == 0 && k == 0;
            segment.endsCurve = i + 1 == pairs && k + 1 == pieceCount;
            frame.segments.push_back(segment);
            dashLength += length;
        }
    }
    return true;
}

bool projectMarkers(const std::vector<RenderCurveMarker>& markers, FrameContext& context,
                    CurveCancellation cancellation, CurveBuildResult& result) {
    CurveFrame& frame = *context.frame;
    frame.markers.reserve(markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (i % kCurveCancelStride == 0 && frameCancelRequested(cancellation)) {
            return failBuild(result, 1, "curve_frame_cancelled_during_marker_projection");
        }
        const RenderCurveMarker& source = markers[i];
        bool cut = false;
        if (context.section.applies) {
            const double d = context.section.side(source.position);
            cut = d > kSectionSideTolerance ||
                  (context.section.sign < 0.0 && std::abs(d) <= kSectionSideTolerance);
        }
        const ProjectedCurvePoint p = projectCurvePoint(context.projection, source.position, frame.width, frame.height);
        if (!p.valid) continue;
        CurveMarker marker;
        marker.x = static_cast<float>(p.x);
        marker.y = static_cast<float>(p.y);
        marker.depth = static_cast<float>(p.depth);
        marker.identity = source.identity;
        marker.position = source.position;
        marker.colour = source.colour;
        marker.opacity = source.opacity * (cut && source.depthPolicy != 2 ? context.section.fade : 1.0);
        marker.size = source.size * context.scale;
        marker.pickRadius = source.pickRadius * context.scale;
        marker.shape = static_cast<std::uint32_t>(source.shape);
        marker.depthPolicy = static_cast<std::uint32_t>(source.depthPolicy);
        frame.markers.push_back(marker);
    }
    return true;
}

// The tile rectangle an item covers; false when it lies off the frame.
// Clamped in double, so no out-of-range value reaches an integer.
struct TileRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = -1;
    std::int32_t y1 = -1;
};

bool coveredTiles(double minX, double minY, double maxX, double maxY, const CurveFrame& frame, TileRect& rect) {
    if (!(minX <= maxX) || !(minY <= maxY)) return false;
    if (maxX < 0.0 || maxY < 0.0 || minX >= frame.width || minY >= frame.height) return false;
    const auto tile = [](double v, std::int32_t count) {
        const double t = std::clamp(std::floor(v / kCurveTileSize), 0.0, double(count - 1));
        return static_cast<std::int32_t>(t);
    };
    rect = {tile(minX, frame.tilesX), tile(minY, frame.tilesY), tile(maxX, frame.tilesX), tile(maxY, frame.tilesY)};
    return true;
}

// The widest the compositor may draw the stroke: hidden, highlighted and
// hovered strokes can be wider than the segment's own width, and a box of
// that width alone would leave their edges out of the neighbouring tiles.
double widestStroke(const CurveSegment& s) noexcept {
    const double c = s.coverageScale;
    double width = std::max(s.width, s.hiddenWidth);
    if (s.highlighted) width = std::max(width, 2.4 * c);
    if (s.hovered) width = std::max(width, 3.2 * c);
    return width;
}

bool segmentTiles(const CurveSegment& s, const CurveFrame& frame, TileRect& rect) {
    const double c = s.coverageScale;
    const double widen = std::max(c, 1.0) * 1.5 + std::max(widestStroke(s) * 0.5, c * 0.5);
    return coveredTiles(std::min<double>(s.startX, s.endX) - widen, std::min<double>(s.startY, s.endY) - widen,
                        std::max<double>(s.startX, s.endX) + widen, std::max<double>(s.startY, s.endY) + widen, frame,
                        rect);
}

bool markerTiles(const CurveMarker& m, const CurveFrame& frame, TileRect& rect) {
    // A cross reaches 1 / 0.55 of its half size along its arms.
    const double reach = m.shape == 3 ? m.size * 0.5 / 0.55 : m.size * 0.5;
    const double widen = std::max(m.pickRadius, reach);
    return coveredTiles(m.x - widen, m.y - widen, m.x + widen, m.y + widen, frame, rect);
}

// Counts first, then fills: each item is entered in ascending index order
// (segments before markers), so every tile's list comes out sorted and
// unique without sorting. Each item's tiles are found once.
bool binFrame(CurveFrame& frame, const CurveRendererLimits& limits, CurveCancellation cancellation,
              CurveBuildResult& result) {
    struct BinnedItem {
        std::uint32_t entry;
        TileRect rect;
    };
    std::vector<BinnedItem> items;
    items.reserve(frame.segments.size() + frame.markers.size());
    TileRect rect;
    for (std::size_t j = 0; j < frame.segments.size(); ++j) {
        if (segmentTiles(frame.segments[j], frame, rect)) items.push_back({static_cast<std::uint32_t>(j), rect});
    }
    for (std::size_t i = 0; i < frame.markers.size(); ++i) {
        if (markerTiles(frame.markers[i], frame, rect)) {
            items.push_back({static_cast<std::uint32_t>(i) | kCurveMarkerEntryBit, rect});
        }
    }
    const std::size_t tileCount = std::size_t(frame.tilesX) * std::size_t(frame.tilesY);
    const std::size_t stride = std::size_t(frame.tilesX);
    std::vector<std::uint32_t> counts(tileCount, 0);
    std::uint64_t entered = 0;
    for (const BinnedItem& item : items) {
        const std::uint64_t area = std::uint64_t(item.rect.x1 - item.rect.x0 + 1) * std::uint64_t(item.rect.y1 - item.rect.y0 + 1);
        if (area > limits.maxTileEntries - std::min(limits.maxTileEntries, entered)) {
            return failBuild(result, 2, "curve_frame_tile_entry_limit");
        }
        entered += area;
        for (std::int32_t ty = item.rect.y0; ty <= item.rect.y1; ++ty) {
            for (std::int32_t tx = item.rect.x0; tx <= item.rect.x1; ++tx) ++counts[std::size_t(ty) * stride + std::size_t(tx)];
        }
    }
    frame.tileRanges.resize(tileCount);
    std::uint64_t packed = 0;
    for (std::size_t t = 0; t < tileCount; ++t) {
        if (t % kTileCancelStride == 0 && frameCancelRequested(cancellation)) {
            return failBuild(result, 1, "curve_frame_cancelled_during_binning");
        }
        if (packed + counts[t] > limits.maxTileEntries) return failBuild(result, 2, "curve_frame_tile_entry_limit");
        frame.tileRanges[t] = {static_cast<std::uint32_t>(packed), counts[t]};
        packed += counts[t];
    }
    frame.tileEntries.resize(packed);
    std::vector<std::uint32_t>& cursor = counts;
    for (std::size_t t = 0; t < tileCount; ++t) cursor[t] = frame.tileRanges[t].offset;
    for (const BinnedItem& item : items) {
        for (std::int32_t ty = item.rect.y0; ty <= item.rect.y1; ++ty) {
            for (std::int32_t tx = item.rect.x0; tx <= item.rect.x1; ++tx) {
                frame.tileEntries[cursor[std::size_t(ty) * stride + std::size_t(tx)]++] = item.entry;
            }
        }
    }
    return true;
}

}  // namespace

CurveBuildResult buildCurveFrame(const RenderScene& scene, const Camera& camera, int frameWidth, int frameHeight,
                                 int viewWidth, int viewHeight, CurveRendererLimits limits,
                                 CurveCancellation cancellation) {
    CurveBuildResult result;
    if (frameWidth < 1 || frameHeight < 1 || viewWidth < 1 || viewHeight < 1) {
        result.code = "curve_frame_invalid_dimensions";
        return result;
    }
    const std::size_t sceneCurves = scene.curves ? scene.curves->size() : 0;
    const std::size_t sceneMarkers = scene.curveMarkers ? scene.curveMarkers->size() : 0;
    if (sceneCurves > limits.maxSourceCurves || sceneMarkers > limits.maxMarkers) {
        failBuild(result, 2, "curve_frame_source_limit");
        return result;
    }
    static const std::vector<RenderCurve> kNoCurves;
    const std::vector<RenderCurve>& curves = scene.curves ? *scene.curves : kNoCurves;
    const CurveProjection sampling = makeCurveProjection(camera, scene, double(viewWidth) / double(viewHeight));
    CurveSamplingInput input;
    input.projection = &sampling;
    input.cameraDistance = camera.distance;
    input.viewWidth = viewWidth;
    input.viewHeight = viewHeight;
    input.maxSamples = limits.maxSamples;
    input.cancellation = cancellation;
    FrameCurveSamples samples;
    if (!sampleFrameCurves(curves, input, samples, result)) return result;

    CurveFrame& frame = result.frame;
    frame.width = frameWidth;
    frame.height = frameHeight;
    frame.tilesX = (frameWidth + kCurveTileSize - 1) / kCurveTileSize;
    frame.tilesY = (frameHeight + kCurveTileSize - 1) / kCurveTileSize;
    frame.viewMode = scene.viewMode;
    frame.orthographic = camera.isOrthographic();

    FrameContext context;
    context.scene = &scene;
    context.projection = makeCurveProjection(camera, scene, double(frameWidth) / double(frameHeight));
    context.section = makeSectionTest(scene.sectionPlane, context.projection.eye);
    context.scale = std::min(double(frameHeight) / viewHeight, double(frameWidth) / viewWidth);
    context.limits = limits;
    context.frame = &frame;
    const double tanHalf = context.projection.tanHalfFov;
    if (scene.floorSuppressed && frame.orthographic && camera.distance > 0.0 && tanHalf > 0.0) {
        const double paper = frameHeight / (2.0 * camera.distance * tanHalf) / scene.referenceLength;
        context.paperScale = std::isfinite(paper) && paper > 0.0 ? paper : 0.0;
    }

    std::uint64_t sampleCount = 0;
    for (const std::vector<CurveSample>* list : samples.of) sampleCount += list->size();
    frame.segments.reserve(
        std::size_t(std::min<std::uint64_t>(sampleCount > 0 ? sampleCount - 1 : 0, limits.maxSegments)));
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (i % kCurveCancelStride == 0 && frameCancelRequested(cancellation)) {
            failBuild(result, 1, "curve_frame_cancelled_during_projection");
            return result;
        }
        if (skippedInShadedView(curves[i], frame.viewMode)) continue;
        if (!projectCurve(curves[i], *samples.of[i], context, result)) return result;
    }
    static const std::vector<RenderCurveMarker> kNoMarkers;
    if (!projectMarkers(scene.curveMarkers ? *scene.curveMarkers : kNoMarkers, context, cancellation, result)) {
        return result;
    }
    if (!binFrame(frame, limits, cancellation, result)) return result;
    const std::uint64_t packedBytes = 4ull * frame.tileEntries.size() + 8ull * frame.tileRanges.size() +
                                      48ull * frame.markers.size() + 96ull * frame.segments.size();
    if (packedBytes > limits.maxPackedBytes) {
        failBuild(result, 2, "curve_frame_packed_byte_limit");
        return result;
    }
    result.status = 0;
    return result;
}

}  // namespace morvi::viewport
