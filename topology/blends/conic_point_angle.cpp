#include "topology/blends/conic_point_angle.h"

#include <cmath>
#include <numbers>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"

namespace morvi::topology {

double conicPointAngle(const geometry::AxisPlacement3& frame, double a, double b, const geometry::Point3& p) {
    const geometry::Vector3 offset = p - frame.origin();
    const double cosine = geometry::checkedValue(geometry::dot(offset, frame.xDirection().vector()) / a);
    const double sine = geometry::checkedValue(geometry::dot(offset, frame.yDirection().vector()) / b);
    constexpr double fullTurn = 2.0 * std::numbers::pi;
    double angle = std::atan2(sine, cosine);
    if (angle < 0.0) angle += fullTurn;
    // A tiny negative angle rounds up to a whole turn, which is the start of
    // the range, not its end; -0 becomes +0 for the same reason.
    if (angle >= fullTurn) angle = 0.0;
    return angle + 0.0;
}

}  // namespace morvi::topology
