#pragma once
// Curves and point markers drawn over the scene.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "viewport/scene_identity.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

struct RenderCurveSketchSource;

struct CurveSample {
    Vec3 point;
    double parameter = 0.0;
    // Cumulative from the first sample.
    double arcLength = 0.0;
};

// The full circle centre + xAxis cos a + yAxis sin a.
struct RenderCurveCircle {
    Vec3 centre;
    Vec3 xAxis;
    Vec3 yAxis;
};

// What a curve or marker stands for: its producer's kind, its source, and up
// to five further identities (for a document edge curve: body, edge, the
// edge's curve, start vertex, end vertex).
struct CurveIdentity {
    std::int32_t kind = 0;
    SceneId sourceId;
    std::array<OptionalSceneId, 5> identities{};
};

struct RenderCurve {
    CurveIdentity identity;
    std::vector<CurveSample> samples;
    Vec3 colour{0.12, 0.18, 0.20};
    double opacity = 1.0;
    // View pixels.
    double width = 1.0;
    // View pixels; all 0 is a solid line.
    double dashOn = 0.0;
    double dashOff = 0.0;
    double dashPhase = 0.0;
    // 0 none, 1 round, 2 square.
    std::int32_t endCap = 1;
    std::int32_t joinCap = 1;
    // 0 where surfaces do not hide it, 1 visible and hidden, 2 overlay,
    // 3 hidden parts dimmed, 4 and 5 drawing-view lines.
    std::int32_t depthPolicy = 0;
    double paperWidth = 0.0;
    double paperHiddenWidth = 0.0;
    double paperDashOn = 0.0;
    double paperDashOff = 0.0;
    double hiddenWidth = 0.0;
    bool hovered = false;
    bool highlighted = false;
    std::optional<RenderCurveCircle> circle;
    // Present: the curve is that sketch entity, sampled by the curve frame
    // (render_curve_sketch_source.h); shared, since scenes are copied often.
    std::shared_ptr<const RenderCurveSketchSource> sketchSource;
    std::vector<Vec3> points;
    // The section plane neither splits nor fades the curve.
    bool sectionExempt = false;
};

struct RenderCurveMarker {
    CurveIdentity identity;
    Vec3 position;
    Vec3 colour;
    double opacity = 1.0;
    // Diameter in view pixels.
    double size = 0.0;
    double pickRadius = 0.0;
    // 0 disc, 1 square, 2 diamond, 3 cross.
    std::int32_t shape = 0;
    std::int32_t depthPolicy = 0;
};

}  // namespace morvi::viewport
