#pragma once

#include <functional>
#include <optional>

#include "geometry/primitives/geometry_tolerance.h"

namespace morvi::topology {

// How one validation runs and when its work stops. Moving leaves the source
// without a cancel callback.
struct BrepValidationPolicy {
    geometry::GeometryTolerance tolerance;
    std::optional<double> importedUncertainty;
    bool pcurveChordAllowance = false;
    std::function<bool()> cancel;

    BrepValidationPolicy() = default;
    BrepValidationPolicy(const BrepValidationPolicy&) = default;
    BrepValidationPolicy& operator=(const BrepValidationPolicy&) = default;
    BrepValidationPolicy(BrepValidationPolicy&& other) noexcept;
    BrepValidationPolicy& operator=(BrepValidationPolicy&& other) noexcept;
    ~BrepValidationPolicy() = default;

    // Throws std::runtime_error "B-rep validation was cancelled" when the
    // callback is set and answers true.
    void throwIfCancelled() const;
};

// The uncertainty of imported geometry as a policy takes it: the value when it
// is finite and not negative, else std::invalid_argument "Imported
// uncertainty must be finite and non-negative".
[[nodiscard]] double makeImportedUncertainty(double uncertainty);

}  // namespace morvi::topology
