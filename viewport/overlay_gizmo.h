#pragma once
// The small coordinate-system widget drawn over the viewport: three axis
// strokes, three quarter-disc plane fans and a centre dot at a fixed pixel
// size, with hover and active highlights, rendered in software into a
// premultiplied 0xAARRGGBB image. Elements: 0 none, 1 X axis, 2 Y axis,
// 3 Z axis, 4 XY plane, 5 YZ plane, 6 ZX plane, 7 origin.

#include <array>
#include <cstdint>
#include <vector>

#include "document/records/document_ids.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/units/display_coordinate_context.h"
#include "viewport/camera.h"
#include "viewport/gizmo_triad.h"

namespace morvi::viewport {

struct GizmoAxis {
    std::int32_t id = 0;
    double startX = 0.0;
    double startY = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    std::int32_t colour = 0;
    bool visible = false;
};

struct GizmoPlane {
    std::int32_t id = 0;
    std::vector<GizmoPoint> polygon;
    std::int32_t colour = 0;
    bool visible = false;
};

// The length of an axis stroke in viewport pixels: the scale clamped to
// 0.5..8 (not finite: 1) times 48.
[[nodiscard]] double gizmoPixelSize(double scale) noexcept;

class OverlayGizmo {
public:
    // The world placement, not placed, not hidden, scale 1, not laid out.
    explicit OverlayGizmo(const geometry::DocumentDisplayCoordinateContext& context);

    // A coordinate system's own placement; selects the blue style.
    void setPlacement(const geometry::AxisPlacement3& placement);
    void setHidden(bool hidden) noexcept { hidden_ = hidden; }
    void setScale(double value) noexcept;
    // Throws std::invalid_argument "Geometry coordinates must be finite" for
    // a placement that does not map to finite display coordinates.
    void layout(const Camera& camera, int width, int height);
    [[nodiscard]] std::int32_t hitTest(int x, int y) const;
    bool updateHover(int x, int y);
    bool clearHover() noexcept;
    std::int32_t click(int x, int y);
    bool setActive(std::int32_t element) noexcept;
    // Pixel (0, 0) of the image is viewport pixel (left, top).
    void render(std::uint32_t* image, int width, int height, int left, int top) const;

    [[nodiscard]] const geometry::AxisPlacement3& placement() const noexcept { return placement_; }
    [[nodiscard]] bool placed() const noexcept { return placed_; }
    [[nodiscard]] bool hidden() const noexcept { return hidden_; }
    [[nodiscard]] double scale() const noexcept { return scale_; }
    [[nodiscard]] double centreX() const noexcept { return centreX_; }
    [[nodiscard]] double centreY() const noexcept { return centreY_; }
    [[nodiscard]] std::int32_t left() const noexcept { return left_; }
    [[nodiscard]] std::int32_t top() const noexcept { return top_; }
    [[nodiscard]] std::int32_t right() const noexcept { return right_; }
    [[nodiscard]] std::int32_t bottom() const noexcept { return bottom_; }
    [[nodiscard]] const std::array<GizmoAxis, 3>& axes() const noexcept { return axes_; }
    [[nodiscard]] const std::array<GizmoPlane, 3>& planes() const noexcept { return planes_; }
    [[nodiscard]] std::int32_t hovered() const noexcept { return hovered_; }
    [[nodiscard]] std::int32_t active() const noexcept { return active_; }
    [[nodiscard]] bool laidOut() const noexcept { return laidOut_; }

private:
    void clearLayout() noexcept;

    geometry::AxisPlacement3 placement_;
    bool placed_ = false;
    bool hidden_ = false;
    double scale_ = 1.0;
    geometry::DocumentDisplayCoordinateContext context_;
    Camera camera_;
    std::int32_t viewportWidth_ = 1;
    std::int32_t viewportHeight_ = 1;
    double centreX_ = 0.0;
    double centreY_ = 0.0;
    std::int32_t left_ = 0;
    std::int32_t top_ = 0;
    std::int32_t right_ = 0;
    std::int32_t bottom_ = 0;
    std::array<GizmoAxis, 3> axes_{};
    std::array<GizmoPlane, 3> planes_{};
    std::int32_t hovered_ = 0;
    std::int32_t active_ = 0;
    bool laidOut_ = false;
};

// One selected item: its identity and entity kind (1 a coordinate-system
// axis or plane, 2 a point).
struct GizmoSelectionItem {
    document::EntityId id;
    std::int32_t kind = 0;
};

// 7 when a selected point is the origin entity; otherwise i + 1 for the
// first of the (up to six) system entities, in element order, that a
// selected axis or plane names; else 0.
[[nodiscard]] std::int32_t gizmoElementForSelection(const std::vector<GizmoSelectionItem>& selection,
                                                    const document::EntityId& originEntity,
                                                    const std::vector<document::EntityId>& systemEntities) noexcept;

}  // namespace morvi::viewport
