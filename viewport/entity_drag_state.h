#pragma once
// The model behind the heads-up control of an entity drag: pointer travel
// becomes a displacement (or an angle) in scene units, snapped while the
// snap key is held, with lock and polar modes in planes, adaptive
// sensitivity, and typed millimetres or degrees. Scene units are display
// units; one scene unit is 1000 typed millimetres.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "viewport/vec3.h"
#include "viewport/viewport_pixel.h"

namespace morvi::viewport {

struct Camera;

// Drag kinds: 0 X axis, 1 XY plane, 2 Y axis, 3 YZ plane, 4 Z axis, 5 ZX
// plane, any other value free.
using DragKind = std::int32_t;

// The camera as a drag sees it.
struct DragView {
    Vec3 eye;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    // Not above 0: orthographic.
    double fieldOfViewDegrees = 45.0;
    std::int32_t width = 1;
    std::int32_t height = 1;
    double distance = 1.0;
};

[[nodiscard]] DragView makeDragView(const Camera& camera, int width, int height) noexcept;

// X for kinds 0, 1 and 5, Y for 2 and 3, Z for 4, zero for free kinds.
[[nodiscard]] Vec3 dragFirstAxis(DragKind kind) noexcept;
// Y for kind 1, Z for 3 and 5, zero otherwise.
[[nodiscard]] Vec3 dragSecondAxis(DragKind kind) noexcept;
[[nodiscard]] bool isPlaneDrag(DragKind kind) noexcept;

struct EntityDragResult {
    Vec3 offset;
    ViewportPixel pointer;
    bool typed = false;
    bool rotation = false;
    // Degrees.
    double angle = 0.0;
};

// Not ok for "", "-", "." and "-."; otherwise a decimal number that uses
// the whole text and is finite (read the same in every locale).
[[nodiscard]] std::pair<bool, double> parseTypedNumber(std::string_view text) noexcept;

class EntityDragState {
public:
    void beginMove(DragKind kind, const Vec3& anchor, const DragView& view);
    void beginRotate(DragKind kind, const Vec3& anchor, const DragView& view);
    bool anchorAt(ViewportPixel pointer);
    void setView(const DragView& view) { view_ = view; }
    std::optional<EntityDragResult> dragTo(ViewportPixel pointer, bool snapKey);
    Vec3 snapPoint(const Vec3& offset);
    // A key already mapped by the control: 8 backspace, 127 delete, '-',
    // '.', '0'..'9'.
    bool keyChar(std::uint32_t code);
    bool nextField();
    std::optional<EntityDragResult> commitTyped();
    void cyclePlaneMode(int delta);
    void applyOffset(const Vec3& value);
    void applyRotation(double degrees);
    void setOffset(const Vec3& value);
    void cancel();
    [[nodiscard]] ViewportPixel projectedPoint() const noexcept;
    [[nodiscard]] double angleInPlane(const Vec3& v) const noexcept;

    [[nodiscard]] const DragView& view() const noexcept { return view_; }
    [[nodiscard]] const Vec3& anchor() const noexcept { return anchor_; }
    [[nodiscard]] const Vec3& offset() const noexcept { return offset_; }
    [[nodiscard]] const Vec3& lockedOffset() const noexcept { return lockedOffset_; }
    [[nodiscard]] const std::string& typedText(int field) const noexcept { return typedText_[field == 1 ? 1 : 0]; }
    [[nodiscard]] ViewportPixel pointer() const noexcept { return pointer_; }
    [[nodiscard]] DragKind kind() const noexcept { return kind_; }
    // 0 along the first axis, 1 along the second, 2 polar, 3 grid.
    [[nodiscard]] std::int32_t planeMode() const noexcept { return planeMode_; }
    [[nodiscard]] std::int32_t field() const noexcept { return field_; }
    [[nodiscard]] double gain() const noexcept { return gain_; }
    [[nodiscard]] double polarAngle() const noexcept { return polarAngle_; }
    [[nodiscard]] double rotation() const noexcept { return rotation_; }
    [[nodiscard]] double rotationTotal() const noexcept { return rotationTotal_; }
    [[nodiscard]] bool active() const noexcept { return active_; }
    [[nodiscard]] bool anchored() const noexcept { return anchored_; }
    [[nodiscard]] bool snapping() const noexcept { return snapping_; }
    [[nodiscard]] bool typing() const noexcept { return typing_; }
    [[nodiscard]] bool finished() const noexcept { return finished_; }
    [[nodiscard]] bool rotating() const noexcept { return rotate_; }

private:
    void begin(DragKind kind, const Vec3& anchor, const DragView& view);
    void clearTyped();
    [[nodiscard]] double dragScale() const noexcept;
    [[nodiscard]] Vec3 snapped(const Vec3& v);
    void adaptGain(double sx, double sy, double dx, double dy) noexcept;

    DragView view_;
    Vec3 anchor_;
    Vec3 offset_;
    Vec3 lockedOffset_;
    std::string typedText_[2];
    ViewportPixel pointer_;
    ViewportPixel lastPointer_;
    DragKind kind_ = 0;
    std::int32_t planeMode_ = 3;
    std::int32_t field_ = 0;
    double gain_ = 1.0;
    double polarAngle_ = 0.0;
    double rotation_ = 0.0;
    double rotationTotal_ = 0.0;
    bool active_ = false;
    bool anchored_ = false;
    bool snapping_ = false;
    bool typing_ = false;
    bool finished_ = false;
    bool rotate_ = false;
};

}  // namespace morvi::viewport
