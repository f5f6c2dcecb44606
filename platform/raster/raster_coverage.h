#pragma once
// The coverage rasteriser behind every shape the layer draws: polygons with
// the non-zero or even-odd rule, either anti-aliased (16 sub-scanlines per
// pixel row, exact horizontal coverage on each) or aliased (a pixel is in
// when its centre is).

#include <functional>
#include <vector>

#include "platform/win32_base/types.h"

namespace morvi::win32 {

struct RasterPoint {
    double x = 0;
    double y = 0;
};

enum class FillRule { NonZero, EvenOdd };

// Receives one row: coverage[i] in [0, 1] for pixels x0 + i, i < x1 - x0.
using CoverageRowSink = std::function<void(int y, int x0, int x1, const float* coverage)>;

class CoverageRasterizer {
public:
    void clear() { edges_.clear(); }
    // A closed contour; the last point joins the first. Non-finite points make
    // the contour ignored rather than poisoning the whole fill.
    void addContour(const RasterPoint* points, std::size_t count);
    void addContour(const std::vector<RasterPoint>& points) { addContour(points.data(), points.size()); }
    bool empty() const { return edges_.empty(); }
    // Rows and columns outside `limits` (device pixels, half-open) are never
    // visited, whatever the contours hold.
    void render(FillRule rule, bool antialias, const RECT& limits, const CoverageRowSink& sink) const;

private:
    struct Edge {
        double x0, y0, x1, y1;
        int direction;
    };
    std::vector<Edge> edges_;
};

}  // namespace morvi::win32
