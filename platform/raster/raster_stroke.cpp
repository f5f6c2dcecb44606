#include "platform/raster/raster_stroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvi::win32 {
namespace {

constexpr double kFlatness = 0.1;  // pixels between a curve and its chords

double signedArea(const std::vector<RasterPoint>& c) {
    double a = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const RasterPoint& p = c[i];
        const RasterPoint& q = c[(i + 1) % c.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

void addOriented(CoverageRasterizer& r, std::vector<RasterPoint> c) {
    if (c.size() < 3) return;
    if (signedArea(c) < 0) std::reverse(c.begin(), c.end());
    r.addContour(c);
}

int segmentsForRadius(double radius, double sweepRadians) {
    // Enough chords that the sagitta stays below the flatness.
    const double r = std::max(radius, 0.01);
    const double step = 2 * std::acos(std::max(-1.0, 1 - kFlatness / r));
    const int n = static_cast<int>(std::ceil(std::abs(sweepRadians) / std::max(step, 1e-3)));
    return std::clamp(n, 4, 512);
}

RasterPoint offsetPoint(RasterPoint p, double nx, double ny, double d) { return {p.x + nx * d, p.y + ny * d}; }

void addCap(CoverageRasterizer& r, RasterPoint end, double dx, double dy, double hw, StrokeCap cap) {
    // (dx, dy) is the unit direction pointing out of the line at this end.
    const double nx = -dy, ny = dx;
    switch (cap) {
        case StrokeCap::Flat:
            return;
        case StrokeCap::Round:
            addOriented(r, circlePolygon(end, hw));
            return;
        case StrokeCap::Square:
            addOriented(r, {offsetPoint(end, nx, ny, hw), offsetPoint(offsetPoint(end, nx, ny, hw), dx, dy, hw),
                            offsetPoint(offsetPoint(end, nx, ny, -hw), dx, dy, hw), offsetPoint(end, nx, ny, -hw)});
            return;
        case StrokeCap::Triangle:
            addOriented(r, {offsetPoint(end, nx, ny, hw), offsetPoint(end, dx, dy, hw), offsetPoint(end, nx, ny, -hw)});
            return;
    }
}

void addJoin(CoverageRasterizer& r, RasterPoint p, double d0x, double d0y, double d1x, double d1y, double hw,
             const StrokeStyle& style) {
    const double cross = d0x * d1y - d0y * d1x;
    const double dot = d0x * d1x + d0y * d1y;
    if (std::abs(cross) < 1e-9 && dot > 0) return;  // straight on
    if (style.join == StrokeJoin::Round) {
        addOriented(r, circlePolygon(p, hw));
        return;
    }
    // The outer side is opposite to the turn.
    const double side = cross > 0 ? -1.0 : 1.0;
    const RasterPoint a = offsetPoint(p, -d0y, d0x, side * hw);
    const RasterPoint b = offsetPoint(p, -d1y, d1x, side * hw);
    if (style.join == StrokeJoin::Miter) {
        const double cosHalf = std::sqrt(std::max(0.0, (1 + dot) / 2));
        if (cosHalf > 1e-9 && 1 / cosHalf <= style.miterLimit) {
            // The miter tip lies along the bisector of the two outer normals.
            double mx = -d0y - d1y, my = d0x + d1x;
            const double len = std::hypot(mx, my);
            if (len > 1e-12) {
                mx = mx / len * side;
                my = my / len * side;
                const RasterPoint tip = offsetPoint(p, mx, my, hw / cosHalf);
                addOriented(r, {p, a, tip, b});
                return;
            }
        }
    }
    addOriented(r, {p, a, b});
}

}  // namespace

std::vector<RasterPoint> circlePolygon(RasterPoint centre, double radius) {
    std::vector<RasterPoint> c;
    if (!(radius > 0)) return c;
    const int n = segmentsForRadius(radius, 2 * std::numbers::pi);
    c.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        c.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return c;
}

void appendBezier(std::vector<RasterPoint>& out, RasterPoint p0, RasterPoint p1, RasterPoint p2, RasterPoint p3) {
    const double span = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                        std::hypot(p3.x - p2.x, p3.y - p2.y);
    const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(std::isfinite(span) ? span : 0) * 2)), 1, 256);
    if (out.empty() || out.back().x != p0.x || out.back().y != p0.y) out.push_back(p0);
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}

