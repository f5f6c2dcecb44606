#include "viewport/snap_increment.h"

#include <cmath>

namespace morvi::viewport {

double snapIncrement(double value) noexcept {
    if (!std::isfinite(value)) {
        return 0.1;
    }
    const double magnitude = std::abs(value);
    if (magnitude < 1.0) {
        return 0.1;
    }
    if (magnitude < 10.0) {
        return 1.0;
    }
    if (magnitude < 100.0) {
        return 5.0;
    }
    if (magnitude < 1000.0) {
        return 10.0;
    }
    return 100.0;
}

}  // namespace morvi::viewport
