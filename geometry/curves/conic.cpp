#include "geometry/curves/conic.h"

#include <cmath>

namespace morvi::geometry {

CurveEvaluation conicPoint(const AxisPlacement3& placement, double a, double b, double t) {
    if (!isFinite(t)) detail::throwInvalidArgument("Curve parameter must be finite");
    const double c = std::cos(t);
    const double s = std::sin(t);
    const Vector3 x = placement.xDirection();
    const Vector3 y = placement.yDirection();
    const Point3 point = placement.origin() + x * (a * c) + y * (b * s);
    const Vector3 derivative = x * (-a * s) + y * (b * c);
    return {point, derivative};
}

}  // namespace morvi::geometry
