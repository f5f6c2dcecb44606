#include "viewport/curve_compositing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "viewport/curve_frame.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

constexpr Vec3 kHighlightColour{0.10, 0.82, 0.92};
constexpr Vec3 kHoverColour{0.34, 1.0, 0.96};
constexpr double kHiddenOpacity = 0.72;

bool ownDashes(const CurveSegment& s) noexcept {
    return s.paperDashOn > 0.0 && s.paperDashOff > 0.0 && s.dashOn > 0.0 && s.dashOff > 0.0;
}

struct CompositeCandidate {
    int priority = -1;
    double distance = std::numeric_limits<double>::infinity();
    double depth = std::numeric_limits<double>::infinity();
    double opacity = 0.0;
    Vec3 colour;

    [[nodiscard]] bool beatenBy(int p, double u, double d) const noexcept {
        if (p != priority) return p > priority;
        if (u != distance) return u < distance;
        return d < depth;
    }
};

bool occludedAt(double depth, double maximumDepth, double tolerance) noexcept {
    return std::isfinite(maximumDepth) && depth > maximumDepth + tolerance;
}

}  // namespace

CurveOcclusionTreatment curveOcclusionTreatment(std::uint32_t depthPolicy, std::int32_t viewMode) noexcept {
    if (depthPolicy == 2) return CurveOcclusionTreatment::normal;
    if (depthPolicy == 4) return CurveOcclusionTreatment::skip;
    if (depthPolicy == 5 || viewMode == 2) return CurveOcclusionTreatment::hidden;
    if (depthPolicy == 1) return CurveOcclusionTreatment::normal;
    if (depthPolicy == 3) return CurveOcclusionTreatment::hidden;
    return CurveOcclusionTreatment::skip;
}

double interpolatedDepth(double startDepth, double endDepth, double f, bool orthographic) noexcept {
    if (orthographic) return std::lerp(startDepth, endDepth, f);
    return 1.0 / std::lerp(1.0 / startDepth, 1.0 / endDepth, f);
}

CurveStrokeStyle effectiveStyle(const CurveSegment& segment, bool hidden) noexcept {
    const double c = segment.coverageScale;
    CurveStrokeStyle style;
    style.width = hidden && segment.hiddenWidth > 0.0 ? segment.hiddenWidth : segment.width;
    style.dashOn = segment.dashOn;
    style.dashOff = segment.dashOff;
    style.opacity = segment.opacity;
    const bool own = ownDashes(segment);
    // A drawing view draws its visible lines solid and dashes only what is hidden.
    if (own && !hidden && segment.depthPolicy == 5) {
        style.dashOn = 0.0;
        style.dashOff = 0.0;
    }
    if (segment.highlighted) {
        style.width = std::max(style.width, 2.4 * c);
        style.colour = kHighlightColour;
    } else if (segment.hovered) {
        style.width = std::max(style.width, 3.2 * c);
        style.colour = kHoverColour;
    } else {
        style.colour = {segment.red, segment.green, segment.blue};
    }
    if (hidden) {
        if (!own) {
            style.dashOn = 5.0 * c;
            style.dashOff = 4.0 * c;
        }
        style.opacity *= kHiddenOpacity;
    }
    return style;
}

double markerDistance(std::uint32_t shape, double dx, double dy) noexcept {
    const double ax = std::abs(dx);
    const double ay = std::abs(dy);
    switch (shape) {
        case 1:
            return std::max(ax, ay);
        case 2:
            return ax + ay;
        case 3:
            return std::max(std::max(ax, ay) * 0.55, std::min(std::abs(dx + dy), std::abs(dx - dy)) * 3.0);
        default:
            return std::sqrt(dx * dx + dy * dy);
    }
}

double cappedSegmentDistance(const CurveSegment& segment, double px, double py, double extent,
                             double& fraction) noexcept {
    const double sx = segment.startX;
    const double sy = segment.startY;
    const double dx = double(segment.endX) - sx;
    const double dy = double(segment.endY) - sy;
    const double q = dx * dx + dy * dy;
    if (q <= 1e-18) {
        fraction = 0.0;
        return std::hypot(px - sx, py - sy);
    }
    const double raw = ((px - sx) * dx + (py - sy) * dy) / q;
    fraction = std::clamp(raw, 0.0, 1.0);
    const double length = std::sqrt(q);
    const double perpendicular = std::abs((px - sx) * dy - (py - sy) * dx) / length;
    const auto capOf = [&](bool curveEnd) -> std::uint32_t {
        if (curveEnd) return segment.endCap;
        return segment.joinCap == 1 || segment.joinCap == 2 ? segment.joinCap : 0;
    };
    constexpr double kFar = std::numeric_limits<double>::infinity();
    if (raw < 0.0) {
        const std::uint32_t cap = capOf(segment.startsCurve);
        if (cap == 1) return std::hypot(px - sx, py - sy);
        if (cap == 2) return raw * length >= -extent ? perpendicular : kFar;
        return kFar;
    }
    if (raw > 1.0) {
        const std::uint32_t cap = capOf(segment.endsCurve);
        if (cap == 1) return std::hypot(px - segment.endX, py - segment.endY);
        if (cap == 2) return (raw - 1.0) * length <= extent ? perpendicular : kFar;
        return kFar;
    }
    return perpendicular;
}

