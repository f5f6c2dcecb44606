#include "document/sketch/conversion/require_condition.h"

#include <cmath>
#include <stdexcept>

#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

void requireCondition(bool condition, const char* code) {
    if (!condition) throw std::invalid_argument(code);
}

geometry::ParameterPoint2 pointInSketchPlane(const geometry::Point3& p, double tolerance) {
    requireCondition(std::fabs(p.z()) <= tolerance, kConversionSourceOffPlane);
    return geometry::ParameterPoint2(p.x(), p.y());
}

}  // namespace morvi::document
