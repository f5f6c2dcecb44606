#include "viewport/drag_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "viewport/camera.h"
#include "viewport/entity_drag_state.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();
constexpr double kMinimumDepth = 1e-5;
constexpr int kZoomBisections = 48;

// The comfort box of follow, centred in the viewport (sizes below 2 count
// as 2; the margin is clamped to 0.01..0.49).
struct ComfortBox {
    double w = 2.0;
    double h = 2.0;
    double cx = 0.0;
    double cy = 0.0;

    ComfortBox(int width, int height, double margin) noexcept {
        w = std::max(width, 2);
        h = std::max(height, 2);
        // Written so that a NaN margin takes the lower bound.
        const double m = std::clamp(margin >= 0.01 ? margin : 0.01, 0.01, 0.49);
        cx = w / 2.0 - w * m;
        cy = h / 2.0 - h * m;
    }

    // How far from the centre along the unit screen direction u one can go
    // before leaving the box shrunk by (ex, ey) pixels, never less than 1.
    [[nodiscard]] double reach(double ux, double uy, double ex, double ey) const noexcept {
        double result = kInfinite;
        if (std::abs(ux) > 1e-8) result = std::min(result, std::max(cx - ex, 1.0) / std::abs(ux));
        if (std::abs(uy) > 1e-8) result = std::min(result, std::max(cy - ey, 1.0) / std::abs(uy));
        if (result == kInfinite) return kInfinite;
        return std::isfinite(result) ? result : 0.0;
    }
};

// Pixels per scene unit at depth 1.
double pixelsPerUnit(const Camera& camera, double height) noexcept {
    return height / (2.0 * std::max(camera.tanHalfFieldOfView(), 1e-8));
}

double anchorDepth(double depth) noexcept { return depth >= kMinimumDepth ? depth : kMinimumDepth; }

ScreenExtent2 nonNegative(ScreenExtent2 e) noexcept { return {e.x > 0.0 ? e.x : 0.0, e.y > 0.0 ? e.y : 0.0}; }

Vec3 upAwayFrom(const Vec3& direction, const Vec3& hint) noexcept {
    Vec3 up = normalized(hint - direction * dot(hint, direction));
    if (up.length() < 1e-8) {
        const Vec3 fallback = std::abs(direction.z) < 0.9 ? Vec3{0.0, 0.0, 1.0} : Vec3{0.0, 1.0, 0.0};
        up = normalized(fallback - direction * dot(fallback, direction));
    }
    return up;
}

}  // namespace

DragOrientation dragAlongOrientation(DragKind kind, const DragView& view, bool negate) noexcept {
    Vec3 direction = normalized(dragFirstAxis(kind));
    if (dot(view.forward, direction) < 0.0) direction = -direction;
    if (negate) direction = -direction;
    return {direction, upAwayFrom(direction, view.up)};
}

DragOrientation dragFacingOrientation(DragKind kind, const DragView& view, bool negate) noexcept {
    const Vec3 axis = dragFirstAxis(kind);
    Vec3 direction;
    if (isPlaneDrag(kind)) {
        const Vec3 normal = kind == 1 ? Vec3{0.0, 0.0, 1.0} : (kind == 3 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 1.0, 0.0});
        direction = dot(view.forward, normal) >= 0.0 ? normal : -normal;
    } else {
        direction = normalized(view.forward - axis * dot(axis, view.forward));
        if (direction.length() < 1e-8) direction = normalized(view.up - axis * dot(axis, view.up));
    }
    if (negate) direction = -direction;
    const Vec3 b = upAwayFrom(direction, view.up);
    // The first axis shown horizontal or vertical, whichever is nearer the
    // previous up.
    const Vec3 c1 = normalized(axis - direction * dot(direction, axis));
    const Vec3 candidates[4] = {c1, -c1, normalized(cross(c1, direction)), normalized(cross(-c1, direction))};
    Vec3 up = b;
    double best = -2.0;
    for (const Vec3& candidate : candidates) {
        if (candidate.length() > 0.9 && dot(candidate, b) > best) {
            best = dot(candidate, b);
            up = candidate;
        }
    }
    return {direction, up};
}

Camera aimCameraForDrag(const Camera& camera, const Vec3& point, int aimMode, DragKind kind, int width,
                        int height) noexcept {
    const DragView view = makeDragView(camera, width, height);
    const DragOrientation o =
        aimMode == 2 ? dragAlongOrientation(kind, view, false) : dragFacingOrientation(kind, view, false);
    // A free kind has no axis to look along: lookFrom would store a zero
    // forward and a broken camera.
    if (o.direction.length() < 0.5) return camera;
    double e = (camera.perspectiveEye() - point).length();
    if (!(e > kMinimumDepth)) e = kMinimumDepth;
    Camera aimed = camera;
    aimed.distance = e;
    aimed.lookFrom(point - o.direction * e, o.direction, o.up);
    return aimed;
}

Camera oppositeCameraView(const Camera& camera, const Vec3& a, const Vec3& b) noexcept {
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cameraBasis(camera, forward, right, up);
    return mirrorCamera(camera, (a + b) * 0.5, forward);
}

