#include "viewport/overlay_gizmo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "geometry/units/display_coordinate_context.h"
#include "viewport/camera.h"
#include "viewport/gizmo_triad.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

constexpr double kGizmoPixels = 48.0;
constexpr double kNearestGizmoCentreDepth = 1.0000000000000002e-6;
constexpr std::int32_t kNavy = 0x000080;
constexpr std::int32_t kLightBlue = 0xADD8E6;
constexpr std::int32_t kCentreDot = 0xF2F4F4;
constexpr std::int32_t kActiveRing = 0x00FFFF;
constexpr std::int32_t kAxisColours[3] = {0xDD3F3D, 0x39B75B, 0x3971E6};
constexpr std::int32_t kPlaneColours[3] = {0xE39B37, 0x30BDB8, 0xC253C1};
constexpr std::int32_t kOrigin = 7;

double clampedScale(double value) noexcept { return std::isfinite(value) ? std::clamp(value, 0.5, 8.0) : 1.0; }

geometry::AxisPlacement3 worldPlacement() {
    return geometry::AxisPlacement3(geometry::Point3(0.0, 0.0, 0.0), geometry::Direction3(0.0, 0.0, 1.0),
                                    geometry::Direction3(1.0, 0.0, 0.0));
}

// Even–odd rule.
bool polygonContains(const std::vector<GizmoPoint>& polygon, double x, double y) noexcept {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const GizmoPoint& a = polygon[i];
        const GizmoPoint& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

std::uint32_t blendChannel(std::uint32_t a, std::uint32_t c, std::uint32_t d) noexcept {
    return (a * c + 127) / 255 + ((255 - a) * d + 127) / 255;
}

// The 2 × 2 supersampled canvas, premultiplied 0xAARRGGBB per sample.
class GizmoCanvas {
public:
    GizmoCanvas(int width, int height, int left, int top)
        : width_(2 * width), height_(2 * height), left_(left), top_(top),
          samples_(std::size_t(width_) * std::size_t(height_), 0u) {}

    [[nodiscard]] double sampleX(double x) const noexcept { return (x - left_) * 2.0; }
    [[nodiscard]] double sampleY(double y) const noexcept { return (y - top_) * 2.0; }

    void blend(int x, int y, std::int32_t colour, std::uint32_t alpha) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        std::uint32_t& d = samples_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
        const std::uint32_t r = blendChannel(alpha, (std::uint32_t(colour) >> 16) & 0xFF, (d >> 16) & 0xFF);
        const std::uint32_t g = blendChannel(alpha, (std::uint32_t(colour) >> 8) & 0xFF, (d >> 8) & 0xFF);
        const std::uint32_t b = blendChannel(alpha, std::uint32_t(colour) & 0xFF, d & 0xFF);
        const std::uint32_t a = alpha + ((255 - alpha) * (d >> 24) + 127) / 255;
        d = (a << 24) | (r << 16) | (g << 8) | b;
    }

    void disc(int cx, int cy, int radius, std::int32_t colour, std::uint32_t alpha) {
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                if (dx * dx + dy * dy <= radius * radius) blend(cx + dx, cy + dy, colour, alpha);
            }
        }
    }

    // Bresenham from a to b (sample coordinates), the brush stamped at every step.
    void stroke(const GizmoPoint& a, const GizmoPoint& b, int radius, std::int32_t colour, std::uint32_t alpha) {
        int x0 = toSample(sampleX(a.x));
        int y0 = toSample(sampleY(a.y));
        const int x1 = toSample(sampleX(b.x));
        const int y1 = toSample(sampleY(b.y));
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        while (true) {
            disc(x0, y0, radius, colour, alpha);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }

    void fill(const std::vector<GizmoPoint>& polygon, std::int32_t colour, std::uint32_t alpha) {
        std::vector<GizmoPoint> samplePolygon;
        double minX = std::numeric_limits<double>::infinity();
        double minY = minX;
        double maxX = -minX;
        double maxY = -minX;
        for (const GizmoPoint& p : polygon) {
            samplePolygon.push_back({sampleX(p.x), sampleY(p.y)});
            minX = std::min(minX, samplePolygon.back().x);
            maxX = std::max(maxX, samplePolygon.back().x);
            minY = std::min(minY, samplePolygon.back().y);
            maxY = std::max(maxY, samplePolygon.back().y);
        }
        const int x0 = std::max(0, toSample(std::ceil(minX)));
        const int x1 = std::min(width_ - 1, toSample(std::floor(maxX)));
        const int y0 = std::max(0, toSample(std::ceil(minY)));
        const int y1 = std::min(height_ - 1, toSample(std::floor(maxY)));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (polygonContains(samplePolygon, x, y)) blend(x, y, colour, alpha);
            }
        }
    }

    // Each output pixel the rounded mean of its four samples.
    void resolve(std::uint32_t* image) const {
        const int width = width_ / 2;
        for (int y = 0; y < height_ / 2; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    std::uint32_t sum = 0;
                    for (int k = 0; k < 4; ++k) {
                        const std::uint32_t s =
                            samples_[std::size_t(2 * y + k / 2) * std::size_t(width_) + std::size_t(2 * x + k % 2)];
                        sum += (s >> shift) & 0xFF;
                    }
                    out |= ((sum + 2) / 4) << shift;
                }
                image[std::size_t(y) * std::size_t(width) + std::size_t(x)] = out;
            }
        }
    }

    // Clamped in double, so that a far point never reaches an undefined
    // conversion.
    static int toSample(double v) noexcept {
        if (!(v == v)) return 0;
        return static_cast<int>(std::clamp(std::round(v), -1e8, 1e8));
    }

