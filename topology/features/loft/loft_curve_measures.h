#pragma once

// How the loft measures its section curves: by arc length (to cut curves at
// distances and parameterise segments by length) and by turning angle about a
// section's normal (to find where a closed section starts and to pair points
// of different sections); the corner test of consecutive curves; and the
// small decisions that turn fitted curves into B-rep edges, among them which
// lateral edges are exact lines.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "geometry/ids/stable_id.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"

namespace morvi::topology {

class BrepBuilder;
struct SplineRecord;

// The arc length at 65 parameters evenly spaced over a curve's knot range.
// Keeps a pointer to the curve, which must outlive it.
class ArcLengthTable {
public:
    static constexpr std::size_t steps = 64;

    explicit ArcLengthTable(const SplineRecord& curve);

    [[nodiscard]] double total() const noexcept { return lengths_.back(); }
    // The parameter at arc length s from the start, s clamped to [0, total]:
    // at most eight Newton steps inside the table's bracket.
    [[nodiscard]] double parameterAt(double s) const;

    [[nodiscard]] const std::array<double, steps + 1>& parameters() const noexcept { return parameters_; }
    [[nodiscard]] const std::array<double, steps + 1>& lengths() const noexcept { return lengths_; }

private:
    const SplineRecord* curve_;
    std::array<double, steps + 1> parameters_{};
    std::array<double, steps + 1> lengths_{};
};

// The summed table totals of a segment's curves, in order.
[[nodiscard]] double segmentLength(std::span<const SplineRecord> segment);

// The angle in [0, 2 pi) about the unit axis from v (projected into the plane
// square to the axis) to q, counter-clockwise by the right-hand rule; 0 when
// v is parallel to the axis.
[[nodiscard]] double angleAbout(const geometry::Vector3& v, const geometry::Vector3& axis, const geometry::Vector3& q);

// The angle about a section's unit normal, from the reference direction to
// the curve's point at t seen from the section's centre; the unwrapped form
// lies in [pi, 3 pi).
[[nodiscard]] double curvePointAngle(const geometry::Vector3& reference, const geometry::Point3& centre,
                                     const geometry::Vector3& normal, const SplineRecord& curve, double t);
[[nodiscard]] double unwrappedCurvePointAngle(const geometry::Vector3& reference, const geometry::Point3& centre,
                                              const geometry::Vector3& normal, const SplineRecord& curve, double t);

// Curve b, following a, leaves a's end at a corner: the unit end tangents
// differ by a cross product longer than 1e-6, or turn back (a zero tangent
// counts as a corner).
[[nodiscard]] bool isCorner(const SplineRecord& a, const SplineRecord& b);

struct StraightnessTolerances {
    double minimumChord = 0.0;
    double deviation = 0.0;
};

// The chord from the first to the last point is longer than the minimum and
// every point lies within the deviation of its line.
[[nodiscard]] bool isStraightPolygon(const StraightnessTolerances& tolerances,
                                     std::span<const geometry::Point3> points);

// Vertex v of section s on the fitted segment curves of every section: the
// start of segment curve v, or for v = segmentCount the end of the last.
[[nodiscard]] geometry::Point3 sectionVertexPoint(const std::vector<std::vector<SplineRecord>>& fitted,
                                                  std::size_t segmentCount, std::size_t section, std::size_t vertex);

[[nodiscard]] constexpr std::size_t nextVertex(bool open, std::size_t vertexCount, std::size_t vertex) noexcept {
    return open ? vertex + 1 : (vertex + 1) % vertexCount;
}

// The lateral edge at vertex i of n segments is made an exact line: planar
// detection is on, the segments on both sides of the vertex are planar (a
// missing one at an open end counts as planar) and the lateral curve's
// control polygon is straight.
[[nodiscard]] bool isStraightLateral(std::size_t segmentCount, const std::vector<bool>& planarSegments, bool open,
                                     bool planarDetection, const StraightnessTolerances& tolerances,
                                     const std::vector<SplineRecord>& laterals, std::size_t vertex);

// A line curve from start towards end over [0, distance]. Throws "Direction
// must have non-zero magnitude" for equal points.
[[nodiscard]] geometry::CurveId addLineCurve(BrepBuilder& builder, const geometry::Point3& start,
                                             const geometry::Point3& end);

}  // namespace morvi::topology
