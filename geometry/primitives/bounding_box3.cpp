#include "geometry/primitives/bounding_box3.h"

#include <algorithm>

namespace morvi::geometry {

void BoundingBox3::include(const Point3& p) {
    if (!minimum_) {
        minimum_ = p;
        maximum_ = p;
        return;
    }
    const Point3 low(std::min(p.x(), minimum_->x()), std::min(p.y(), minimum_->y()), std::min(p.z(), minimum_->z()));
    const Point3 high(std::max(p.x(), maximum_->x()), std::max(p.y(), maximum_->y()), std::max(p.z(), maximum_->z()));
    minimum_ = low;
    maximum_ = high;
}

const Point3& BoundingBox3::minimum() const {
    if (!minimum_) detail::throwLogicError("Empty bounds have no minimum");
    return *minimum_;
}

const Point3& BoundingBox3::maximum() const {
    if (!maximum_) detail::throwLogicError("Empty bounds have no maximum");
    return *maximum_;
}

bool BoundingBox3::disjointFrom(const BoundingBox3& other) const {
    const Point3& low = minimum();
    const Point3& high = maximum();
    const Point3& otherLow = other.minimum();
    const Point3& otherHigh = other.maximum();
    return low.x() > otherHigh.x() || otherLow.x() > high.x() || low.y() > otherHigh.y() || otherLow.y() > high.y() ||
           low.z() > otherHigh.z() || otherLow.z() > high.z();
}

Vector3 BoundingBox3::size() const {
    const Point3& low = minimum();
    return maximum() - low;
}

}  // namespace morvi::geometry
