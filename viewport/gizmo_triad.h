#pragma once
// The projected coordinate-system triad that the overlay gizmo lays out:
// three axis tips at a fixed pixel length and three quarter-disc fans
// between them, whatever the zoom.

#include <array>
#include <cstdint>

namespace morvi::geometry {
class AxisPlacement3;
class DocumentDisplayCoordinateContext;
}  // namespace morvi::geometry

namespace morvi::viewport {

struct Camera;

struct GizmoPoint {
    double x = 0.0;
    double y = 0.0;
};

struct GizmoTriadAxis {
    GizmoPoint tip;
    std::int32_t colour = 0;
    bool valid = false;
};

struct GizmoTriadPlane {
    // The origin, 17 points of a quarter arc, the origin again.
    std::array<GizmoPoint, 19> fan{};
    std::int32_t colour = 0;
    bool valid = false;
};

struct GizmoTriad {
    // False when the origin does not project; nothing else is meaningful then.
    bool valid = false;
    GizmoPoint origin;
    // x direction, y direction, axis.
    std::array<GizmoTriadAxis, 3> axes{};
    // x–y, y–axis, axis–x.
    std::array<GizmoTriadPlane, 3> planes{};
};

// Viewport pixels with y down. Throws std::invalid_argument "Geometry
// coordinates must be finite" for a placement that does not map to finite
// display coordinates.
[[nodiscard]] GizmoTriad projectGizmoTriad(const Camera& camera, int width, int height, double axisPixels,
                                           const geometry::DocumentDisplayCoordinateContext& context,
                                           const geometry::AxisPlacement3& placement);

}  // namespace morvi::viewport
