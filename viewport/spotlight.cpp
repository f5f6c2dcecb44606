#include "viewport/spotlight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvi::viewport {

double Spotlight::coneAngleDegrees() const noexcept {
    const double c = std::clamp(outerCosine, -1.0, 1.0);
    return 2.0 * std::acos(c) * 180.0 / std::numbers::pi;
}

double Spotlight::diffusion() const noexcept {
    const double span = 1.0 - outerCosine;
    if (span <= 1e-9) return 0.0;
    return std::clamp((innerCosine - outerCosine) / span, 0.0, 1.0);
}

Spotlight Spotlight::withConeAngle(double degrees) const noexcept {
    const double half = std::clamp(degrees, 10.0, 360.0) / 2.0 * std::numbers::pi / 180.0;
    const double keptDiffusion = diffusion();
    Spotlight changed = *this;
    changed.outerCosine = half >= std::numbers::pi ? -1.0 : std::cos(half);
    changed.innerCosine = (1.0 - changed.outerCosine) * keptDiffusion + changed.outerCosine;
    return changed;
}

}  // namespace morvi::viewport
