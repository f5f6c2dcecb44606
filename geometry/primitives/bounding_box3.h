#pragma once

#include <optional>

#include "geometry/primitives/point3.h"

namespace morvi::geometry {

// Extents of a set of points; both corners absent when empty.
class BoundingBox3 {
public:
    void include(const Point3& p);

    [[nodiscard]] bool isEmpty() const noexcept { return !minimum_.has_value(); }
    [[nodiscard]] const Point3& minimum() const;
    [[nodiscard]] const Point3& maximum() const;
    // maximum - minimum; throws as the corners do when empty.
    [[nodiscard]] Vector3 size() const;

    // True when the boxes are strictly apart on at least one axis. Both boxes
    // need their corners: this box's minimum and maximum are read first, then
    // the other's.
    [[nodiscard]] bool disjointFrom(const BoundingBox3& other) const;

private:
    std::optional<Point3> minimum_;
    std::optional<Point3> maximum_;
};

}  // namespace morvi::geometry
