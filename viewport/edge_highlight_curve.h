#pragma once
// The overlay curve that marks one piece of a selected body's edge.

#include "viewport/render_curve.h"

namespace morvi::viewport {

struct RenderEdgeSegment;

[[nodiscard]] RenderCurve edgeHighlightCurve(const RenderEdgeSegment& segment);

}  // namespace morvi::viewport
