#pragma once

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
