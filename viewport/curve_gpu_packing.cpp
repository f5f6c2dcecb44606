#include "viewport/curve_gpu_packing.h"

#include <cstdint>
#include <vector>

#include "viewport/curve_frame.h"

namespace morvi::viewport {

std::vector<CurveSegmentData> packCurveSegments(const std::vector<CurveSegment>& segments) {
    std::vector<CurveSegmentData> packed;
    packed.reserve(segments.size());
    for (const CurveSegment& s : segments) {
        std::uint32_t flags = 0;
        if (s.hovered) flags |= kCurveFlagHovered;
        if (s.highlighted) flags |= kCurveFlagHighlighted;
        if (s.startsCurve) flags |= kCurveFlagStartsCurve;
        if (s.endsCurve) flags |= kCurveFlagEndsCurve;
        if (s.source.kind == 5) flags |= kCurveFlagSketchCurve;
        if (s.paperDashOn > 0.0 && s.paperDashOff > 0.0 && s.dashOn > 0.0 && s.dashOff > 0.0) {
            flags |= kCurveFlagOwnDashes;
        }
        packed.push_back({{s.startX, s.startY, s.startDepth, s.startDash},
                          {s.endX, s.endY, s.endDepth, s.endDash},
                          {float(s.red), float(s.green), float(s.blue), float(s.opacity)},
                          {float(s.width), float(s.dashOn), float(s.dashOff), float(s.dashPhase)},
                          {s.coverageScale, s.depthTolerance, float(s.hiddenWidth), 0.0f},
                          {s.depthPolicy, s.endCap, s.joinCap, flags}});
    }
    return packed;
}

std::vector<CurveMarkerData> packCurveMarkers(const std::vector<CurveMarker>& markers) {
    std::vector<CurveMarkerData> packed;
    packed.reserve(markers.size());
    for (const CurveMarker& m : markers) {
        packed.push_back({{m.x, m.y, m.depth, float(m.size)},
                          {float(m.colour.x), float(m.colour.y), float(m.colour.z), float(m.opacity)},
                          {m.shape, m.depthPolicy, 0u, 0u}});
    }
    return packed;
}

}  // namespace morvi::viewport
