#pragma once
// The screen-space curves and markers of one frame: every scene curve sampled
// finely enough for the zoom, projected, clipped, styled and binned into
// 16 × 16 pixel tiles, so that compositing and picking look only at what
// crosses the pixel's tile. The build never throws; it reports a status and
// a "curve_frame_" code.

#include <cstdint>
#include <string>
#include <vector>

#include "viewport/render_curve.h"
#include "viewport/scene_identity.h"
#include "viewport/vec3.h"
#include "viewport/view_mode.h"

namespace morvi::viewport {

struct RenderScene;
struct Camera;

inline constexpr std::int32_t kCurveTileSize = 16;
// A tile entry with this bit set is a marker index, otherwise a segment index.
inline constexpr std::uint32_t kCurveMarkerEntryBit = 0x80000000u;

struct CurveRendererLimits {
    std::uint64_t maxSourceCurves = 0;
    std::uint64_t maxSamples = 0;
    std::uint64_t maxSegments = 0;
    std::uint64_t maxMarkers = 0;
    std::uint64_t maxTileEntries = 0;
    // 96 per segment, 48 per marker, 8 per tile and 4 per tile entry.
    std::uint64_t maxPackedBytes = 0;
};

// What every renderer and picking caller passes.
[[nodiscard]] constexpr CurveRendererLimits standardCurveRendererLimits() noexcept {
    return {250'000, 2'000'000, 2'000'000, 500'000, 32'000'000, 805'306'368};
}

// Read only; another thread may set the flag. Null never cancels.
struct CurveCancellation {
    const volatile bool* flag = nullptr;
};

// 0 ready, 1 cancelled, 2 a limit was exceeded, 3 invalid input.
using CurveBuildStatus = std::int32_t;

// The identity a curve pick reports: the curve's kind and source followed by
// the first of its further identities (a document edge's body).
struct CurveSourceBlock {
    std::int32_t kind = 0;
    SceneId sourceId;
    OptionalSceneId secondary;
};

struct CurveSegment {
    // Frame pixels (centres at integers), depth along the view direction in
    // display units, dash coordinate in frame pixels.
    float startX = 0.0f;
    float startY = 0.0f;
    float startDepth = 0.0f;
    float startDash = 0.0f;
    float endX = 0.0f;
    float endY = 0.0f;
    float endDepth = 0.0f;
    float endDash = 0.0f;
    // Frame pixels per view pixel.
    float coverageScale = 1.0f;
    float depthTolerance = 0.0f;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double opacity = 1.0;
    // Frame pixels.
    double width = 1.0;
    double dashOn = 0.0;
    double dashOff = 0.0;
    double dashPhase = 0.0;
    // 0 none, 1 round, 2 square: endCap where the segment ends its curve,
    // joinCap at ends inside the curve.
    std::uint32_t endCap = 1;
    std::uint32_t joinCap = 1;
    std::uint32_t depthPolicy = 0;
    // Display units, unscaled.
    double paperWidth = 0.0;
    double paperHiddenWidth = 0.0;
    double paperDashOn = 0.0;
    double paperDashOff = 0.0;
    double hiddenWidth = 0.0;
    CurveSourceBlock source;
    bool hovered = false;
    bool highlighted = false;
    bool startsCurve = false;
    bool endsCurve = false;
};

struct CurveMarker {
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
    CurveIdentity identity;
    Vec3 position;
    Vec3 colour;
    double opacity = 1.0;
    // Diameter and pick radius in frame pixels.
    double size = 0.0;
    double pickRadius = 0.0;
    // 0 disc, 1 square, 2 diamond, 3 cross.
    std::uint32_t shape = 0;
    std::uint32_t depthPolicy = 0;
};

struct CurveTileRange {
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
};

struct CurveFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t tilesX = 0;
    std::int32_t tilesY = 0;
    ViewMode viewMode = 1;
    bool orthographic = false;
    std::vector<CurveSegment> segments;
    std::vector<CurveMarker> markers;
    // Row-major, tilesX × tilesY.
    std::vector<CurveTileRange> tileRanges;
    // Per tile ascending and unique, so segments come before markers.
    std::vector<std::uint32_t> tileEntries;
};

struct CurveBuildResult {
    CurveBuildStatus status = 3;
    // Meaningful only when status is 0.
    CurveFrame frame;
    std::string code;
};

// Sampling tolerances, widths and dashes are in view pixels; segments are
// projected into the frame size. Works on a copy of the scene's curves.
[[nodiscard]] CurveBuildResult buildCurveFrame(const RenderScene& scene, const Camera& camera, int frameWidth,
                                               int frameHeight, int viewWidth, int viewHeight,
                                               CurveRendererLimits limits, CurveCancellation cancellation);

}  // namespace morvi::viewport
