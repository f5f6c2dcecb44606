#pragma once

#include <optional>

#include "geometry/point3.h"

namespace morvi::geometry {

// Extents of a set of points; both corners absent when empty.
class BoundingBox3 {
public:
    void include(const Point3& p);

    [[nodiscard]] bool isEmpty() const noexcept { return !minimum_.has_value(); }
    [[nodiscard]] const Point3& minimum() const;
    [[nodiscard]] const Point3& maximum() const;

private:
    std::optional<Point3> minimum_;
    std::optional<Point3> maximum_;
};

}  // namespace morvi::geometry
