#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morvi::geometry {

// The p + 1 non-zero basis values of one knot span. Up to degree 15 they live
// inside the object, so spline evaluation allocates nothing.
class BasisValues {
public:
    static constexpr std::size_t inlineCapacity = 16;

    explicit BasisValues(std::size_t count);

    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] bool isInline() const noexcept { return size_ <= inlineCapacity; }
    [[nodiscard]] double* data() noexcept { return isInline() ? inline_ : heap_.data(); }
    [[nodiscard]] const double* data() const noexcept { return isInline() ? inline_ : heap_.data(); }
    double& operator[](std::size_t i) noexcept { return data()[i]; }
    double operator[](std::size_t i) const noexcept { return data()[i]; }

private:
    std::size_t size_;
    double inline_[inlineCapacity];
    std::vector<double> heap_;
};

// The last span k in [degree, controlCount - 1] with knots[k] < knots[k + 1]:
// the one that holds the domain's upper end.
[[nodiscard]] std::size_t lastNonEmptySpan(std::span<const double> knots, std::uint32_t degree,
                                           std::size_t controlCount) noexcept;

// The span k in [degree, controlCount - 1] with knots[k] <= t < knots[k + 1];
// t equal to the domain's upper end takes the last non-empty span.
// t must lie inside the domain.
[[nodiscard]] std::size_t findKnotSpan(std::span<const double> knots, std::uint32_t degree, std::size_t controlCount,
                                       double domainUpper, double t) noexcept;

// Triangular Cox-de Boor recurrence: the basis functions with indices
// span - degree ... span at t. A zero knot difference contributes zero.
[[nodiscard]] BasisValues bsplineBasisFunctions(std::size_t span, std::uint32_t degree, std::span<const double> knots,
                                                double t);

// The basis values of degree p and of degree p - 1 on the same span and knot
// vector (the latter are the first rows of the same triangle), as used for a
// point and its first derivative. degree must be at least 1.
struct BasisPair {
    BasisValues full;
    BasisValues lower;
};
[[nodiscard]] BasisPair bsplineBasisWithLowerDegree(std::size_t span, std::uint32_t degree,
                                                    std::span<const double> knots, double t);

// The knot vector of a spline's derivative (one degree lower): the expanded
// knots without their first and last entries.
[[nodiscard]] std::vector<double> derivativeKnotVector(const std::vector<double>& knots);

// Messages of the knot expansion, one set per kind of spline.
struct KnotExpansionMessages {
    const char* inconsistent;  // counts of values and multiplicities
    const char* notIncreasing;
    const char* multiplicity;
    const char* countMismatch;  // expanded count against controlCount + degree + 1
};

extern const KnotExpansionMessages surfaceKnotMessages;
extern const KnotExpansionMessages parameterCurveKnotMessages;

// Expands distinct knot values with multiplicities into the full knot vector,
// throwing std::invalid_argument with the given messages.
[[nodiscard]] std::vector<double> expandKnots(const std::vector<double>& knotValues,
                                              const std::vector<std::uint32_t>& multiplicities, std::uint32_t degree,
                                              std::size_t controlCount, const KnotExpansionMessages& messages);

// The expansion of one spline surface direction.
[[nodiscard]] std::vector<double> expandSurfaceKnots(const std::vector<double>& knotValues,
                                                     const std::vector<std::uint32_t>& multiplicities,
                                                     std::uint32_t degree, std::size_t controlCount);

}  // namespace morvi::geometry
