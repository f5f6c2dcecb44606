#include "viewport/gizmo_triad.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "geometry/units/display_coordinate_context.h"
#include "viewport/camera.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

constexpr std::int32_t kTriadAxisColours[3] = {0xDD3F3D, 0x39B75B, 0x3971E6};
constexpr std::int32_t kTriadPlaneColours[3] = {0xE39B37, 0x30BDB8, 0xC253C1};
constexpr double kFanRadius = 0.78;
// The double just above 1e-6: a point at 1e-6 in front of the eye does not project.
constexpr double kNearestGizmoDepth = 1.0000000000000002e-6;

Vec3 displayPoint(const geometry::DocumentDisplayCoordinateContext& context, double x, double y, double z) {
    const geometry::Point3 p = context.toDisplay(geometry::Point3(x, y, z));
    return {p.x(), p.y(), p.z()};
}

struct TriadProjector {
    Vec3 eye;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    const Camera* camera = nullptr;
    double k = 1.0;
    double width = 1.0;
    double height = 1.0;

    [[nodiscard]] std::optional<GizmoPoint> project(const Vec3& p) const noexcept {
        const Vec3 r = p - eye;
        const double depth = dot(r, forward);
        if (!camera->isOrthographic() && !(depth > kNearestGizmoDepth)) return std::nullopt;
        const double u = camera->scaleDepth(depth);
        const GizmoPoint result{dot(r, right) / u * k + width / 2.0, height / 2.0 - dot(r, up) / u * k};
        if (!std::isfinite(result.x) || !std::isfinite(result.y)) return std::nullopt;
        return result;
    }
};

}  // namespace

GizmoTriad projectGizmoTriad(const Camera& camera, int width, int height, double axisPixels,
                             const geometry::DocumentDisplayCoordinateContext& context,
                             const geometry::AxisPlacement3& placement) {
    const geometry::Point3& o = placement.origin();
    const Vec3 origin = displayPoint(context, o.x(), o.y(), o.z());
    const geometry::Direction3* directions[3] = {&placement.xDirection(), &placement.yDirection(), &placement.axis()};
    Vec3 axes[3];
    for (int i = 0; i < 3; ++i) {
        const geometry::Direction3& d = *directions[i];
        axes[i] = normalized(displayPoint(context, o.x() + d.x(), o.y() + d.y(), o.z() + d.z()) - origin);
    }
    TriadProjector projector;
    projector.eye = camera.perspectiveEye();
    cameraBasis(camera, projector.forward, projector.right, projector.up);
    projector.camera = &camera;
    projector.width = width >= 2 ? width : 1;
    projector.height = height >= 2 ? height : 1;
    projector.k = projector.height / (2.0 * camera.tanHalfFieldOfView());
    GizmoTriad triad;
    const std::optional<GizmoPoint> centre = projector.project(origin);
    if (!centre) return triad;
    triad.valid = true;
    triad.origin = *centre;
    // Scene length of one pixel at the origin's depth.
    const double depth = camera.scaleDepth(dot(origin - projector.eye, projector.forward));
    const double unit = depth / projector.k;
    const double length = axisPixels * unit;
    for (int i = 0; i < 3; ++i) {
        triad.axes[i].colour = kTriadAxisColours[i];
        const std::optional<GizmoPoint> tip = projector.project(origin + axes[i] * length);
        triad.axes[i].valid = tip.has_value();
        if (tip) triad.axes[i].tip = *tip;
    }
    for (int i = 0; i < 3; ++i) {
        GizmoTriadPlane& plane = triad.planes[i];
        plane.colour = kTriadPlaneColours[i];
        plane.valid = true;
        const Vec3& u = axes[i];
        const Vec3& v = axes[(i + 1) % 3];
        plane.fan[0] = plane.fan[18] = *centre;
        for (int k = 0; k <= 16; ++k) {
            const double a = k * std::numbers::pi / 32.0;
            const std::optional<GizmoPoint> p =
                projector.project(origin + (u * std::cos(a) + v * std::sin(a)) * (kFanRadius * length));
            if (!p) {
                plane.valid = false;
                continue;
            }
            plane.fan[std::size_t(k) + 1] = *p;
        }
    }
    return triad;
}

}  // namespace morvi::viewport
