#pragma once

namespace morvi::geometry {
class Point3;

// Distance from p to the nearest point of the segment a-b (the projection
// clamped to the segment); the distance to a for a zero-length segment.
// Throws "Geometry coordinates must be finite" when a step overflows.
[[nodiscard]] double distanceToSegment(const Point3& p, const Point3& a, const Point3& b);

}  // namespace morvi::geometry
