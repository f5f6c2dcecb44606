#pragma once

// A planar clamped B-spline of a prism's cross-section, optionally rational,
// with a bound on its speed that certifies every search on it: nearest
// points, ray crossings, roots of functions along it and meetings of two of
// them. A search that runs out of subdivisions says so instead of guessing.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "topology/boolean/prismatic/section_point.h"

namespace morvi::topology::prismatic {

struct SectionSample {
    SectionPoint point;
    SectionPoint derivative;
};

struct RayCrossingParity {
    bool odd = false;
    bool ok = true;
};

// Immutable once built; arcs share one by pointer to const.
class SectionSpline {
public:
    // Throws std::invalid_argument "Invalid section spline", "Invalid section
    // spline knots" or "Invalid section spline weight". `knots` is the full
    // (expanded) knot vector; `weights` is empty for a non-rational spline.
    SectionSpline(std::uint32_t degree, std::vector<double> knots, std::vector<SectionPoint> controlPoints,
                  std::vector<double> weights);

    [[nodiscard]] std::uint32_t degree() const noexcept { return degree_; }
    [[nodiscard]] const std::vector<double>& knots() const noexcept { return knots_; }
    [[nodiscard]] const std::vector<SectionPoint>& controlPoints() const noexcept { return controlPoints_; }
    [[nodiscard]] const std::vector<double>& weights() const noexcept { return weights_; }
    [[nodiscard]] bool rational() const noexcept { return !weights_.empty(); }
    // A bound on |S'(t)| over the whole domain.
    [[nodiscard]] double derivativeBound() const noexcept { return derivativeBound_; }
    [[nodiscard]] double domainStart() const noexcept { return knots_[degree_]; }
    [[nodiscard]] double domainEnd() const noexcept { return knots_[knots_.size() - degree_ - 1]; }

    // The point and first derivative; t is clamped to the domain.
    [[nodiscard]] SectionSample evaluate(double t) const;
    // a, every knot strictly between a and b (each once), b.
    [[nodiscard]] std::vector<double> breaks(double a, double b) const;
    // The part between a < b as a clamped spline of the same degree; throws
    // std::invalid_argument "Invalid section spline segment".
    [[nodiscard]] SectionSpline segment(double a, double b) const;
    // The parameter between a and b (either order) nearest to p.
    [[nodiscard]] double nearestParameter(double a, double b, SectionPoint p) const;
    // The integral of x dy - y dx from a to b (negated when a > b).
    [[nodiscard]] double areaIntegral(double a, double b) const;
    // The parity of the crossings of the spline between a and b with the
    // half-line from p towards +x.
    [[nodiscard]] RayCrossingParity rayCrossingParity(double a, double b, SectionPoint p) const;

private:
    std::uint32_t degree_;
    std::vector<double> knots_;
    std::vector<SectionPoint> controlPoints_;
    std::vector<double> weights_;
    double derivativeBound_ = 0.0;
};

struct SplineMeetingPairs {
    // (t on the first spline, t on the second), sorted.
    std::vector<std::pair<double, double>> pairs;
    bool ok = true;
};

struct BoundedRoots {
    std::vector<double> roots;
    bool ok = true;
};

// Parameter pairs where the two splines meet within `tolerance`; not ok when
// the subdivision budget runs out or more than 64 meetings are found (the
// curves run along each other).
[[nodiscard]] SplineMeetingPairs splineMeetingPairs(const SectionSpline& first, double a1, double b1,
                                                    const SectionSpline& second, double a2, double b2,
                                                    double tolerance);

// The roots of f on [a, b] (a < b) given |f'| <= speedBound, touching roots
// included when |f| there is within the tolerance.
[[nodiscard]] BoundedRoots boundedRoots(const std::function<double(double)>& f, double a, double b, double speedBound,
                                        double tolerance);

// The fraction of the circular arc's sweep at which p lies, seen from the
// centre; with `wrapRule` a point a hair before the start of a partial arc
// gets a fraction just below 0 rather than just below a full turn.
[[nodiscard]] double sectionCircleFraction(SectionPoint centre, double startAngle, double sweep, SectionPoint p,
                                           bool wrapRule);

}  // namespace morvi::topology::prismatic
