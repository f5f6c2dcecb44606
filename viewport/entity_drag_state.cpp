#include "viewport/entity_drag_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "viewport/camera.h"
#include "viewport/snap_increment.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

constexpr double kOrthographicDragDegrees = 45.0;
constexpr double kMinimumGain = 0.08;
constexpr double kMaximumGain = 12.0;
constexpr std::size_t kMaximumTypedLength = 18;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

double dragFieldOfView(const DragView& view) noexcept {
    return view.fieldOfViewDegrees > 0.0 ? view.fieldOfViewDegrees : kOrthographicDragDegrees;
}

// (a · right, −(a · up)) normalised; zero when it has no length on screen.
void screenDirection(const DragView& view, const Vec3& axis, double& x, double& y) noexcept {
    x = dot(axis, view.right);
    y = -dot(axis, view.up);
    const double length = std::hypot(x, y);
    if (!(length > 1e-10)) {
        x = y = 0.0;
        return;
    }
    x /= length;
    y /= length;
}

// Millimetre steps that grow with the value.
double snapCoordinate(double v) noexcept {
    const double step = snapIncrement(std::abs(v) * 1000.0) / 1000.0;
    return std::round(v / step) * step;
}

double polarStepDegrees(double radius) noexcept {
    const double millimetres = radius * 1000.0;
    if (millimetres < 10.0) return 15.0;
    if (millimetres < 100.0) return 5.0;
    return 1.0;
}

std::int32_t roundedPixel(double v) noexcept {
    if (!(v == v)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

}  // namespace

DragView makeDragView(const Camera& camera, int width, int height) noexcept {
    DragView view;
    view.eye = camera.perspectiveEye();
    cameraBasis(camera, view.forward, view.right, view.up);
    view.fieldOfViewDegrees = camera.fieldOfViewDegrees;
    view.width = width;
    view.height = height;
    view.distance = camera.distance;
    return view;
}

Vec3 dragFirstAxis(DragKind kind) noexcept {
    switch (kind) {
        case 0:
        case 1:
        case 5:
            return {1.0, 0.0, 0.0};
        case 2:
        case 3:
            return {0.0, 1.0, 0.0};
        case 4:
            return {0.0, 0.0, 1.0};
        default:
            return {};
    }
}

Vec3 dragSecondAxis(DragKind kind) noexcept {
    if (kind == 1) return {0.0, 1.0, 0.0};
    if (kind == 3 || kind == 5) return {0.0, 0.0, 1.0};
    return {};
}

bool isPlaneDrag(DragKind kind) noexcept { return kind == 1 || kind == 3 || kind == 5; }

std::pair<bool, double> parseTypedNumber(std::string_view text) noexcept {
    if (text.empty() || text == "-" || text == "." || text == "-.") return {false, 0.0};
    double value = 0.0;
    const char* end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, value);
    if (read.ec != std::errc() || read.ptr != end || !std::isfinite(value)) return {false, 0.0};
    return {true, value};
}

void EntityDragState::begin(DragKind kind, const Vec3& anchor, const DragView& view) {
    kind_ = kind;
    anchor_ = anchor;
    view_ = view;
    offset_ = {};
    lockedOffset_ = {};
    gain_ = 1.0;
    planeMode_ = 3;
    snapping_ = false;
    finished_ = false;
    clearTyped();
    active_ = true;
    anchored_ = false;
}

void EntityDragState::beginMove(DragKind kind, const Vec3& anchor, const DragView& view) {
    begin(kind, anchor, view);
    rotate_ = false;
}

void EntityDragState::beginRotate(DragKind kind, const Vec3& anchor, const DragView& view) {
    begin(kind, anchor, view);
    rotate_ = true;
    rotation_ = 0.0;
    rotationTotal_ = 0.0;
}

void EntityDragState::clearTyped() {
    typedText_[0].clear();
    typedText_[1].clear();
    field_ = 0;
    typing_ = false;
}

bool EntityDragState::anchorAt(ViewportPixel pointer) {
    if (!active_ || anchored_) return false;
    pointer_ = pointer;
    lastPointer_ = pointer;
    clearTyped();
    anchored_ = true;
    return true;
}

double EntityDragState::dragScale() const noexcept {
    const double fov = dragFieldOfView(view_);
    const double depth = view_.fieldOfViewDegrees > 0.0 ? dot(anchor_ + offset_ - view_.eye, view_.forward)
                                                        : view_.distance;
    const double h = view_.height >= 2 ? view_.height : 1.0;
    return 4.0 * std::tan(fov * std::numbers::pi / 360.0) * std::max(depth, 0.01) / h;
}

void EntityDragState::adaptGain(double sx, double sy, double dx, double dy) noexcept {
    double p = dx * sy - dy * sx;
    if (sx + sy <= 0.0) p = -p;
    gain_ = std::clamp(gain_ * std::exp(-0.012 * p), kMinimumGain, kMaximumGain);
}

