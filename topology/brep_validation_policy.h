#pragma once

#include <functional>
#include <optional>

namespace morvi::geometry {

// The tolerances of validation and of every kernel engine (millimetres,
// except the angular one in radians).
struct GeometryTolerance {
    double linear = 1e-5;
    double angular = 1e-8;
    double fine = 1e-10;
    double sewing = 1e-4;

    // Throws std::invalid_argument with the first rule broken, in the order
    // finite and positive, angular below pi, sewing not below linear.
    void validate() const;

    friend bool operator==(const GeometryTolerance&, const GeometryTolerance&) = default;
};

}  // namespace morvi::geometry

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

}  // namespace morvi::topology