Vec3 compositeCurvePixel(const CurveFrame& frame, int x, int y, double maximumDepth, Vec3 colour) noexcept {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || frame.tilesX <= 0 || frame.tilesY <= 0) {
        return colour;
    }
    const std::size_t tile = std::size_t(y / kCurveTileSize) * std::size_t(frame.tilesX) + std::size_t(x / kCurveTileSize);
    if (tile >= frame.tileRanges.size()) return colour;
    const CurveTileRange range = frame.tileRanges[tile];
    CompositeCandidate best;
    for (std::uint32_t k = 0; k < range.count; ++k) {
        const std::uint32_t entry = frame.tileEntries[range.offset + k];
        if ((entry & kCurveMarkerEntryBit) != 0) {
            const CurveMarker& m = frame.markers[entry & ~kCurveMarkerEntryBit];
            const double u = markerDistance(m.shape, x - double(m.x), y - double(m.y));
            if (u > m.size * 0.5) continue;
            const double depth = m.depth;
            bool hidden = false;
            if (occludedAt(depth, maximumDepth, std::max(depth * 2e-4, 1e-5)) && m.depthPolicy != 2) {
                const CurveOcclusionTreatment treatment = curveOcclusionTreatment(m.depthPolicy, frame.viewMode);
                if (treatment == CurveOcclusionTreatment::skip) continue;
                hidden = treatment == CurveOcclusionTreatment::hidden;
            }
            if (!(m.opacity > 0.0)) continue;
            const int priority = m.depthPolicy == 2 ? 1 : 0;
            if (!best.beatenBy(priority, u, depth)) continue;
            best = {priority, u, depth, m.opacity * (hidden && m.depthPolicy == 3 ? kHiddenOpacity : 1.0), m.colour};
            continue;
        }
        const CurveSegment& s = frame.segments[entry];
        const double c = s.coverageScale;
        const double sampleWidth = std::max(c, 1.0);
        const double extent = std::max(s.width / 2.0, c / 2.0) + sampleWidth / 2.0;
        double f = 0.0;
        const double u = cappedSegmentDistance(s, x, y, extent, f);
        if (!(u < std::numeric_limits<double>::infinity())) continue;
        const double depth = interpolatedDepth(s.startDepth, s.endDepth, f, frame.orthographic);
        bool hidden = false;
        if (s.depthPolicy != 2 &&
            occludedAt(depth, maximumDepth, std::max({1e-5, depth * 2e-4, double(s.depthTolerance)}))) {
            const CurveOcclusionTreatment treatment = curveOcclusionTreatment(s.depthPolicy, frame.viewMode);
            if (treatment == CurveOcclusionTreatment::skip) continue;
            hidden = treatment == CurveOcclusionTreatment::hidden;
        }
        const CurveStrokeStyle style = effectiveStyle(s, hidden);
        const double radius = std::max(style.width / 2.0, c / 2.0) + sampleWidth / 2.0;
        if (u > radius) continue;
        if (style.dashOn > 0.0 && style.dashOff > 0.0) {
            const double period = style.dashOn + style.dashOff;
            const double along = std::lerp(double(s.startDash), double(s.endDash), f) + s.dashPhase;
            double m = std::fmod(along, period);
            if (m < 0.0) m += period;
            if (m >= style.dashOn) continue;
        }
        const bool sketchCurve = s.source.kind == 5;
        const int priority = s.depthPolicy == 2 ? (sketchCurve ? 2 : 1) : 0;
        if (!(style.opacity > 0.0) || !(u < radius) || !best.beatenBy(priority, u, depth)) continue;
        const double coverage = std::min(std::max((radius - u) / sampleWidth, 0.0),
                                         std::min(1.0, std::max(style.width, c) / sampleWidth));
        best = {priority, u, depth, style.opacity * coverage, style.colour};
    }
    const double a = best.opacity;
    return colour * (1.0 - a) + best.colour * a;
}

}  // namespace morvi::viewport