double EntityDragState::angleInPlane(const Vec3& v) const noexcept {
    return std::atan2(dot(v, dragSecondAxis(kind_)), dot(v, dragFirstAxis(kind_))) * kDegreesPerRadian;
}

// The offset v snapped as the current kind and plane mode do.
Vec3 EntityDragState::snapped(const Vec3& v) {
    const Vec3 a = dragFirstAxis(kind_);
    const Vec3 b = dragSecondAxis(kind_);
    if (!isPlaneDrag(kind_)) return a * snapCoordinate(dot(v, a));
    if (planeMode_ == 3) return a * snapCoordinate(dot(v, a)) + b * snapCoordinate(dot(v, b));
    if (planeMode_ == 2) {
        const double r = std::max(lockedOffset_.length(), 1e-5);
        const double step = polarStepDegrees(r);
        const double angle = std::round(std::atan2(dot(v, b), dot(v, a)) * kDegreesPerRadian / step) * step;
        polarAngle_ = angle;
        const double radians = angle / kDegreesPerRadian;
        return a * (r * std::cos(radians)) + b * (r * std::sin(radians));
    }
    const Vec3 moving = planeMode_ == 0 ? a : b;
    const Vec3 locked = planeMode_ == 0 ? b : a;
    return moving * snapCoordinate(dot(v, moving)) + locked * dot(lockedOffset_, locked);
}

Vec3 EntityDragState::snapPoint(const Vec3& offset) {
    if (!active_) return offset_;
    offset_ = offset;
    if (snapping_) offset_ = snapped(offset);
    return offset_;
}

std::optional<EntityDragResult> EntityDragState::dragTo(ViewportPixel pointer, bool snapKey) {
    if (!anchored_) return std::nullopt;
    const double dx = double(pointer.x) - lastPointer_.x;
    const double dy = double(pointer.y) - lastPointer_.y;
    const bool moved = dx != 0.0 || dy != 0.0;
    const Vec3 a = dragFirstAxis(kind_);
    if (rotate_) {
        const ViewportPixel centre = projectedPoint();
        const double ax = double(lastPointer_.x) - centre.x;
        const double ay = double(lastPointer_.y) - centre.y;
        const double bx = double(pointer.x) - centre.x;
        const double by = double(pointer.y) - centre.y;
        double step = (dx - dy) * 0.45;
        // Far enough from the centre, the pointer's turn about it is the angle.
        if (std::hypot(ax, ay) >= 6.0 && std::hypot(bx, by) >= 6.0) {
            step = std::atan2(by * ax - bx * ay, by * ay + bx * ax) * kDegreesPerRadian;
        }
        pointer_ = pointer;
        lastPointer_ = pointer;
        if (moved) {
            clearTyped();
            rotationTotal_ += dot(view_.forward, a) < 0.0 ? -step : step;
        }
        snapping_ = snapKey;
        const double shown = snapping_ ? std::round(rotationTotal_ / 5.0) * 5.0 : rotationTotal_;
        rotation_ = shown;
        return EntityDragResult{{}, pointer_, false, true, shown};
    }
    pointer_ = pointer;
    lastPointer_ = pointer;
    if (snapKey && !snapping_) {
        snapping_ = true;
        lockedOffset_ = offset_;
        polarAngle_ = angleInPlane(offset_);
    } else if (!snapKey) {
        snapping_ = false;
    }
    if (moved) {
        clearTyped();
        const double scale = dragScale();
        double sx = 0.0;
        double sy = 0.0;
        if (!isPlaneDrag(kind_)) {
            screenDirection(view_, a, sx, sy);
            adaptGain(sx, sy, dx, dy);
            double along = dot(offset_, a) + scale * (dx * sx + dy * sy) * gain_;
            if (snapKey) along = snapCoordinate(along);
            offset_ = a * along;
        } else {
            const Vec3 b = dragSecondAxis(kind_);
            const auto freeMove = [&] {
                for (const Vec3& axis : {a, b}) {
                    screenDirection(view_, axis, sx, sy);
                    offset_ += axis * ((dx * sx + dy * sy) * scale);
                }
            };
            if (!snapping_) {
                freeMove();
            } else if (planeMode_ == 3) {
                freeMove();
                offset_ = a * snapCoordinate(dot(offset_, a)) + b * snapCoordinate(dot(offset_, b));
            } else if (planeMode_ == 2) {
                gain_ = std::clamp(gain_ * std::exp(-0.006 * (dx + dy)), kMinimumGain, kMaximumGain);
                polarAngle_ += (dx - dy) * 0.22 * gain_;
                const double r = std::max(lockedOffset_.length(), 1e-5);
                const double step = polarStepDegrees(r);
                const double angle = std::round(polarAngle_ / step) * step / kDegreesPerRadian;
                offset_ = a * (r * std::cos(angle)) + b * (r * std::sin(angle));
            } else {
                const Vec3 moving = planeMode_ == 0 ? a : b;
                const Vec3 locked = planeMode_ == 0 ? b : a;
                screenDirection(view_, moving, sx, sy);
                adaptGain(sx, sy, dx, dy);
                const double along = dot(offset_, moving) + (dy * sy + dx * sx) * scale * gain_;
                offset_ = moving * snapCoordinate(along) + locked * dot(lockedOffset_, locked);
            }
        }
    }
    return EntityDragResult{offset_, pointer_, false, false, 0.0};
}

