#include "viewport/spotlight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvi::viewport {
namespace {

bool sameVec3(const Vec3& a, const Vec3& b) noexcept { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

double Spotlight::coneAngleDegrees() const noexcept {
    const double c = std::clamp(outerCosine, -1.0, 1.0);
    return 2.0 * std::acos(c) * 180.0 / std::numbers::pi;
}

double Spotlight::diffusion() const noexcept {
    const double span = 1.0 - outerCosine;
    if (span <= 1e-9) return 0.0;
    return std::clamp((innerCosine - outerCosine) / span, 0.0, 1.0);
}

bool operator==(const Spotlight& a, const Spotlight& b) noexcept {
    return sameVec3(a.position, b.position) && sameVec3(a.direction, b.direction) && sameVec3(a.colour, b.colour) &&
           a.intensity == b.intensity && a.innerCosine == b.innerCosine && a.outerCosine == b.outerCosine &&
           a.enabled == b.enabled && a.size == b.size;
}

}  // namespace morvi::viewport
