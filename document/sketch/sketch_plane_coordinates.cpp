#include "document/sketch/sketch_plane_coordinates.h"

#include <cmath>

#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

namespace {

// 2^-49: a few units in the last place of the larger of the two positions.
constexpr double planeSnapFactor = 1.7763568394002505e-15;

double positionLength(const geometry::Point3& p) { return std::hypot(p.x(), p.y(), p.z()); }

}  // namespace

geometry::Point3 toSketchPlane(const SketchFeature& sketch, const geometry::Point3& point) {
    const geometry::AxisPlacement3& frame = sketch.frame;
    if (sketch.header.parameterSchema > 23) {
        const geometry::Vector3 d = point - frame.origin();
        const double epsilon = (positionLength(point) + positionLength(frame.origin())) * planeSnapFactor;
        auto snapped = [epsilon](double value) { return std::fabs(value) <= epsilon ? 0.0 : value; };
        return geometry::Point3(snapped(geometry::dot(d, frame.xDirection().vector())),
                                snapped(geometry::dot(d, frame.yDirection().vector())),
                                snapped(geometry::dot(d, frame.axis().vector())));
    }
    const geometry::Point3& o = frame.origin();
    const geometry::Direction3& x = frame.xDirection();
    const geometry::Direction3& y = frame.yDirection();
    const geometry::Direction3& z = frame.axis();
    const geometry::Transform3 toModel = geometry::Transform3::fromMatrix(
        {x.x(), y.x(), z.x(), o.x(), x.y(), y.y(), z.y(), o.y(), x.z(), y.z(), z.z(), o.z(), 0, 0, 0, 1});
    return toModel.inverse().applyToPoint(point);
}

}  // namespace morvi::document
