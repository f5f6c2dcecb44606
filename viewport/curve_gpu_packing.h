#pragma once
// The curve frame as the GPU compositing shader reads it: four structured
// buffers whose record layouts are fixed (little-endian, 32-bit floats).

#include <cstdint>
#include <vector>

namespace morvi::viewport {

struct CurveSegment;
struct CurveMarker;

// Flags of CurveSegmentData::metadata[3].
inline constexpr std::uint32_t kCurveFlagHovered = 1;
inline constexpr std::uint32_t kCurveFlagHighlighted = 2;
inline constexpr std::uint32_t kCurveFlagStartsCurve = 4;
inline constexpr std::uint32_t kCurveFlagEndsCurve = 8;
inline constexpr std::uint32_t kCurveFlagSketchCurve = 16;
inline constexpr std::uint32_t kCurveFlagOwnDashes = 32;

struct CurveSegmentData {
    float start[4];          // x, y, depth, dash
    float end[4];            // x, y, depth, dash
    float colourOpacity[4];  // red, green, blue, opacity
    float dash[4];           // width, on, off, phase
    float coverage[4];       // coverage scale, depth tolerance, hidden width, 0
    std::uint32_t metadata[4];  // depth policy, end cap, join cap, flags
};

struct CurveTileRangeData {
    std::uint32_t offset;
    std::uint32_t count;
};

struct CurveMarkerData {
    float positionSize[4];   // x, y, depth, size
    float colourOpacity[4];  // red, green, blue, opacity
    std::uint32_t metadata[4];  // shape, depth policy, 0, 0
};

static_assert(sizeof(CurveSegmentData) == 96);
static_assert(sizeof(CurveTileRangeData) == 8);
static_assert(sizeof(CurveMarkerData) == 48);

[[nodiscard]] std::vector<CurveSegmentData> packCurveSegments(const std::vector<CurveSegment>& segments);
[[nodiscard]] std::vector<CurveMarkerData> packCurveMarkers(const std::vector<CurveMarker>& markers);

}  // namespace morvi::viewport