void appendArc(std::vector<RasterPoint>& out, double x, double y, double width, double height, double startDegrees,
               double sweepDegrees) {
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees)) return;
    sweepDegrees = std::clamp(sweepDegrees, -360.0, 360.0);
    const double rx = width / 2, ry = height / 2;
    const double cx = x + rx, cy = y + ry;
    const double start = startDegrees * std::numbers::pi / 180;
    const double sweep = sweepDegrees * std::numbers::pi / 180;
    const int n = segmentsForRadius(std::max(std::abs(rx), std::abs(ry)), sweep);
    for (int i = 0; i <= n; ++i) {
        // Angles are of the ellipse's own parameter after mapping the circle
        // angle, so that 45 degrees of a wide ellipse lands on its diagonal.
        const double a = start + sweep * i / n;
        const double ca = std::cos(a), sa = std::sin(a);
        const double t = std::atan2(sa * rx, ca * ry);
        const RasterPoint p{cx + rx * std::cos(t), cy + ry * std::sin(t)};
        if (!out.empty() && std::abs(out.back().x - p.x) < 1e-9 && std::abs(out.back().y - p.y) < 1e-9) continue;
        out.push_back(p);
    }
}

void strokePolyline(const std::vector<RasterPoint>& input, bool closed, const StrokeStyle& style,
                    CoverageRasterizer& r) {
    const double hw = style.width / 2;
    if (!(hw > 0) || !std::isfinite(hw)) return;
    std::vector<RasterPoint> pts;
    pts.reserve(input.size());
    for (const RasterPoint& p : input) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        if (!pts.empty() && std::hypot(p.x - pts.back().x, p.y - pts.back().y) < 1e-9) continue;
        pts.push_back(p);
    }
    if (closed && pts.size() > 1 && std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y) < 1e-9) {
        pts.pop_back();
    }
    if (pts.size() == 1) {
        // A zero-length line still shows its caps.
        if (style.startCap == StrokeCap::Round || style.endCap == StrokeCap::Round) {
            addOriented(r, circlePolygon(pts[0], hw));
        }
        return;
    }
    if (pts.size() < 2) return;
    const std::size_t segments = closed ? pts.size() : pts.size() - 1;
    std::vector<std::pair<double, double>> dirs(segments);
    for (std::size_t i = 0; i < segments; ++i) {
        const RasterPoint& a = pts[i];
        const RasterPoint& b = pts[(i + 1) % pts.size()];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const double dx = (b.x - a.x) / len, dy = (b.y - a.y) / len;
        dirs[i] = {dx, dy};
        addOriented(r, {offsetPoint(a, -dy, dx, hw), offsetPoint(b, -dy, dx, hw), offsetPoint(b, -dy, dx, -hw),
                        offsetPoint(a, -dy, dx, -hw)});
    }
    for (std::size_t i = 1; i < segments; ++i) {
        addJoin(r, pts[i], dirs[i - 1].first, dirs[i - 1].second, dirs[i].first, dirs[i].second, hw, style);
    }
    if (closed) {
        addJoin(r, pts[0], dirs[segments - 1].first, dirs[segments - 1].second, dirs[0].first, dirs[0].second, hw,
                style);
        return;
    }
    addCap(r, pts.front(), -dirs.front().first, -dirs.front().second, hw, style.startCap);
    addCap(r, pts.back(), dirs.back().first, dirs.back().second, hw, style.endCap);
}

}  // namespace morvi::win32
