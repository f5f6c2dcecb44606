#include "display/tessellation/tessellation_settings.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace morvi::display {

void TessellationTolerances::validate() const {
    const bool valid = std::isfinite(chord) && chord > 0.0 && std::isfinite(normalAngle) && normalAngle > 0.0 &&
                       normalAngle < std::numbers::pi;
    if (!valid) throw std::invalid_argument("Tessellation tolerances are invalid");
}

}  // namespace morvi::display
