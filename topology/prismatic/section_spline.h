#pragma once

// A planar clamped B-spline of section coordinates, optionally rational, with
// a bound on its speed.

#include <cstdint>
#include <vector>

namespace morvi::topology::prismatic {

struct SectionPoint {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const SectionPoint&, const SectionPoint&) = default;
};

struct SectionSample {
    SectionPoint point;
    SectionPoint derivative;
};

class SectionSpline {
public:
    // Throws std::invalid_argument "Invalid section spline" (degree outside
    // 1..15, too few controls, knot or weight counts that do not fit),
    // "Invalid section spline knots" (decreasing knots or an empty domain) or
    // "Invalid section spline weight" (a weight not finite and positive).
    SectionSpline(std::uint32_t degree, std::vector<double> knots, std::vector<SectionPoint> controls,
                  std::vector<double> weights);

    [[nodiscard]] std::uint32_t degree() const noexcept { return degree_; }
    [[nodiscard]] double domainStart() const noexcept { return knots_[degree_]; }
    [[nodiscard]] double domainEnd() const noexcept { return knots_[knots_.size() - degree_ - 1]; }
    // A bound on |S'(t)| over the domain.
    [[nodiscard]] double derivativeBound() const noexcept { return derivativeBound_; }

    // The point and first derivative at t, clamped to the domain.
    [[nodiscard]] SectionSample evaluate(double t) const;

private:
    std::uint32_t degree_;
    std::vector<double> knots_;
    std::vector<SectionPoint> controls_;
    std::vector<double> weights_;
    double derivativeBound_ = 0.0;
};

}  // namespace morvi::topology::prismatic
