#include "topology/brep_validation_policy.h"

#include <stdexcept>

#include "geometry/finite.h"

namespace morvi::geometry {

void GeometryTolerance::validate() const {
    for (const double value : {linear, angular, fine, sewing}) {
        if (!isFinite(value) || !(value > 0.0))
            throw std::invalid_argument("Geometry tolerances must be finite and positive");
    }
    if (angular >= 3.141592653589793) throw std::invalid_argument("Angular tolerance must be less than pi");
    if (linear > sewing) throw std::invalid_argument("Sewing tolerance cannot be below linear tolerance");
}

}  // namespace morvi::geometry

namespace morvi::topology {

BrepValidationPolicy::BrepValidationPolicy(BrepValidationPolicy&& other) noexcept
    : tolerance(other.tolerance),
      importedUncertainty(other.importedUncertainty),
      pcurveChordAllowance(other.pcurveChordAllowance),
      cancel(std::move(other.cancel)) {
    other.cancel = nullptr;
}

BrepValidationPolicy& BrepValidationPolicy::operator=(BrepValidationPolicy&& other) noexcept {
    if (this == &other) return *this;
    tolerance = other.tolerance;
    importedUncertainty = other.importedUncertainty;
    pcurveChordAllowance = other.pcurveChordAllowance;
    cancel = std::move(other.cancel);
    other.cancel = nullptr;
    return *this;
}

void BrepValidationPolicy::throwIfCancelled() const {
    if (cancel && cancel()) throw std::runtime_error("B-rep validation was cancelled");
}

}  // namespace morvi::topology