private:
    int width_;
    int height_;
    int left_;
    int top_;
    std::vector<std::uint32_t> samples_;
};

}  // namespace

double gizmoPixelSize(double scale) noexcept { return clampedScale(scale) * kGizmoPixels; }

OverlayGizmo::OverlayGizmo(const geometry::DocumentDisplayCoordinateContext& context)
    : placement_(worldPlacement()), context_(context) {}

void OverlayGizmo::setPlacement(const geometry::AxisPlacement3& placement) {
    placement_ = placement;
    placed_ = true;
}

void OverlayGizmo::setScale(double value) noexcept { scale_ = clampedScale(value); }

void OverlayGizmo::clearLayout() noexcept {
    laidOut_ = false;
    axes_ = {};
    planes_ = {};
}

void OverlayGizmo::layout(const Camera& camera, int width, int height) {
    camera_ = camera;
    viewportWidth_ = width >= 2 ? width : 1;
    viewportHeight_ = height >= 2 ? height : 1;
    if (hidden_) {
        hovered_ = 0;
        clearLayout();
        return;
    }
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cameraBasis(camera, forward, right, up);
    const geometry::Point3 origin = context_.toDisplay(placement_.origin());
    const Vec3 r = Vec3{origin.x(), origin.y(), origin.z()} - camera.perspectiveEye();
    const double depth = dot(r, forward);
    if (!camera.isOrthographic() && !(depth > kNearestGizmoCentreDepth)) {
        clearLayout();
        return;
    }
    const double u = camera.scaleDepth(depth);
    const double k = viewportHeight_ / (2.0 * camera.tanHalfFieldOfView());
    const double cx = dot(r, right) / u * k + viewportWidth_ / 2.0;
    const double cy = viewportHeight_ / 2.0 - dot(r, up) / u * k;
    if (!std::isfinite(cx) || !std::isfinite(cy)) {
        clearLayout();
        return;
    }
    const GizmoTriad triad =
        projectGizmoTriad(camera, viewportWidth_, viewportHeight_, gizmoPixelSize(scale_), context_, placement_);
    if (!triad.valid) {
        clearLayout();
        return;
    }
    centreX_ = triad.origin.x;
    centreY_ = triad.origin.y;
    double minX = centreX_;
    double maxX = centreX_;
    double minY = centreY_;
    double maxY = centreY_;
    const auto extend = [&](double x, double y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    for (int i = 0; i < 3; ++i) {
        const GizmoTriadAxis& t = triad.axes[std::size_t(i)];
        GizmoAxis& axis = axes_[std::size_t(i)];
        axis = {i + 1, centreX_, centreY_, t.tip.x, t.tip.y, placed_ ? kNavy : kAxisColours[i],
                t.valid && std::hypot(t.tip.x - centreX_, t.tip.y - centreY_) > 1e-6};
        if (axis.visible) extend(axis.endX, axis.endY);
        const GizmoTriadPlane& f = triad.planes[std::size_t(i)];
        GizmoPlane& plane = planes_[std::size_t(i)];
        plane.id = i + 4;
        plane.polygon.assign(f.fan.begin(), f.fan.end());
        plane.colour = placed_ ? kLightBlue : kPlaneColours[i];
        plane.visible = f.valid;
        if (plane.visible) {
            for (const GizmoPoint& p : plane.polygon) extend(p.x, p.y);
        }
    }
    const double m = std::ceil(7.0 * scale_);
    const auto toPixel = [](double v) {
        return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    };
    left_ = toPixel(std::floor(minX) - m);
    top_ = toPixel(std::floor(minY) - m);
    right_ = toPixel(std::ceil(maxX) + m);
    bottom_ = toPixel(std::ceil(maxY) + m);
    laidOut_ = true;
}

std::int32_t OverlayGizmo::hitTest(int x, int y) const {
    if (!laidOut_) return 0;
    if (std::hypot(x - centreX_, y - centreY_) <= 5.0 * scale_) return kOrigin;
    std::int32_t nearest = 0;
    double best = 3.5 * scale_;
    for (const GizmoAxis& axis : axes_) {
        if (!axis.visible) continue;
        const double dx = axis.endX - axis.startX;
        const double dy = axis.endY - axis.startY;
        const double q = dx * dx + dy * dy;
        if (q < 1e-9) continue;
        const double f = std::clamp(((x - axis.startX) * dx + (y - axis.startY) * dy) / q, 0.0, 1.0);
        const double d = std::hypot(x - axis.startX - f * dx, y - axis.startY - f * dy);
        // On equal distance the later axis wins.
        if (d <= best) {
            best = d;
            nearest = axis.id;
        }
    }
    if (nearest != 0) return nearest;
    for (const GizmoPlane& plane : planes_) {
        if (plane.visible && plane.polygon.size() >= 3 && polygonContains(plane.polygon, x, y)) return plane.id;
    }
    return 0;
}

bool OverlayGizmo::updateHover(int x, int y) {
    const std::int32_t element = hitTest(x, y);
    const bool changed = element != hovered_;
    hovered_ = element;
    return changed;
}

bool OverlayGizmo::clearHover() noexcept {
    if (hovered_ == 0) return false;
    hovered_ = 0;
    return true;
}

std::int32_t OverlayGizmo::click(int x, int y) {
    const std::int32_t element = hitTest(x, y);
    if (element != 0) {
        active_ = element;
        hovered_ = element;
    }
    return element;
}

bool OverlayGizmo::setActive(std::int32_t element) noexcept {
    if (element == active_) return false;
    active_ = element;
    return laidOut_;
}

void OverlayGizmo::render(std::uint32_t* image, int width, int height, int left, int top) const {
    if (image == nullptr || width <= 0 || height <= 0) return;
    std::fill(image, image + std::size_t(width) * std::size_t(height), 0u);
    if (!laidOut_) return;
    GizmoCanvas canvas(width, height, left, top);
    const auto samples = [](double v) { return static_cast<int>(std::lround(v)); };
    for (const GizmoPlane& plane : planes_) {
        if (!plane.visible || plane.polygon.size() < 3) continue;
        const std::uint32_t fillAlpha = hovered_ == plane.id ? 112 : (active_ == plane.id ? 82 : 42);
        canvas.fill(plane.polygon, plane.colour, fillAlpha);
        const std::int32_t outline = placed_ ? kNavy : plane.colour;
        for (std::size_t i = 1; i + 1 < plane.polygon.size(); ++i) {
            canvas.stroke(plane.polygon[i], plane.polygon[i + 1], samples(0.6 * scale_), outline, fillAlpha + 42);
        }
    }
    for (const GizmoAxis& axis : axes_) {
        if (!axis.visible) continue;
        double factor = 1.3;
        if (hovered_ == axis.id || hovered_ == kOrigin) {
            factor = 3.0;
        } else if (active_ == axis.id || active_ == kOrigin) {
            factor = 2.15;
        }
        canvas.stroke({axis.startX, axis.startY}, {axis.endX, axis.endY}, samples(factor * scale_), axis.colour, 245);
    }
    const int cx = GizmoCanvas::toSample(canvas.sampleX(centreX_));
    const int cy = GizmoCanvas::toSample(canvas.sampleY(centreY_));
    double dotFactor = 1.5;
    if (active_ == kOrigin) {
        canvas.disc(cx, cy, std::max(1, samples(6.0 * scale_)), kActiveRing, 240);
        dotFactor = 2.0;
    } else if (hovered_ == kOrigin) {
        dotFactor = 2.0;
    } else if (placed_) {
        dotFactor = 0.0;
    }
    if (dotFactor > 0.0) {
        canvas.disc(cx, cy, std::max(1, samples(2.0 * dotFactor * scale_)), placed_ ? kNavy : kCentreDot, 235);
    }
    canvas.resolve(image);
}

std::int32_t gizmoElementForSelection(const std::vector<GizmoSelectionItem>& selection,
                                      const document::EntityId& originEntity,
                                      const std::vector<document::EntityId>& systemEntities) noexcept {
    for (const GizmoSelectionItem& item : selection) {
        if (item.kind == 2 && item.id == originEntity) return kOrigin;
    }
    const std::size_t count = std::min<std::size_t>(systemEntities.size(), 6);
    for (std::size_t i = 0; i < count; ++i) {
        for (const GizmoSelectionItem& item : selection) {
            if (item.kind == 1 && item.id == systemEntities[i]) return static_cast<std::int32_t>(i) + 1;
        }
    }
    return 0;
}

}  // namespace morvi::viewport
