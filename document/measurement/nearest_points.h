#pragma once

// Exact nearest and farthest points between two sets of points, segments and
// triangles: box trees over both sets walked together best-first, every
// surviving leaf pair evaluated exactly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "document/measurement/measurement_reference.h"

namespace morvi::measurement {

// The empty box has +inf minima and -inf maxima.
struct AxisBox {
    double minimum[3];
    double maximum[3];

    [[nodiscard]] static AxisBox empty() noexcept;
    [[nodiscard]] static AxisBox of(const Simplex& simplex) noexcept;
    void include(const AxisBox& other) noexcept;
};

class BoxTree {
public:
    struct Node {
        AxisBox box = AxisBox::empty();
        std::int32_t left = -1;  // -1 for a leaf
        std::int32_t right = -1;
        std::size_t first = 0;  // a leaf's range of `order`
        std::size_t count = 0;

        [[nodiscard]] bool leaf() const noexcept { return left < 0; }
    };

    // Preorder nodes (the root is node 0; none for no boxes); leaves hold at
    // most eight items.
    [[nodiscard]] static BoxTree build(const std::vector<AxisBox>& boxes);

    std::vector<Node> nodes;
    std::vector<std::size_t> order;
};

struct ClosestPair {
    double squaredDistance = 0.0;
    geometry::Point3 first{0, 0, 0};
    geometry::Point3 second{0, 0, 0};
};

// Distance 0 with both points at the origin means there was nothing to measure.
struct PointPairDistance {
    double distance = 0.0;
    geometry::Point3 first{0, 0, 0};
    geometry::Point3 second{0, 0, 0};
};

[[nodiscard]] PointPairDistance nearestPoints(const std::vector<Simplex>& a, const std::vector<Simplex>& b);
[[nodiscard]] PointPairDistance farthestPoints(const std::vector<geometry::Point3>& a,
                                               const std::vector<geometry::Point3>& b);

[[nodiscard]] ClosestPair closestPoints(const Simplex& a, const Simplex& b);
[[nodiscard]] geometry::Point3 closestPointOnTriangle(const geometry::Point3& p, const geometry::Point3& a,
                                                      const geometry::Point3& b, const geometry::Point3& c);
[[nodiscard]] ClosestPair pointTriangleClosest(const geometry::Point3& p, const geometry::Point3 (&t)[3]);
[[nodiscard]] ClosestPair segmentSegmentClosest(const geometry::Point3& p1, const geometry::Point3& q1,
                                                const geometry::Point3& p2, const geometry::Point3& q2);
[[nodiscard]] ClosestPair segmentTriangleClosest(const geometry::Point3& p, const geometry::Point3& q,
                                                 const geometry::Point3 (&t)[3]);
// The crossing point when the segment passes through the triangle (its
// boundary counts as inside); a segment in the triangle's plane never crosses.
[[nodiscard]] std::optional<geometry::Point3> segmentCrossesTriangle(const geometry::Point3& p,
                                                                     const geometry::Point3& q,
                                                                     const geometry::Point3 (&t)[3]);

[[nodiscard]] double boxGapSquared(const AxisBox& a, const AxisBox& b) noexcept;
[[nodiscard]] double boxSpanSquared(const AxisBox& a, const AxisBox& b) noexcept;

}  // namespace morvi::measurement
