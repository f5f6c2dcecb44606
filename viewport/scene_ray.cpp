#include "viewport/scene_ray.h"

#include <cmath>
#include <limits>

namespace morvi::viewport {

double SceneRay::sphereEntry(const Vec3& centre, double radius) const noexcept {
    const Vec3 w = origin - centre;
    const double a = dot(w, direction);
    const double q = a * a - (dot(w, w) - radius * radius);
    if (q < 0.0) return std::numeric_limits<double>::infinity();
    const double c = std::sqrt(q);
    if (-a - c > 0.0) return -a - c;
    if (-a + c > 0.0) return -a + c;
    return std::numeric_limits<double>::infinity();
}

}  // namespace morvi::viewport