FollowStep followPointer(double deltaX, double deltaY, int width, int height, double margin, double softness,
                         double maxZoom, double pixelMargin, ScreenExtent2 extent, double startOffsetX,
                         double startOffsetY) noexcept {
    const ComfortBox box(width, height, margin);
    const double w = box.w;
    const double h = box.h;
    extent = nonNegative(extent);
    const double length = std::hypot(deltaX, deltaY);
    const double ux = length > 1e-8 ? deltaX / length : 0.0;
    const double uy = length > 1e-8 ? deltaY / length : 0.0;
    const double s = std::clamp(softness, 0.0, 0.99);
    const double p = std::max(pixelMargin, 0.0);
    const double r1 = box.reach(ux, uy, extent.x, extent.y);
    const double r2 = box.reach(ux, uy, p, p);
    FollowStep step;
    if (length <= 1e-8) return step;
    const double t = std::clamp((length - s * r1) / std::max((1.0 - s) * r1, 1e-8), 0.0, 1.0);
    step.panX = -ux * r2 * t;
    step.panY = -uy * r2 * t;
    double edge = kInfinite;
    if (ux > 1e-8) edge = std::min(edge, (w / 2.0 - startOffsetX) / ux);
    if (ux < -1e-8) edge = std::min(edge, (-w / 2.0 - startOffsetX) / ux);
    if (uy > 1e-8) edge = std::min(edge, (h / 2.0 - startOffsetY) / uy);
    if (uy < -1e-8) edge = std::min(edge, (-h / 2.0 - startOffsetY) / uy);
    const double room = std::isfinite(edge) ? std::max(edge, r1) : r1;
    const double v = std::clamp((length - r1) / std::max(room - r1, 1e-8), 0.0, 1.0);
    step.zoom = 1.0 + (std::max(maxZoom, 1.0) - 1.0) * (3.0 - 2.0 * v) * v * v;
    const double r3 = box.reach(ux, uy, extent.x / step.zoom, extent.y / step.zoom);
    const double travel = std::min(v > 0.0 ? r3 : r1, length);
    step.pointX = ux * travel;
    step.pointY = uy * travel;
    return step;
}

Camera followCamera(const Camera& camera, const Vec3& anchor, const Vec3& displacement, double depth, int width,
                    int height, double margin, double maxZoom, double pixelMargin, ScreenExtent2 extent) noexcept {
    const ComfortBox box(width, height, margin);
    const double k = pixelsPerUnit(camera, box.h);
    const double c = anchorDepth(depth);
    const double p = std::max(pixelMargin, 0.0);
    extent = nonNegative(extent);
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cameraBasis(camera, forward, right, up);
    const double sx = dot(displacement, right) * k / c;
    const double sy = -dot(displacement, up) * k / c;
    const double length = std::hypot(sx, sy);
    const double ux = length > 1e-8 ? sx / length : 0.0;
    const double uy = length > 1e-8 ? sy / length : 0.0;
    const double r1 = box.reach(ux, uy, extent.x, extent.y);
    const double r2 = box.reach(ux, uy, p, p);
    const double half = r1 / 2.0;
    double pan = 0.0;
    double distance = c;
    if (length > half && length <= r1 + r2) {
        const double a = r2 / std::max(r1 - half, 1e-8);
        const double x = (length + a * half) / (1.0 + a);
        const double y = x <= r1 ? std::max(x, half) : r1;
        pan = std::clamp(length - y, 0.0, r2);
    } else if (length > r1 + r2) {
        double lo = 1.0;
        double hi = std::max(maxZoom, 1.0);
        for (int i = 0; i < kZoomBisections; ++i) {
            const double mid = (lo + hi) / 2.0;
            double r = box.reach(ux, uy, extent.x / mid, extent.y / mid);
            if (!std::isfinite(r)) r = 0.0;
            if (length > (r + r2) * mid) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        pan = r2;
        distance = (lo + hi) / 2.0 * c;
    }
    Camera result = camera;
    result.distance = distance;
    const Vec3 target = anchor + (right * ux - up * uy) * (pan * distance / k);
    result.lookFrom(target - forward * distance, forward, up);
    return result;
}

DragFollow followDrag(const Camera& camera, const Vec3& anchor, ViewportPixel startPointer, ViewportPixel pointer,
                      DragKind kind, double depth, int width, int height, double margin, double maxZoom,
                      double pixelMargin, ScreenExtent2 extent) noexcept {
    const ComfortBox box(width, height, margin);
    const double k = pixelsPerUnit(camera, box.h);
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cameraBasis(camera, forward, right, up);
    double dx = double(pointer.x) - startPointer.x;
    double dy = double(pointer.y) - startPointer.y;
    if (kind == 0 || kind == 2 || kind == 4) {
        const Vec3 axis = dragFirstAxis(kind);
        const double ax = dot(axis, right);
        const double ay = -dot(axis, up);
        const double length = std::hypot(ax, ay);
        if (length > 1e-8) {
            const double along = (dx * ax + dy * ay) / length;
            dx = ax / length * along;
            dy = ay / length * along;
        }
    }
    const FollowStep step = followPointer(dx, dy, int(box.w), int(box.h), margin, 0.5, maxZoom, pixelMargin, extent,
                                          startPointer.x - box.w / 2.0, startPointer.y - box.h / 2.0);
    const double scale = step.zoom * anchorDepth(depth) / k;
    DragFollow result;
    result.displacement = right * ((step.pointX - step.panX) * scale) - up * ((step.pointY - step.panY) * scale);
    result.camera =
        followCamera(camera, anchor, result.displacement, depth, int(box.w), int(box.h), margin, maxZoom, pixelMargin,
                     extent);
    result.panX = step.panX;
    result.panY = step.panY;
    result.pointX = step.pointX;
    result.pointY = step.pointY;
    result.zoom = step.zoom;
    return result;
}

}  // namespace morvi::viewport
