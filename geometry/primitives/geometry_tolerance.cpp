#include "geometry/primitives/geometry_tolerance.h"

#include <numbers>
#include <stdexcept>

#include "geometry/primitives/finite.h"

namespace morvi::geometry {

void GeometryTolerance::validate() const {
    for (const double value : {linear, angular, fine, sewing}) {
        if (!isFinite(value) || !(value > 0.0))
            throw std::invalid_argument("Geometry tolerances must be finite and positive");
    }
    if (angular >= std::numbers::pi) throw std::invalid_argument("Angular tolerance must be less than pi");
    if (linear > sewing) throw std::invalid_argument("Sewing tolerance cannot be below linear tolerance");
}

}  // namespace morvi::geometry
