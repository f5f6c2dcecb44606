#pragma once

namespace morvi::geometry {
class AxisPlacement3;
class Point3;
}  // namespace morvi::geometry

namespace morvi::topology {

// The angle of p on the circle or ellipse with semi-axes a (along the
// frame's x) and b (along its y): atan2(((p - o) . y) / b, ((p - o) . x) / a)
// in [0, 2 pi). A point off the conic gets the angle of its projection
// scaled onto it, so edge ends that miss their conic by a rounding still
// find their place. Throws std::invalid_argument "Geometry coordinates must
// be finite" when p - o or a scaled coordinate leaves the finite range.
[[nodiscard]] double conicPointAngle(const geometry::AxisPlacement3& frame, double a, double b,
                                     const geometry::Point3& p);

}  // namespace morvi::topology
