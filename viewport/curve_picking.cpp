#include "viewport/curve_picking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "viewport/curve_compositing.h"
#include "viewport/curve_frame.h"
#include "viewport/curve_projection.h"

namespace morvi::viewport {

namespace {

bool pickOccluded(std::uint32_t depthPolicy, double depth, double maximumDepth, double tolerance) noexcept {
    if (depthPolicy == 1 || depthPolicy == 3 || !std::isfinite(maximumDepth)) return false;
    return depth > maximumDepth + tolerance;
}

auto pickOrder(const CurveSourceBlock& source) noexcept {
    return std::make_tuple(static_cast<std::uint32_t>(source.kind), source.sourceId.namespaceWord(),
                           source.sourceId.value());
}

}  // namespace

CurvePick pickCurveFiltered(const CurveFrame& frame, double x, double y, double maximumDepth, double tolerance,
                            bool includeMarkers, const CurvePickFilter* filter) {
    CurvePick best;
    // Written so that NaN fails: no undefined conversion below.
    if (!(x >= 0.0 && y >= 0.0 && x < frame.width && y < frame.height) || frame.tilesX <= 0 || frame.tilesY <= 0) {
        return best;
    }
    const std::size_t tile = std::size_t(static_cast<std::int32_t>(y) / kCurveTileSize) * std::size_t(frame.tilesX) +
                             std::size_t(static_cast<std::int32_t>(x) / kCurveTileSize);
    if (tile >= frame.tileRanges.size()) return best;
    const CurveTileRange range = frame.tileRanges[tile];
    const bool filtered = filter != nullptr && *filter;
    for (std::uint32_t k = 0; k < range.count; ++k) {
        const std::uint32_t entry = frame.tileEntries[range.offset + k];
        if ((entry & kCurveMarkerEntryBit) != 0) {
            if (!includeMarkers) continue;
            const CurveMarker& m = frame.markers[entry & ~kCurveMarkerEntryBit];
            const double dx = x - m.x;
            const double dy = y - m.y;
            const double d = m.shape == 3 ? std::hypot(dx, dy) : markerDistance(m.shape, dx, dy);
            if (d > std::max(m.pickRadius, tolerance)) continue;
            CurvePick candidate;
            candidate.source = {m.identity.kind, m.identity.sourceId, {}};
            candidate.markerIdentity = m.identity;
            candidate.marker = true;
            candidate.distance = d;
            candidate.occluded = pickOccluded(m.depthPolicy, m.depth, maximumDepth, std::max(m.depth * 2e-4, 1e-5));
            candidate.found = true;
            if (filtered && !(*filter)(candidate)) continue;
            if (best.found && best.marker && best.distance <= d) continue;
            best = candidate;
            continue;
        }
        if (best.found && best.marker) continue;
        const CurveSegment& s = frame.segments[entry];
        double f = 0.0;
        const double d = pointSegmentDistance(x, y, s.startX, s.startY, s.endX, s.endY, f);
        if (d > std::max(s.width * 0.5, tolerance)) continue;
        const double depth = interpolatedDepth(s.startDepth, s.endDepth, f, frame.orthographic);
        CurvePick candidate;
        candidate.source = s.source;
        candidate.distance = d;
        candidate.occluded =
            pickOccluded(s.depthPolicy, depth, maximumDepth, std::max({1e-5, depth * 2e-4, double(s.depthTolerance)}));
        candidate.found = true;
        if (filtered && !(*filter)(candidate)) continue;
        const bool better = !best.found || d < best.distance ||
                            (d == best.distance && pickOrder(s.source) < pickOrder(best.source));
        if (better) best = candidate;
    }
    return best;
}

CurvePick pickCurve(const CurveFrame& frame, double x, double y, double maximumDepth, double tolerance,
                    bool includeMarkers) {
    return pickCurveFiltered(frame, x, y, maximumDepth, tolerance, includeMarkers, nullptr);
}

}  // namespace morvi::viewport
