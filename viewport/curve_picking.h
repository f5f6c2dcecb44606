#pragma once
// Picking curves and markers in screen space from the curve frame the
// renderers draw, so that what is picked is exactly what is drawn: only the
// entries of the tile under the pointer are looked at.

#include <cstdint>
#include <functional>

#include "viewport/curve_frame.h"
#include "viewport/render_curve.h"
#include "viewport/scene_identity.h"

namespace morvi::viewport {

struct CurveSourceId {
    std::int32_t kind = 0;
    SceneId sourceId;
};

struct CurvePick {
    // A segment's source block; for a marker its kind and source with no
    // further identity.
    CurveSourceBlock source;
    // A marker's whole identity block.
    CurveIdentity markerIdentity;
    bool marker = false;
    // Frame pixels from the query point.
    double distance = 0.0;
    // Behind the surface depth the caller gave.
    bool occluded = false;
    bool found = false;

    [[nodiscard]] CurveSourceId sourceId() const noexcept { return {source.kind, source.sourceId}; }
};

using CurvePickFilter = std::function<bool(const CurvePick&)>;

// x, y in frame pixels; a marker wins over any segment, the nearer segment
// over a farther one, and on equal distance the smaller (kind, source). A
// coordinate that is not finite finds nothing. The filter may be null.
[[nodiscard]] CurvePick pickCurveFiltered(const CurveFrame& frame, double x, double y, double maximumDepth,
                                          double tolerance, bool includeMarkers, const CurvePickFilter* filter);

[[nodiscard]] CurvePick pickCurve(const CurveFrame& frame, double x, double y, double maximumDepth, double tolerance,
                                  bool includeMarkers);

}  // namespace morvi::viewport