bool EntityDragState::keyChar(std::uint32_t code) {
    if (!active_) return false;
    std::string& text = typedText_[field_ == 1 ? 1 : 0];
    const bool editing = typing_;
    if (code == 8) {
        if (editing && !text.empty()) text.pop_back();
    } else if (code == 127) {
        if (editing) text.clear();
    } else if (code == '-') {
        if (text.empty()) text.push_back('-');
    } else if (code == '.') {
        if (text.find('.') == std::string::npos) {
            if (text.empty() || text == "-") text.push_back('0');
            text.push_back('.');
        }
    } else if (code >= '0' && code <= '9') {
        if (text.size() < kMaximumTypedLength) text.push_back(static_cast<char>(code));
    } else {
        return false;
    }
    typing_ = true;
    return true;
}

bool EntityDragState::nextField() {
    if (!active_ || rotate_ || !isPlaneDrag(kind_)) return false;
    typing_ = true;
    field_ = 1 - field_;
    return true;
}

std::optional<EntityDragResult> EntityDragState::commitTyped() {
    if (!active_) return std::nullopt;
    std::optional<EntityDragResult> result;
    if (typing_ && !rotate_) {
        const Vec3 a = dragFirstAxis(kind_);
        const Vec3 b = dragSecondAxis(kind_);
        const auto [firstOk, first] = parseTypedNumber(typedText_[0]);
        const double along = firstOk ? first / 1000.0 : dot(offset_, a);
        Vec3 next = a * along;
        if (isPlaneDrag(kind_)) {
            const auto [secondOk, second] = parseTypedNumber(typedText_[1]);
            if (!secondOk && !firstOk) return std::nullopt;
            next += b * (secondOk ? second / 1000.0 : dot(offset_, b));
        }
        offset_ = next;
        result = EntityDragResult{offset_, pointer_, true, false, 0.0};
    } else if (typing_) {
        const auto [ok, value] = parseTypedNumber(typedText_[0]);
        if (!ok) return std::nullopt;
        rotation_ = rotationTotal_ = value;
        result = EntityDragResult{{}, pointer_, true, true, value};
    } else if (rotate_) {
        result = EntityDragResult{{}, pointer_, true, true, rotation_};
    } else {
        return std::nullopt;
    }
    anchored_ = false;
    snapping_ = false;
    return result;
}

void EntityDragState::cyclePlaneMode(int delta) {
    if (!anchored_ || !snapping_ || !isPlaneDrag(kind_)) return;
    planeMode_ = delta <= 0 ? (planeMode_ + 3) % 4 : (planeMode_ + 1) % 4;
    lockedOffset_ = offset_;
    polarAngle_ = angleInPlane(offset_);
}

void EntityDragState::applyOffset(const Vec3& value) {
    if (!active_) return;
    offset_ = value;
    anchored_ = false;
    snapping_ = false;
    finished_ = true;
}

void EntityDragState::applyRotation(double degrees) {
    if (!active_) return;
    rotation_ = rotationTotal_ = degrees;
    anchored_ = false;
    snapping_ = false;
    finished_ = true;
}

void EntityDragState::setOffset(const Vec3& value) {
    if (active_) offset_ = value;
}

void EntityDragState::cancel() {
    active_ = false;
    anchored_ = false;
    snapping_ = false;
    finished_ = false;
}

ViewportPixel EntityDragState::projectedPoint() const noexcept {
    const Vec3 p = anchor_ + offset_ - view_.eye;
    double d = view_.distance;
    if (view_.fieldOfViewDegrees > 0.0) {
        const double depth = dot(p, view_.forward);
        if (!(depth > 1e-6)) return {view_.width / 2, view_.height / 2};
        d = depth;
    }
    const double k = view_.height / (2.0 * std::tan(dragFieldOfView(view_) * std::numbers::pi / 360.0));
    return {roundedPixel(dot(p, view_.right) * k / d + view_.width / 2.0),
            roundedPixel(view_.height / 2.0 - dot(p, view_.up) * k / d)};
}

}  // namespace morvi::viewport
