#include "platform/raster/raster_coverage.h"

#include <algorithm>
#include <cmath>

namespace morvi::win32 {
namespace {

constexpr int kSubScanlines = 16;
// Coordinates are clamped here before any integer conversion so that huge
// or hostile values cannot overflow.
constexpr double kContourCoordinateLimit = 1 << 24;

struct Crossing {
    double x;
    int direction;
};

}  // namespace

void CoverageRasterizer::addContour(const RasterPoint* points, std::size_t count) {
    if (points == nullptr || count < 3) return;
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        RasterPoint a = points[i];
        RasterPoint b = points[(i + 1) % count];
        a.x = std::clamp(a.x, -kContourCoordinateLimit, kContourCoordinateLimit);
        a.y = std::clamp(a.y, -kContourCoordinateLimit, kContourCoordinateLimit);
        b.x = std::clamp(b.x, -kContourCoordinateLimit, kContourCoordinateLimit);
        b.y = std::clamp(b.y, -kContourCoordinateLimit, kContourCoordinateLimit);
        if (a.y == b.y) continue;
        if (a.y < b.y)
            edges_.push_back({a.x, a.y, b.x, b.y, 1});
        else
            edges_.push_back({b.x, b.y, a.x, a.y, -1});
    }
}

void CoverageRasterizer::render(FillRule rule, bool antialias, const RECT& limits, const CoverageRowSink& sink) const {
    if (edges_.empty() || limits.right <= limits.left || limits.bottom <= limits.top) return;
    double minX = edges_.front().x0, maxX = minX, minY = edges_.front().y0, maxY = edges_.front().y1;
    for (const Edge& e : edges_) {
        minX = std::min({minX, e.x0, e.x1});
        maxX = std::max({maxX, e.x0, e.x1});
        minY = std::min(minY, e.y0);
        maxY = std::max(maxY, e.y1);
    }
    const int xStart = std::max(limits.left, static_cast<int>(std::floor(minX)));
    const int xEnd = std::min(limits.right, static_cast<int>(std::ceil(maxX)) + 1);
    const int yStart = std::max(limits.top, static_cast<int>(std::floor(minY)));
    const int yEnd = std::min(limits.bottom, static_cast<int>(std::ceil(maxY)) + 1);
    if (xEnd <= xStart || yEnd <= yStart) return;

    std::vector<const Edge*> byTop;
    byTop.reserve(edges_.size());
    for (const Edge& e : edges_) byTop.push_back(&e);
    std::sort(byTop.begin(), byTop.end(), [](const Edge* a, const Edge* b) { return a->y0 < b->y0; });

    const std::size_t width = static_cast<std::size_t>(xEnd - xStart);
    std::vector<float> coverage(width + 1, 0.0f);
    std::vector<float> runs(width + 1, 0.0f);  // differences for fully covered pixels
    std::vector<const Edge*> active;
    std::vector<Crossing> crossings;
    std::size_t next = 0;
    const int samples = antialias ? kSubScanlines : 1;
    const float weight = 1.0f / static_cast<float>(samples);

    auto addSpan = [&](double xa, double xb) {
        xa = std::max(xa, static_cast<double>(xStart));
        xb = std::min(xb, static_cast<double>(xEnd));
        if (xb <= xa) return;
        if (!antialias) {
            const int p0 = static_cast<int>(std::ceil(xa - 0.5));
            const int p1 = static_cast<int>(std::ceil(xb - 0.5));
            if (p1 <= p0) return;
            runs[static_cast<std::size_t>(p0 - xStart)] += 1.0f;
            runs[static_cast<std::size_t>(p1 - xStart)] -= 1.0f;
            return;
        }
        const int ia = static_cast<int>(std::floor(xa));
        const int ib = static_cast<int>(std::floor(xb));
        if (ia == ib) {
            coverage[static_cast<std::size_t>(ia - xStart)] += static_cast<float>(xb - xa) * weight;
            return;
        }
        coverage[static_cast<std::size_t>(ia - xStart)] += static_cast<float>(ia + 1 - xa) * weight;
        runs[static_cast<std::size_t>(ia + 1 - xStart)] += weight;
        runs[static_cast<std::size_t>(ib - xStart)] -= weight;
        if (ib < xEnd) coverage[static_cast<std::size_t>(ib - xStart)] += static_cast<float>(xb - ib) * weight;
    };

    for (int y = yStart; y < yEnd; ++y) {
        while (next < byTop.size() && byTop[next]->y0 < y + 1) active.push_back(byTop[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->y1 <= y; }),
                     active.end());
        if (active.empty()) {
            if (next >= byTop.size()) break;
            continue;
        }
        bool any = false;
        for (int s = 0; s < samples; ++s) {
            const double ys = y + (s + 0.5) / samples;
            crossings.clear();
            for (const Edge* e : active) {
                if (ys < e->y0 || ys >= e->y1) continue;
                const double t = (ys - e->y0) / (e->y1 - e->y0);
                crossings.push_back({e->x0 + t * (e->x1 - e->x0), e->direction});
            }
            if (crossings.size() < 2) continue;
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            int winding = 0;
            for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].direction;
                const bool inside = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
                if (inside && crossings[i + 1].x > crossings[i].x) {
                    addSpan(crossings[i].x, crossings[i + 1].x);
                    any = true;
                }
            }
        }
        if (!any) continue;
        float run = 0.0f;
        int first = -1;
        int last = -1;
        for (std::size_t i = 0; i < width; ++i) {
            run += runs[i];
            runs[i] = 0.0f;
            float c = coverage[i] + run;
            c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
            // Accumulated float error leaves tiny non-zero values on empty pixels.
            if (c < 1e-4f) c = 0.0f;
            coverage[i] = c;
            if (c > 0.0f) {
                if (first < 0) first = static_cast<int>(i);
                last = static_cast<int>(i);
            }
        }
        runs[width] = 0.0f;
        if (first >= 0) {
            sink(y, xStart + first, xStart + last + 1, coverage.data() + first);
        }
        std::fill(coverage.begin(), coverage.end(), 0.0f);
    }
}

}  // namespace morvi::win32
