#include "topology/validation/brep_validation_policy.h"

#include <cmath>
#include <stdexcept>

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

double makeImportedUncertainty(double uncertainty) {
    if (!std::isfinite(uncertainty) || uncertainty < 0.0)
        throw std::invalid_argument("Imported uncertainty must be finite and non-negative");
    return uncertainty;
}

}  // namespace morvi::topology
