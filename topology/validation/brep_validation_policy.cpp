#include "topology/validation/brep_validation_policy.h"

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

}  // namespace morvi::topology
